// Drives the setup extension's fake X server (qor_setup_peer) from a test:
// starts it in front of a test's Xvfb, scripts its answers and reads back
// the extension requests it received. Header only, so any test folder can
// use it with the harness alone.
#pragma once

#include <signal.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/peers/setup_peer_script.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

#ifndef QOR_SETUP_PEER_PATH
#define QOR_SETUP_PEER_PATH QOR_BINARY_DIR "/tests/peers/qor_setup_peer"
#endif

namespace qortest {

class SetupPeer {
public:
    explicit SetupPeer(const Xvfb& upstream, std::chrono::milliseconds deadline = 20s) {
        script_path_ = dir_.write_file("script", "").string();
        log_path_ = (dir_.path() / "log").string();
        SpawnOptions options;
        options.argv = {
            QOR_SETUP_PEER_PATH, "--upstream", upstream.display_name(), "--script", script_path_, "--log", log_path_};
        process_ = Process::start(options);
        if (!process_->wait_output_contains("\n", Stream::Stdout, deadline))
            throw std::runtime_error("qor_setup_peer did not start: " + process_->stderr_text());
        name_ = ":" + std::to_string(std::stoi(process_->stdout_text()));
    }
    ~SetupPeer() {
        // A clean stop removes the peer's socket and lock file.
        process_->send_signal(SIGTERM);
        process_->wait_exit(5s);
    }
    SetupPeer(const SetupPeer&) = delete;
    SetupPeer& operator=(const SetupPeer&) = delete;

    const std::string& display_name() const { return name_; }
    DisplayPtr open() const { return open_display(name_); }
    const Process& process() const { return *process_; }

    // Requests of `minor` get these messages from now on, each carrying the
    // request's sequence number; none: no answer.
    void answer(int minor, std::vector<setup_peer::Bytes> messages) {
        script_[minor] = std::move(messages);
        // Replaced whole, so the peer never reads half a script.
        const std::string next = script_path_ + ".next";
        std::ofstream(next) << setup_peer::format_script(script_);
        std::filesystem::rename(next, script_path_);
    }

    // The extension requests received so far, whole, in order. A request
    // without a reply is in once a later round trip (XSync) has returned.
    std::vector<setup_peer::Bytes> requests() const {
        std::ifstream in(log_path_);
        std::ostringstream text;
        text << in.rdbuf();
        return setup_peer::parse_log(text.str());
    }

private:
    TempDir dir_;
    std::string script_path_, log_path_, name_;
    setup_peer::Script script_;
    std::unique_ptr<Process> process_;
};

}  // namespace qortest
