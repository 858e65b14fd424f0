/*
 * Lays out a one-column menu from a font's metrics, encodes the X requests that post and unpost it
 * into byte buffers once, and answers root presses and releases by writing those buffers
 * unchanged. FloorClient::set_up loads the font and cursor through Xlib, then makes the window,
 * GCs and root selection over xcb, checking each step. It then switches the socket to blocking
 * mode and fills press_ and release_, which run() sends as it frames raw events off the socket.
 * floor_arguments and parse_floor_arguments carry the work and menu across a command line, and
 * FloorSession spawns the floor program and waits for its "ready WxH" line.
 */
#include "bench/lib/post_floor.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "bench/lib/post_timing.h"
#include "toolkit/drawing/bevel_rects.h"
#include "tests/support/process.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"

namespace menu_timing {

namespace {

// The floor's colours: the frame's corner differs from the background, so
// the corner pixel tells when the last request has been drawn.
constexpr uint32_t kBackground = 0xd0d0d0, kText = 0x000000, kLight = 0xffffff, kDark = 0x606060;
// A menu's pointer grab: press, release, crossings and motion with a button down.
constexpr uint16_t kGrabEvents =
    ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | ButtonMotionMask;
// Glyph of the standard cursor font a menu shows while posted.
constexpr unsigned kMenuCursorGlyph = 94;

// Core requests encoded once, in the client's own byte order (the one the
// connection announced), to be sent later as they stand.
class Requests {
public:
    std::vector<uint8_t>& bytes() { return bytes_; }

