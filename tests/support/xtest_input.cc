#include "tests/support/xtest_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace qortest {

namespace {

// Long enough for a loaded machine, short enough that a parked connection
// costs a test only seconds.
constexpr int kServedWithinMs = 4000;
// Spare connections: each stands in for one that the server left unserved.
constexpr int kSpareLinks = 2;

}  // namespace

XTestInput::Link XTestInput::open_link(const std::string& display_name) {
    Link link{open_display(display_name)};
    Display* display = link.display.get();
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("display " + display_name + " has no XTEST extension");
    XTestGrabControl(display, True);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    link.marker = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &attributes);
    // The keymap is read now: reading it later could wait on a grabbed server.
    int min_code, max_code;
    XDisplayKeycodes(display, &min_code, &max_code);
    XKeysymToKeycode(display, XK_space);
    XSync(display, False);
    return link;
}

XTestInput::XTestInput(const std::string& display_name) {
    for (int i = 0; i <= kSpareLinks; ++i) links_.push_back(open_link(display_name));
    marker_atom_ = XInternAtom(display(), "_QOR_TEST_INPUT_SERVED", False);
    clear_locks();
}

XTestInput::~XTestInput() {
    // A parked connection still unserved (the server is still grabbed) is let
    // go without the closing round trip, which would never return.
    for (Link& link : parked_)
        if (!settled(link)) (void)link.display.release();
}

bool XTestInput::settled(Link& link) {
    Display* display = link.display.get();
    const long value = 1;
    XChangeProperty(display, link.marker, marker_atom_, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServedWithinMs);
    for (;;) {
        if (marker_seen(link)) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watch{ConnectionNumber(display), POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left.count())) > 0) XEventsQueued(display, QueuedAfterReading);
    }
}

bool XTestInput::marker_seen(Link& link) {
    XEvent event;
    while (XCheckTypedWindowEvent(link.display.get(), link.marker, PropertyNotify, &event))
        if (event.xproperty.atom == marker_atom_) return true;
    return false;
}

void XTestInput::take_back_served_links() {
    for (auto it = parked_.begin(); it != parked_.end();) {
        XEventsQueued(it->display.get(), QueuedAfterReading);
        if (!marker_seen(*it)) {
            ++it;
            continue;
        }
        links_.push_back(std::move(*it));
        it = parked_.erase(it);
    }
}

template <typename Send>
void XTestInput::deliver(Send send) {
    for (;;) {
        send(display());
        if (settled(links_.front())) return;
        // Said on the test's output, so a slow test shows where its seconds went.
        std::fprintf(stderr,
                     "XTestInput: connection left unserved for %d ms (server grabbed or busy); going on over a spare\n",
                     kServedWithinMs);
        parked_.push_back(std::move(links_.front()));
        links_.erase(links_.begin());
        // A parked connection the server has come back to (the grab ended)
        // serves as a spare again, so a test with many grabs never runs out.
        take_back_served_links();
        if (links_.empty()) throw std::runtime_error("the X server left every XTEST connection unserved");
        // The spare catches up with keymap changes made while it was idle.
        XEvent event;
        while (XCheckTypedEvent(display(), MappingNotify, &event)) XRefreshKeyboardMapping(&event.xmapping);
    }
}

// Locked modifiers (CapsLock, NumLock) would change every key's modifier
// state and make exact-match grabs miss.
void XTestInput::clear_locks() {
    XkbStateRec state;
    if (XkbGetState(display(), XkbUseCoreKbd, &state) == Success && state.locked_mods)
        XkbLockModifiers(display(), XkbUseCoreKbd, state.locked_mods, 0);
    XSync(display(), False);
}

void XTestInput::move_pointer(int x, int y, int screen) {
    deliver([&](Display* display) { XTestFakeMotionEvent(display, screen, x, y, CurrentTime); });
}

void XTestInput::press_button(unsigned button) {
    deliver([&](Display* display) { XTestFakeButtonEvent(display, button, True, CurrentTime); });
}

void XTestInput::release_button(unsigned button) {
    deliver([&](Display* display) { XTestFakeButtonEvent(display, button, False, CurrentTime); });
}

void XTestInput::click(unsigned button) {
    press_button(button);
    release_button(button);
}

KeyCode XTestInput::keycode(KeySym keysym) const {
    KeyCode code = XKeysymToKeycode(display(), keysym);
    if (code == 0) {
        const char* name = XKeysymToString(keysym);
        throw std::runtime_error(std::string("no keycode for keysym ") + (name ? name : "?") + "; map it first");
    }
    return code;
}

KeyCode XTestInput::map_keysym(KeySym keysym) {
    if (KeyCode code = XKeysymToKeycode(display(), keysym)) return code;
    int min_code, max_code, per_code;
    XDisplayKeycodes(display(), &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(display(), static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
    int free_code = 0;
    // From the top: the high keycodes are the ones a PC keymap leaves empty.
    for (int code = max_code; code >= min_code && !free_code; --code) {
        bool empty = true;
        for (int i = 0; i < per_code; ++i)
            if (map[(code - min_code) * per_code + i] != NoSymbol) empty = false;
        if (empty) free_code = code;
    }
    XFree(map);
    if (!free_code) throw std::runtime_error("no free keycode to map a keysym on");
    KeySym syms[1] = {keysym};
    XChangeKeyboardMapping(display(), free_code, 1, syms, 1);
    XSync(display(), False);
    // Our own keymap cache learns of the change like any client's does.
    XEvent event;
    while (XCheckTypedEvent(display(), MappingNotify, &event)) XRefreshKeyboardMapping(&event.xmapping);
    return static_cast<KeyCode>(free_code);
}

void XTestInput::key(KeySym keysym, bool press) {
    deliver([&](Display* display) { XTestFakeKeyEvent(display, keycode(keysym), press ? True : False, CurrentTime); });
}

void XTestInput::press_key(KeySym keysym) { key(keysym, true); }
void XTestInput::release_key(KeySym keysym) { key(keysym, false); }

void XTestInput::tap_key(KeySym keysym, std::initializer_list<KeySym> modifiers) {
    for (KeySym modifier : modifiers) press_key(modifier);
    press_key(keysym);
    release_key(keysym);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) release_key(*it);
}

}  // namespace qortest
