// Selection tests: a toolkit connection that answers real requestor
// programs (xclip, xsel) while they run.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/toolkit/shell_fixture.h"

namespace seltest {

using namespace std::chrono_literals;

class SelectionServer : public shelltest::ShellServer {
protected:
    // Runs a requestor to its end while this connection answers it.
    qortest::RunResult serve(std::vector<std::string> argv) {
        qortest::SpawnOptions options;
        options.argv = std::move(argv);
        options.env = {server->display_env()};
        auto process = qortest::Process::start(options);
        qortest::RunResult result;
        // Exited, then drained: its whole output is collected.
        result.timed_out = !pump_until([&] { return !process->running(); }, 10s) || !process->wait_exit(10s);
        if (!result.timed_out) {
            result.exit_status = process->exit_status();
            result.stdout_text = process->stdout_text();
            result.stderr_text = process->stderr_text();
        }
        return result;
    }
};

}  // namespace seltest
