// Starting a command for f.exec: "/bin/sh -c command" in a session of its
// own, with DISPLAY naming the store's screen and the signal dispositions
// and mask the caller changed put back to their defaults. The
// command runs in a grandchild that init adopts, so the window manager
// neither waits for it nor leaves a zombie behind.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/execute.h"

#include "launcher/screens.h"

const char* ll_command_display = nullptr;

namespace {

// Made by the first command started and kept for the later ones.
std::string display_entry;
bool display_entry_made = false;

void reset_signals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number = 1; number < NSIG; ++number) sigaction(number, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void run_command(const char* command) {
    reset_signals();
    if (!display_entry.empty()) {
        size_t equals = display_entry.find('=');
        setenv("DISPLAY", display_entry.c_str() + equals + 1, 1);
    }
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    perror("Starting process");
    _exit(127);
}

}  // namespace

std::string ll_display_entry(const char* name, int screen) {
    if (!name || !std::strchr(name, ':')) return {};
    std::string entry = std::string("DISPLAY=") + name;
    size_t colon = entry.rfind(':');
    size_t dot = entry.find('.', colon);
    if (dot != std::string::npos) entry.erase(dot);
    return entry + "." + std::to_string(screen);
}

void execute(const char* command) {
    if (!command) return;
    if (!display_entry_made) {
        const char* name = ll_command_display ? ll_command_display : std::getenv("DISPLAY");
        display_entry = ll_display_entry(name, LaunchScr ? LaunchScr->screen : 0);
        display_entry_made = true;
    }
    std::fflush(nullptr);  // nothing buffered is written twice by the child
    pid_t child = fork();
    if (child < 0) {
        perror("Starting process");
        return;
    }
    if (child == 0) {
        setsid();
        pid_t command_process = fork();
        if (command_process < 0) {
            perror("Starting process");
            _exit(1);
        }
        if (command_process == 0) run_command(command);
        _exit(0);
    }
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}
