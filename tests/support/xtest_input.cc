#include "tests/support/xtest_input.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace qortest {

XTestInput::XTestInput(const std::string& display_name) : display_(open_display(display_name)) {
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display(), &event_base, &error_base, &major, &minor))
        throw std::runtime_error("display " + display_name + " has no XTEST extension");
    XTestGrabControl(display(), True);
    clear_locks();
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
    XTestFakeMotionEvent(display(), screen, x, y, CurrentTime);
    XSync(display(), False);
}

void XTestInput::press_button(unsigned button) {
    XTestFakeButtonEvent(display(), button, True, CurrentTime);
    XSync(display(), False);
}

void XTestInput::release_button(unsigned button) {
    XTestFakeButtonEvent(display(), button, False, CurrentTime);
    XSync(display(), False);
}

void XTestInput::click(unsigned button) {
    press_button(button);
    release_button(button);
}

KeyCode XTestInput::keycode(KeySym keysym) const {
    KeyCode code = XKeysymToKeycode(display(), keysym);
    if (code == 0) {
        const char* name = XKeysymToString(keysym);
        throw std::runtime_error(std::string("no keycode for keysym ") + (name ? name : "?") +
                                 "; map it first");
    }
    return code;
}

KeyCode XTestInput::map_keysym(KeySym keysym) {
    if (KeyCode code = XKeysymToKeycode(display(), keysym)) return code;
    int min_code, max_code, per_code;
    XDisplayKeycodes(display(), &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(display(), static_cast<KeyCode>(min_code),
                                      max_code - min_code + 1, &per_code);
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
    while (XCheckTypedEvent(display(), MappingNotify, &event))
        XRefreshKeyboardMapping(&event.xmapping);
    return static_cast<KeyCode>(free_code);
}

void XTestInput::key(KeySym keysym, bool press) {
    XTestFakeKeyEvent(display(), keycode(keysym), press ? True : False, CurrentTime);
    XSync(display(), False);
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
