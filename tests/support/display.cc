#include "tests/support/display.h"

#include <mutex>
#include <set>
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

}  // namespace qortest