    // Owner events is set in the header's data byte and confine-to is None; the body comes to 24
    // bytes, so the length word is 6.
    void grab_pointer(uint32_t window, uint16_t mask, uint32_t cursor) {
        begin(26, 1);  // owner events
        u32(window);
        u16(mask);
        u8(GrabModeAsync);
        u8(GrabModeAsync);
        u32(None);
        u32(cursor);
        u32(CurrentTime);
        end();
    }
    // 4 header + 4 window + 4 time + 2 modes + 2 padding = 16 bytes, 4 words; the field order
    // differs from the pointer grab.
    void grab_keyboard(uint32_t window) {
        begin(31, 0);
        u32(window);
        u32(CurrentTime);
        u8(GrabModeAsync);
        u8(GrabModeAsync);
        u16(0);
        end();
    }
    // Used for both ungrabs, whose opcode the caller passes; the request is 8 bytes, the header
    // and a time.
    void ungrab(uint8_t opcode) {
        begin(opcode, 0);
        u32(CurrentTime);
        end();
    }
    // Values must follow the mask's bit order (x, y, stack mode); the u16(0) after the mask is
    // padding. A negative x keeps its two's-complement bits through the cast.
    void move_and_raise(uint32_t window, int x, int y) {
        begin(12, 0);
        u32(window);
        u16(CWX | CWY | CWStackMode);
        u16(0);
        u32(static_cast<uint32_t>(x));
        u32(static_cast<uint32_t>(y));
        u32(Above);
        end();
    }
    void raise(uint32_t window) {
        begin(12, 0);
        u32(window);
        u16(CWStackMode);
        u16(0);
        u32(Above);
        end();
    }
    void window_only(uint8_t opcode, uint32_t window)  // MapWindow, UnmapWindow
    {
        begin(opcode, 0);
        u32(window);
        end();
    }
    void backing_store_always(uint32_t window) {
        begin(2, 0);
        u32(window);
        u32(CWBackingStore);
        u32(Always);
        end();
    }
    // Empty labels queue no request at all. One text item is written: a length byte, a zero delta,
    // then the characters, capped at 254 so longer labels are cut.
    void text(uint32_t window, uint32_t gc, int x, int y, const std::string& text) {
        if (text.empty()) return;
        begin(74, 0);
        u32(window);
        u32(gc);
        u16(static_cast<uint16_t>(x));
        u16(static_cast<uint16_t>(y));
        const size_t length = std::min<size_t>(text.size(), 254);
        u8(static_cast<uint8_t>(length));
        u8(0);  // delta
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<long>(length));
        end();
    }
    // All rectangles go in one request, 8 bytes each, truncated to the protocol's 16-bit fields.
    void fill(uint32_t window, uint32_t gc, const std::vector<XRectangle>& rectangles) {
        begin(70, 0);
        u32(window);
        u32(gc);
        for (const XRectangle& r : rectangles) {
            u16(static_cast<uint16_t>(r.x));
            u16(static_cast<uint16_t>(r.y));
            u16(r.width);
            u16(r.height);
        }
        end();
    }

private:
    // start_ marks where this request begins, so end() can patch its length two bytes in.
    void begin(uint8_t opcode, uint8_t data) {
        start_ = bytes_.size();
        u8(opcode);
        u8(data);
        u16(0);  // length, set by end()
    }
    // Pads the request to whole words and writes its length in words.
    void end() {
        while (bytes_.size() % 4) bytes_.push_back(0);
        // Example: a text request for "File" is 4+4+4+2+2+1+1+4 = 22 bytes, padded to 24, so 6 is
        // stored.
        const auto words = static_cast<uint16_t>((bytes_.size() - start_) / 4);
        std::memcpy(bytes_.data() + start_ + 2, &words, 2);
    }
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v) {
        bytes_.insert(bytes_.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
    }
    void u32(uint32_t v) {
        bytes_.insert(bytes_.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    }

    std::vector<uint8_t> bytes_;
    size_t start_ = 0;
};

// Negative sizes clamp to 0 instead of wrapping to huge unsigned widths.
XRectangle rect(int x, int y, int width, int height) {
    return {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(std::max(width, 0)),
            static_cast<unsigned short>(std::max(height, 0))};
}

// One entry of the floor's laid-out menu.
struct Placed {
    std::string label, right_text;
    bool separator = false, title = false;
    int x = 0, y = 0;  // the label's left edge, the entry's top
};

// The one-column layout of a toolkit menu: entry height ascent + descent
// + 3 x margin, separators 6 pixels, labels after the indicator room, the
// right texts right-aligned on the widest of them, the title centred.
struct Layout {
    std::vector<Placed> entries;
    int width = 0, height = 0;
    // right_offset is measured back from the window's right edge to where right texts start.
    int right_offset = 0, baseline = 0;  // baseline below an entry's y
};

int text_width(XFontStruct* font, const std::string& text) {
    return font ? XTextWidth(font, text.data(), static_cast<int>(text.size())) : 0;
}

// Example with ascent 11, descent 2 and defaults shadow 2, margin 2, indicator 0: h = 13 + 6 = 19,
// pad = 2 + 4 + 0 + 6 = 12, labels start at x 12, baseline = 3 + 11 = 14. A title, its separator
// and two entries give height 2 + 19 + 6 + 19 + 19 + 2 = 67.
Layout lay_out(const FloorMenu& menu, XFontStruct* font) {
    const int a = font ? font->ascent : 0, d = font ? font->descent : 0;
    const int s = menu.shadow, m = menu.margin;
    int i = menu.indicator;
    // A negative indicator takes the ink ascent of "M" if it is at least 4, else ascent - 1 but
    // not below 2; without a font, overall stays zeroed and this gives 2.
    if (i < 0) {
        int direction = 0, ascent = 0, descent = 0;
        XCharStruct overall{};
        if (font) XTextExtents(font, "M", 1, &direction, &ascent, &descent, &overall);
        i = overall.ascent >= 4 ? overall.ascent : std::max(a - 1, 2);
    }
    const int h = a + d + 3 * m, pad = s + 2 * m + i + (a + d) / 2;
    Layout layout;
    if (!menu.title.empty()) {
        // The title goes first, with a separator placed right after it.
        layout.entries.push_back({menu.title, "", false, true, 0, 0});
        layout.entries.push_back({"", "", true, false, 0, 0});
    }
    for (const FloorMenu::Entry& e : menu.entries)
        layout.entries.push_back({e.label, e.right_text, e.separator, false, 0, 0});
    // right_offset stays 9999 when no entry has right text; it is only read when drawing a right
    // text, so it is then unused.
    int width = 0, right_offset = 9999;
    const int m_width = text_width(font, "M");
    for (const Placed& e : layout.entries) {
        // A label counts with pad on both sides; an empty label, as on a separator, adds nothing.
        const int label = e.label.empty() ? 0 : text_width(font, e.label) + 2 * pad;
        const int right = e.right_text.empty() ? 0 : text_width(font, e.right_text) + m_width;
        width = std::max(width, 2 * m + label + right);
        // The smallest right width plus pad is kept, and every right text starts at width_ -
        // right_offset.
        if (!e.right_text.empty()) right_offset = std::min(right_offset, text_width(font, e.right_text) + pad);
    }
    // Kept at least 1 so the window never has zero width.
    layout.width = std::max(width, 1);
    int y = s;
    for (Placed& e : layout.entries) {
        // A title is centred on its own text width; every other entry starts after the indicator
        // room.
        e.x = e.title ? (layout.width - text_width(font, e.label)) / 2 : s + 2 * m + i + (a + d) / 2;
        e.y = y;
        y += e.separator ? 6 : h;
    }
    layout.height = y + s;
    layout.right_offset = right_offset;
    layout.baseline = 3 * m / 2 + a;
    return layout;
}

// A groove: a dark line with a light one under it.
void etched_line(Requests& out, uint32_t window, uint32_t light, uint32_t dark, int x, int y, int width) {
    // The groove sits 2 and 3 pixels into the 6-pixel separator row.
    out.fill(window, dark, {rect(x, y + 2, width, 1)});
    out.fill(window, light, {rect(x, y + 3, width, 1)});
}

// A raised frame of thickness t round the window: dark bottom and right
// bands, then light top and left bands with the light half of the corners.
void raised_frame(Requests& out, uint32_t window, uint32_t light, uint32_t dark, int width, int height, int t) {
    std::vector<XRectangle> light_bands, dark_bands;
    // When the band computation fails, nothing is queued for the frame.
    if (!MLBorderRects(0, 0, width, height, t, &light_bands, &dark_bands)) return;
    out.fill(window, dark, dark_bands);
    // Light bands are filled last, so they win wherever they overlap dark ones.
    out.fill(window, light, light_bands);
}

// Loops until every byte is out, retrying on EINTR. MSG_NOSIGNAL turns a closed peer into an error
// return instead of SIGPIPE, and run() stops on that false.
bool send_all(int fd, const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

uint32_t create_gc(xcb_connection_t* c, uint32_t window, uint32_t foreground, uint32_t font) {
    const uint32_t gc = xcb_generate_id(c);
    const uint32_t values[] = {foreground, kBackground, font};
    // Values follow the mask's bit order. Nothing is checked here, and an error would arrive as an
    // event that run() skips.
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_FONT, values);
    return gc;
}

}  // namespace

FloorClient::FloorClient(const std::string& display_name, FloorWork work, const FloorMenu& menu) {
    // Anything set_up made before failing stays held and is released by the destructor; fd_ = -1
    // makes ready() false.
    if (!set_up(display_name, work, menu)) fd_ = -1;
}

FloorClient::~FloorClient() {
    if (poster_) xcb_disconnect(poster_);
    if (resources_) XCloseDisplay(resources_);
}

// The font and the cursor come through Xlib, as a menu's do; the window,
// its GCs and the root's press selection belong to the posting connection,
// which after one round trip is only written and read as a plain socket.
bool FloorClient::set_up(const std::string& display_name, FloorWork work, const FloorMenu& menu) {
    resources_ = XOpenDisplay(display_name.c_str());
    if (!resources_) return false;
    XFontStruct* font = XLoadQueryFont(resources_, menu.font.c_str());
    if (!font) return false;
    const Cursor cursor = XCreateFontCursor(resources_, kMenuCursorGlyph);
    const Layout layout = lay_out(menu, font);
    const uint32_t font_id = static_cast<uint32_t>(font->fid);
    // Only the client-side font info is freed; the server font stays loaded on resources_, so
    // font_id stays valid while that connection is open.
    XFreeFontInfo(nullptr, font, 1);
    // The sync makes sure the font and cursor exist on the server before the other connection
    // names their ids.
    XSync(resources_, False);

    poster_ = xcb_connect(display_name.c_str(), nullptr);
    if (!poster_ || xcb_connection_has_error(poster_)) return false;
    xcb_connection_t* c = poster_;
    // The first screen's root is used.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t root = screen->root;
    width_ = layout.width;
    height_ = layout.height;
    window_ = xcb_generate_id(c);
    // Values in mask bit order: background, border 0, backing store off, override-redirect on,
    // save-under on, and the grab events plus exposure.
    const uint32_t attributes[] = {kBackground, 0, XCB_BACKING_STORE_NOT_USEFUL,
                                   1,           1, kGrabEvents | XCB_EVENT_MASK_EXPOSURE};
    const xcb_void_cookie_t made = xcb_create_window_checked(
        c, XCB_COPY_FROM_PARENT, window_, root, static_cast<int16_t>(menu.x), static_cast<int16_t>(menu.y),
        static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_BACKING_STORE | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER |
            XCB_CW_EVENT_MASK,
        attributes);
    if (xcb_generic_error_t* error = xcb_request_check(c, made)) {
        fprintf(stderr, "floor: window not made (error %d)\n", error->error_code);
        free(error);
        return false;
    }
    const uint32_t text_gc = create_gc(c, window_, kText, font_id);
    const uint32_t light_gc = create_gc(c, window_, kLight, font_id);
    const uint32_t dark_gc = create_gc(c, window_, kDark, font_id);
    const uint32_t root_events[] = {XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    // The root's press selection can fail when another client already selects presses there, and
    // that is reported and fails set-up.
    const xcb_void_cookie_t selected = xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, root_events);
    if (xcb_generic_error_t* error = xcb_request_check(c, selected)) {
        fprintf(stderr, "floor: the root's presses are taken (error %d)\n", error->error_code);
        free(error);
        return false;
    }
    // From here on the socket is read and written directly, in blocking mode.
    fd_ = xcb_get_file_descriptor(c);
    const int flags = fcntl(fd_, F_GETFL);
    // Blocking mode lets run() wait in read() and lets send_all write without spinning; xcb is not
    // used for I/O after this.
    if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) return false;

