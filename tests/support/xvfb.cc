#include "tests/support/xvfb.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace qortest {

Xvfb::Xvfb(ScreenSpec screen, std::vector<std::string> extra_args, std::chrono::milliseconds deadline)
    : screen_(screen) {
    SpawnOptions options;
    // The server writes its display number, then a newline, on stdout.
    options.argv = {
        "Xvfb",
        "-displayfd",
        "1",
        "-screen",
        "0",
        std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x" + std::to_string(screen.depth),
        "-nolisten",
        "tcp",
        "-noreset"};
    options.argv.insert(options.argv.end(), extra_args.begin(), extra_args.end());
    // On SIGTERM the server removes its lock file and socket before it exits.
    options.parent_death_signal = SIGTERM;
    process_ = Process::start(options);
    if (!process_->wait_output_contains("\n", Stream::Stdout, deadline)) {
        std::string why = process_->running() ? "no display number within the deadline" : "the server exited";
        throw std::runtime_error("Xvfb did not start (" + why + "): " + process_->stderr_text());
    }
    number_ = std::stoi(process_->stdout_text());
    name_ = ":" + std::to_string(number_);
}

Xvfb::~Xvfb() {
    // A clean stop removes the server's lock file and socket itself; the
    // Process destructor kills whatever is left.
    if (process_->running()) {
        process_->send_signal(SIGTERM);
        if (!process_->wait_exit(5s)) kill();
    }
}

void Xvfb::kill() {
    process_->send_signal(SIGKILL);
    process_->wait_exit(10s);
    remove_leftovers();
}

// A killed server leaves its lock file and socket behind; they are removed
// only while the lock still names this server, never another test's.
void Xvfb::remove_leftovers() {
    if (number_ < 0) return;
    const std::string lock = "/tmp/.X" + std::to_string(number_) + "-lock";
    std::ifstream in(lock);
    long owner = 0;
    if (!(in >> owner) || owner != process_->pid()) return;
    ::unlink(("/tmp/.X11-unix/X" + std::to_string(number_)).c_str());
    ::unlink(lock.c_str());
}

}  // namespace qortest
