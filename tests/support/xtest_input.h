#pragma once

#include <initializer_list>
#include <string>

#include "tests/support/display.h"

namespace qortest {

// Synthetic input through XTEST, on its own connection. The connection is
// exempt from server grabs, so input keeps flowing while the code under
// test holds the server (a window manager's drag does). Every call is
// synced: when it returns, the server has processed the event.
//
// Keys are pressed by keysym, through their keycode alone: a test that
// wants Shift or Control presses them as keys. The keyboard starts with
// NumLock and CapsLock off, so exact-modifier grabs match.
class XTestInput {
public:
    // Throws std::runtime_error when the display lacks XTEST.
    explicit XTestInput(const std::string& display_name);

    Display* display() const { return display_.get(); }

    void move_pointer(int x, int y, int screen = 0);
    void press_button(unsigned button);
    void release_button(unsigned button);
    void click(unsigned button);

    void press_key(KeySym keysym);
    void release_key(KeySym keysym);
    // Presses the modifiers in order, taps the key, releases in reverse.
    void tap_key(KeySym keysym, std::initializer_list<KeySym> modifiers = {});

    // The keycode for a keysym; throws std::runtime_error naming the keysym
    // when the keymap has none (map it first with map_keysym).
    KeyCode keycode(KeySym keysym) const;
    // Gives a keysym the keymap lacks (F15 on a PC keyboard) a free
    // keycode; returns the keycode it has or was given.
    KeyCode map_keysym(KeySym keysym);

private:
    void key(KeySym keysym, bool press);
    void clear_locks();

    DisplayPtr display_;
};

}  // namespace qortest