    Requests press, release;
    if (work == FloorWork::MapAndFill) {
        press.raise(window_);
        press.window_only(8, window_);
        // The fill covers the whole window with the text GC.
        press.fill(window_, text_gc, {rect(0, 0, width_, height_)});
        release.window_only(10, window_);
    } else {
        const int s = menu.shadow;
        // The cursor id comes from the Xlib connection, which stays open as long as the client
        // does.
        press.grab_pointer(root, kGrabEvents, static_cast<uint32_t>(cursor));
        press.grab_keyboard(root);
        press.move_and_raise(window_, menu.x, menu.y);
        press.window_only(8, window_);
        press.backing_store_always(window_);
        for (const Placed& e : layout.entries) {
            if (e.separator) {
                // Separators run from 2s to width - 2s, inside the frame.
                etched_line(press, window_, light_gc, dark_gc, 2 * s, e.y, width_ - 4 * s);
                continue;
            }
            press.text(window_, text_gc, e.x, e.y + layout.baseline, e.label);
            if (!e.right_text.empty())
                press.text(window_, text_gc, width_ - layout.right_offset, e.y + layout.baseline, e.right_text);
        }
        // The frame is queued after the entries, so it is drawn over them.
        raised_frame(press, window_, light_gc, dark_gc, width_, height_, s);
        // The release drops both grabs, then unmaps.
        release.ungrab(27);
        release.ungrab(32);
        release.window_only(10, window_);
    }
    press_ = std::move(press.bytes());
    release_ = std::move(release.bytes());
    return true;
}

