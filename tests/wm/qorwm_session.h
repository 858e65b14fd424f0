// Running the real qorwm on a private X server, and what the tests look at
// from the outside: the root property naming its own window and whether
// substructure redirection on the root is taken.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace qorwm_test {

using namespace std::chrono_literals;

// `env` adds to its environment.
inline std::unique_ptr<qortest::Process> start_qorwm(const qortest::Xvfb& server, std::vector<std::string> options = {},
                                                     const std::vector<std::string>& env = {}) {
    qortest::SpawnOptions spawn;
    spawn.argv.push_back(QORWM_PATH);
    for (auto& option : options) spawn.argv.push_back(option);
    spawn.env = {server.display_env(), "HOME=/nonexistent", "XENVIRONMENT=/nonexistent"};
    spawn.env.insert(spawn.env.end(), env.begin(), env.end());
    return qortest::Process::start(spawn);
}

// The window named by _QOR_WM_RUNNING on the root, when it still exists.
inline Window running_wm_window(Display* display) {
    Atom running = XInternAtom(display, "_QOR_WM_RUNNING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window window = None;
    if (XGetWindowProperty(display, DefaultRootWindow(display), running, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        window = static_cast<Window>(reinterpret_cast<long*>(data)[0]);
    if (data) XFree(data);
    if (window == None) return None;
    // The window of an instance that died is gone: no error for that.
    qortest::ErrorTrap trap(display);
    XWindowAttributes attributes;
    const Status exists = XGetWindowAttributes(display, window, &attributes);
    return trap.sync() == 0 && exists ? window : None;
}

// True when some client holds substructure redirection on the root. Read
// from the root's combined event mask, so that looking never takes the
// redirection itself (which would make a starting window manager give up).
inline bool root_redirect_taken(Display* display) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &attributes)) return false;
    return (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

// qorwm is up: it holds the root and has published its own window.
inline bool wait_running(Display* display, std::chrono::milliseconds deadline = 20s) {
    return qortest::wait_until([&] { return running_wm_window(display) != None && root_redirect_taken(display); },
                               deadline);
}

inline void send_wm_request(Display* display, Window target, const char* type, const char* request) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, request, False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, target, False, 0, &event);
    XFlush(display);
}

}  // namespace qorwm_test

namespace qorwm_test {

// The root's child that holds `window`: its frame while a window manager
// frames it, the window itself otherwise.
inline Window top_level_of(Display* display, Window window) {
    for (std::optional<Window> parent;
         (parent = qortest::parent_of(display, window)) && *parent != None && *parent != DefaultRootWindow(display);)
        window = *parent;
    return window;
}

// A new top-level window asks to be mapped; true once it is viewable and,
// after it is destroyed again, its frame has gone too (so that no later
// press lands on a frame still on its way out). While qorwm holds the root
// this round trip passes through its event loop, so every request sent
// before it has been handled.
inline bool map_request_served(Display* display, std::chrono::milliseconds deadline = 20s,
                               std::chrono::milliseconds poll = 10ms) {
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 50, 40, 0, 0, 0);
    XMapWindow(display, window);
    XFlush(display);
    bool mapped = qortest::wait_until(
        [&] {
            XWindowAttributes attributes;
            return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
        },
        deadline, poll);
    const Window frame = top_level_of(display, window);
    XDestroyWindow(display, window);
    XSync(display, False);
    return mapped && (frame == window ||
                      qortest::wait_until([&] { return !qortest::parent_of(display, frame); }, deadline, poll));
}

// True once qorwm has handled everything sent before: an unmapped top-level
// window's move passes through its ConfigureRequest handling, which costs it
// no round trip (a map request would frame a window).
inline bool configure_request_served(Display* display) {
    Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(display, probe, StructureNotifyMask);
    XSync(display, False);
    XMoveWindow(display, probe, 3, 5);
    XSync(display, False);
    bool moved = qortest::wait_until(
        [&] {
            XEvent event;
            return XCheckTypedWindowEvent(display, probe, ConfigureNotify, &event) == True;
        },
        10s, 2ms);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return moved;
}

// Still running and holding the root after everything sent so far.
inline bool still_managing(Display* display) {
    return map_request_served(display) && map_request_served(display) && root_redirect_taken(display) &&
           running_wm_window(display) != None;
}

// Watches the root's _QOR_WM_RUNNING on a connection of its own.
class RunningPropertyWatch {
public:
    explicit RunningPropertyWatch(qortest::DisplayPtr display) : display_(std::move(display)) {
        atom_ = XInternAtom(display_.get(), "_QOR_WM_RUNNING", False);
        XSelectInput(display_.get(), DefaultRootWindow(display_.get()), PropertyChangeMask);
        XSync(display_.get(), False);
    }
    // True once the property was deleted and then set again.
    bool republished(std::chrono::milliseconds deadline) {
        return qortest::wait_until(
            [&] {
                while (XPending(display_.get())) {
                    XEvent event;
                    XNextEvent(display_.get(), &event);
                    if (event.type != PropertyNotify || event.xproperty.atom != atom_) continue;
                    if (event.xproperty.state == PropertyDelete)
                        deleted_ = true;
                    else if (deleted_)
                        set_again_ = true;
                }
                return set_again_;
            },
            deadline);
    }

private:
    qortest::DisplayPtr display_;
    Atom atom_ = None;
    bool deleted_ = false;
    bool set_again_ = false;
};

}  // namespace qorwm_test
