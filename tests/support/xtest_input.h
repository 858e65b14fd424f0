#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/display.h"

namespace qortest {

// Synthetic input through XTEST, on its own connection. The connection is
// exempt from server grabs, so input keeps flowing while the code under
// test holds the server (a window manager's drag does). Every call is
// synced: when it returns, the server has processed the event.
//
// The X server parks an exempt client that has a request waiting at the
// very moment another client grabs the server, and serves it again only
// after the ungrab; a test would then wait for an event the grabbing client
// waits for too. So every call waits for its event with a deadline, and a
// connection left unserved is replaced by a spare one opened beforehand
// (no connection can be set up while the server is grabbed), on which the
// call is made again. The parked request is still served once the grab
// ends (its event then comes a second time, late); from then on the parked
// connection serves as a spare again.
//
// Keys are pressed by keysym, through their keycode alone: a test that
// wants Shift or Control presses them as keys. The keyboard starts with
// NumLock and CapsLock off, so exact-modifier grabs match.
class XTestInput {
public:
    // Throws std::runtime_error when the display lacks XTEST.
    explicit XTestInput(const std::string& display_name);
    ~XTestInput();
    XTestInput(XTestInput&&) = default;
    XTestInput& operator=(XTestInput&&) = default;

    // The connection in use; it changes when one is left unserved.
    Display* display() const { return links_.front().display.get(); }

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
    // One exempt connection with an unmapped window whose property changes
    // tell when the server has come to the requests sent before them.
    struct Link {
        DisplayPtr display;
        Window marker = 0;
    };
    static Link open_link(const std::string& display_name);
    // Sends through `send` and waits until the server has processed it,
    // moving on to a spare connection when this one is left unserved.
    template <typename Send>
    void deliver(Send send);
    bool settled(Link& link);
    // Whether the marker's change is among the events read so far.
    bool marker_seen(Link& link);
    void take_back_served_links();
    void key(KeySym keysym, bool press);
    void clear_locks();

    std::vector<Link> links_;   // the first is in use, the others are spares
    std::vector<Link> parked_;  // left unserved; spares again once served
    Atom marker_atom_ = 0;
};

}  // namespace qortest