// Each event is 32 bytes; replies and generic events add 4 bytes per unit of the length word at
// offset 4, so a reply with length 2 is 40 bytes. The 0x7f mask drops the sent-event bit. Errors
// and other events are skipped, a partial event waits for the next read, and the loop ends when
// the server closes or a write fails.
void FloorClient::run() {
    std::vector<uint8_t> in;
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        in.insert(in.end(), buffer, buffer + got);
        size_t at = 0;
        while (in.size() - at >= 32) {
            const uint8_t type = in[at] & 0x7f;
            size_t length = 32;
            if (type == 1 /* a reply */ || type == XCB_GE_GENERIC) {
                uint32_t extra = 0;
                std::memcpy(&extra, in.data() + at + 4, 4);
                length += 4 * static_cast<size_t>(extra);
            }
            if (in.size() - at < length) break;
            at += length;
            if (type == XCB_BUTTON_PRESS && !send_all(fd_, press_)) return;
            if (type == XCB_BUTTON_RELEASE && !send_all(fd_, release_)) return;
        }
        // Only whole consumed events are dropped, keeping any tail for the next read.
        in.erase(in.begin(), in.begin() + static_cast<long>(at));
    }
}

// Words are written in an order parse_floor_arguments reads back; an entry with any right text
// becomes -cascade, which reads back with right text "->".
std::vector<std::string> floor_arguments(FloorWork work, const FloorMenu& menu) {
    std::vector<std::string> words = {"-work",
                                      work == FloorWork::MapAndFill ? "fill" : "menu",
                                      "-font",
                                      menu.font,
                                      "-shadow",
                                      std::to_string(menu.shadow),
                                      "-margin",
                                      std::to_string(menu.margin),
                                      "-indicator",
                                      std::to_string(menu.indicator),
                                      "-at",
                                      std::to_string(menu.x),
                                      std::to_string(menu.y)};
    if (!menu.title.empty()) words.insert(words.end(), {"-title", menu.title});
    for (const FloorMenu::Entry& e : menu.entries) {
        if (e.separator)
            words.push_back("-separator");
        else
            words.insert(words.end(), {e.right_text.empty() ? "-entry" : "-cascade", e.label});
    }
    return words;
}

