#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/display.h"
#include "tests/support/process.h"

namespace qortest {

struct ScreenSpec {
    int width = 1280;
    int height = 1024;
    int depth = 24;  // Xvfb takes 8, 15, 16, 24 and 30; not 1 or 4
};

// A private X server for one test: it picks a free display number itself
// (-displayfd), listens on no TCP port and never resets, so the server's
// state stays as the test left it when the last client goes.
class Xvfb {
public:
    // Throws std::runtime_error, with the server's own messages, when it
    // does not come up within `deadline`.
    explicit Xvfb(ScreenSpec screen = {}, std::vector<std::string> extra_args = {},
                  std::chrono::milliseconds deadline = 20s);
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display_name() const { return name_; }  // ":N"
    std::string display_env() const { return "DISPLAY=" + name_; }
    pid_t pid() const { return process_->pid(); }
    const ScreenSpec& screen() const { return screen_; }
    bool running() { return process_->running(); }
    // Kills the server outright (SIGKILL), as a crash would: clients see
    // their connection drop. Returns once it is gone.
    void kill();
    DisplayPtr open() const { return open_display(name_); }
    const Process& process() const { return *process_; }

private:
    void remove_leftovers();

    ScreenSpec screen_;
    int number_ = -1;
    std::string name_;
    std::unique_ptr<Process> process_;
};

}  // namespace qortest
