#include "tests/support/display.h"

#include <X11/Xlib.h>

#include <mutex>
#include <set>
#include <vector>
#include <stdexcept>

namespace qortest {

namespace {

std::recursive_mutex harness_mutex;  // held while closing: see DisplayCloser
std::set<Display*> harness_displays;
XIOErrorHandler previous_io_handler = nullptr;

// Xlib's default I/O error handler exits the whole test process. For the
// harness's own connections this one returns, and the per-display exit
// handler below returns too, which leaves the connection marked dead. Any
// other connection (the code under test's) gets the handler that was there
// before, so its behaviour is what the code under test chose.
int io_error(Display* display) {
    {
        std::lock_guard lock(harness_mutex);
        if (harness_displays.count(display)) return 0;
    }
    return previous_io_handler ? previous_io_handler(display) : 0;
}

void keep_running(Display*, void*) {}

struct ActiveTrap {
    Display* display;
    int* error;
};
std::mutex trap_mutex;
std::vector<ActiveTrap> active_traps;
XErrorHandler outer_handler = nullptr;  // installed before the first open trap

int trapped_error(Display* display, XErrorEvent* event) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(trap_mutex);
        for (auto it = active_traps.rbegin(); it != active_traps.rend(); ++it) {
            if (it->display == display) {
                if (*it->error == 0) *it->error = event->error_code;
                return 0;
            }
        }
        previous = outer_handler;
    }
    return previous ? previous(display, event) : 0;
}

}  // namespace

void DisplayCloser::operator()(Display* display) const {
    if (!display) return;
    // Closed and forgotten in one step, so that a connection opened at the
    // same address meanwhile is never dropped from the set.
    std::lock_guard lock(harness_mutex);
    XCloseDisplay(display);
    harness_displays.erase(display);
}

DisplayPtr open_display(const std::string& name) {
    static std::once_flag installed;
    std::call_once(installed, [] { previous_io_handler = XSetIOErrorHandler(io_error); });
    Display* display = XOpenDisplay(name.c_str());
    if (!display) throw std::runtime_error("cannot open display " + name);
    XSetIOErrorExitHandler(display, keep_running, nullptr);
    std::lock_guard lock(harness_mutex);
    harness_displays.insert(display);
    return DisplayPtr(display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);  // earlier errors are not this trap's
    std::lock_guard lock(trap_mutex);
    if (active_traps.empty()) outer_handler = XSetErrorHandler(trapped_error);
    active_traps.push_back({display_, &error_});
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    std::lock_guard lock(trap_mutex);
    for (auto it = active_traps.begin(); it != active_traps.end(); ++it) {
        if (it->error == &error_) {
            active_traps.erase(it);
            break;
        }
    }
    if (active_traps.empty()) XSetErrorHandler(outer_handler);
}

int ErrorTrap::sync() {
    XSync(display_, False);
    return error_;
}

}  // namespace qortest