// Fields with no word keep their FloorMenu defaults. -separator takes no value, so it is checked
// before the has_value test; every other flag needs a following word. Example: {"-at", "10"}
// passes has_value but fails the two-value test, so it reaches the unknown-word branch and returns
// false.
bool parse_floor_arguments(const std::vector<std::string>& words, FloorWork* work, FloorMenu* menu) try {
    for (size_t i = 0; i < words.size(); i++) {
        const std::string& word = words[i];
        const bool has_value = i + 1 < words.size();
        if (word == "-separator") {
            menu->entries.push_back({"", "", true});
        } else if (!has_value) {
            return false;
        } else if (word == "-work") {
            *work = words[++i] == "fill" ? FloorWork::MapAndFill : FloorWork::CompleteMenu;
        } else if (word == "-font") {
            menu->font = words[++i];
        } else if (word == "-shadow") {
            menu->shadow = std::stoi(words[++i]);
        } else if (word == "-margin") {
            menu->margin = std::stoi(words[++i]);
        } else if (word == "-indicator") {
            menu->indicator = std::stoi(words[++i]);
        } else if (word == "-title") {
            menu->title = words[++i];
        } else if (word == "-entry" || word == "-cascade") {
            // Fields follow Entry's order: label, right text, separator.
            menu->entries.push_back({words[i + 1], word == "-cascade" ? "->" : "", false});
            i++;
        } else if (word == "-at" && i + 2 < words.size()) {
            menu->x = std::stoi(words[++i]);
            menu->y = std::stoi(words[++i]);
        } else {
            return false;
        }
    }
    return true;
} catch (const std::exception&) {  // a number that does not read as one
    return false;
}

// The floor gets the private server's DISPLAY and up to 20 s to print its first line. If that line
// does not read as "ready WxH", ready_at is never called and ready() stays false. Otherwise
// releases are made at (5, 1000).
FloorSession::FloorSession(const std::string& program, FloorWork work, const FloorMenu& menu, int press_x,
                           int press_y) {
    qortest::SpawnOptions spawn;
    spawn.argv = {program};
    const std::vector<std::string> words = floor_arguments(work, menu);
    spawn.argv.insert(spawn.argv.end(), words.begin(), words.end());
    spawn.env = {server_.display_env()};
    floor_ = qortest::Process::start(spawn);
    if (!floor_->wait_output_contains("\n", qortest::Stream::Stdout, 20s) ||
        std::sscanf(floor_->stdout_text().c_str(), "ready %dx%d", &width_, &height_) != 2)
        return;
    ready_at(press_x, press_y, 5, 1000);
}

}  // namespace menu_timing
