// The floors of a menu post: clients that, on a press on the root, send a
// ready-made post in one write and nothing else, so that what is left of a
// menu's own time is the server's share of the post and no more.
#pragma once

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/lib/post_timing.h"
#include "tests/support/process.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"

namespace menu_timing {

// A menu laid out in one column as the toolkit lays one out, for the floor
// to draw: its font, frame and margins, and its entries.
struct FloorMenu {
    struct Entry {
        std::string label;
        std::string right_text;  // "->" on a cascade entry
        bool separator = false;
    };
    std::string font = "fixed";
    int shadow = 2;
    int margin = 2;
    int indicator = 0;  // negative: the font's ascent of "M", as a menu asking for the default
    std::string title;  // a title entry first, with a separator under it; empty: none
    std::vector<Entry> entries;
    int x = 600, y = 300;  // where the menu is posted
};

// What the floor client sends on a press.
enum class FloorWork {
    // Raise and map a window of the menu's size and fill it.
    MapAndFill,
    // Everything a menu post asks of the server: both grabs (the menu's
    // event mask, its cursor from the cursor font), the window moved,
    // raised and mapped, its backing store switched on, then the whole
    // drawing: title and its etched line, every label, the cascade arrows,
    // the separators and the raised frame. The release sends the ungrabs
    // and the unmap.
    CompleteMenu,
};

// The floor client proper, run as a program of its own (menu_floor), as any
// menu's client is: the posting requests are encoded once, before the
// first press, and each press is answered with one write of them. The
// window is made beforehand with a menu window's attributes
// (override-redirect, save-under, backing store off until the first post,
// a menu's event mask).
class FloorClient {
public:
    FloorClient(const std::string& display_name, FloorWork work, const FloorMenu& menu);
    ~FloorClient();
    FloorClient(const FloorClient&) = delete;
    FloorClient& operator=(const FloorClient&) = delete;

    bool ready() const { return fd_ >= 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Answers presses and releases until the connection ends.
    void run();

private:
    bool set_up(const std::string& display_name, FloorWork work, const FloorMenu& menu);

    Display* resources_ = nullptr;        // holds the font and the cursor
    xcb_connection_t* poster_ = nullptr;  // the posting connection
    int fd_ = -1;
    uint32_t window_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> press_, release_;
};

// The command line of the floor program for this work and menu, and its
// reading back; false on words it does not know.
std::vector<std::string> floor_arguments(FloorWork work, const FloorMenu& menu);
bool parse_floor_arguments(const std::vector<std::string>& words, FloorWork* work, FloorMenu* menu);

// The floor program running on a fresh private server with a watcher and
// an input connection of its own, ready to be posted on at (press_x,
// press_y). ready() is false when it could not start.
class FloorSession : public PostServer {
public:
    FloorSession(const std::string& program, FloorWork work, const FloorMenu& menu, int press_x, int press_y);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    std::unique_ptr<qortest::Process> floor_;
    int width_ = 0, height_ = 0;
};

}  // namespace menu_timing
