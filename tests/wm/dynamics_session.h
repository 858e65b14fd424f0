// Drags and icons of the real qorwm, driven through XTest: where to press
// on a frame, pointer drags in steps, the synthetic configures a client
// saw, and the icons on the root.
#pragma once

#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "tests/support/xtest_input.h"
#include "tests/wm/frames_session.h"

namespace dynamics_blackbox {

using namespace frames_blackbox;

// With the icon image 50 x 50, the icon font "fixed" and a highlight of 2,
// an icon is 70 wide and (50 + font height + 6 + 22) high, a grid cell 76
// by (50 + font height + 6 + 25), on the 1280 x 1024 screen 16 columns
// and 10 rows.
constexpr int kIconWidth = 70;
constexpr int kCellWidth = 76;

// First cell of the default placement (bottom left, along the row): row 9,
// column 0, the grid's origin 1024 - 10 x cell height - 3 above the top.
inline int bottom_left_y(int cell_height) { return 1024 - 10 * cell_height - 3 + 9 * cell_height + 3; }

class Dynamics : public FramedClients {
protected:
    void start_dynamics_wm(std::vector<std::string> more = {}) {
        std::vector<std::string> options = {"-xrm", "*iconImageMaximum: 50x50", "-xrm", "*iconFont: fixed",
                                            "-xrm", "*highlightWidth: 2",       "-xrm", "*menuDelay: 3000"};
        options.insert(options.end(), more.begin(), more.end());
        start_wm(options);
    }

    int font_height() {
        XFontStruct* font = XLoadQueryFont(display.get(), "fixed");
        if (!font) return 0;
        const int height = font->ascent + font->descent;
        XFreeFont(display.get(), font);
        return height;
    }
    int icon_height() { return 50 + font_height() + 6 + 22; }
    int cell_height() { return 50 + font_height() + 6 + 25; }

    // Presses Button1 at (x, y), moves by (dx, dy) in `steps` steps and,
    // unless told not to, releases.
    void drag(int x, int y, int dx, int dy, int steps = 10, bool release = true) {
        input.move_pointer(x, y);
        input.press_button(1);
        for (int i = 1; i <= steps; ++i) input.move_pointer(x + dx * i / steps, y + dy * i / steps);
        if (release) input.release_button(1);
    }

    // Tells when a drag shows its feedback: the window manager's own window
    // moves onto the screen. Read from events on a connection of its own,
    // which sends no request while the drag holds the server grabbed.
    class FeedbackWatch {
    public:
        explicit FeedbackWatch(const std::string& display_name) : display_(qortest::open_display(display_name)) {
            feedback_ = running_wm_window(display_.get());
            if (feedback_) XSelectInput(display_.get(), feedback_, StructureNotifyMask);
            XSync(display_.get(), False);
        }
        bool wait_shown() {
            Display* display = display_.get();
            return feedback_ != None &&
                   qortest::wait_until(
                       [&] {
                           XEventsQueued(display, QueuedAfterReading);
                           XEvent event;
                           while (XCheckTypedWindowEvent(display, feedback_, ConfigureNotify, &event))
                               if (event.xconfigure.x >= 0 && event.xconfigure.y >= 0) return true;
                           return false;
                       },
                       20s);
        }

        // Whether it has been shown so far (after a barrier: without a wait).
        bool shown() {
            XSync(display_.get(), False);
            XEvent event;
            while (XCheckTypedWindowEvent(display_.get(), feedback_, ConfigureNotify, &event))
                if (event.xconfigure.x >= 0 && event.xconfigure.y >= 0) return true;
            return false;
        }

    private:
        qortest::DisplayPtr display_;
        Window feedback_ = None;
    };
    // Made before the drag starts.
    std::unique_ptr<FeedbackWatch> watch_feedback() { return std::make_unique<FeedbackWatch>(server.display_name()); }

    // A point in the middle of the title bar.
    std::pair<int, int> title_point(const FramedView& view) {
        return {view.frame_box.x + view.frame_box.width / 2, view.frame_box.y + kResizeBorder + title_height() / 2};
    }
    // The minimize button: the next to last square at the title bar's right.
    std::pair<int, int> minimize_point(const FramedView& view) {
        const int side = title_height();
        return {view.frame_box.x + view.frame_box.width - kResizeBorder - side - side / 2,
                view.frame_box.y + kResizeBorder + side / 2};
    }

    // Synthetic ConfigureNotify events the client logged with this position.
    static int synthetic_configures_at(qortest::Process& client, int x, int y) {
        std::istringstream lines(client.stdout_text());
        int count = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("ConfigureNotify", 0) != 0 || line.find("send_event=1") == std::string::npos) continue;
            auto at = line.find(" x=");
            int lx = 0, ly = 0;
            if (at != std::string::npos && std::sscanf(line.c_str() + at, " x=%d y=%d", &lx, &ly) == 2 && lx == x &&
                ly == y)
                ++count;
        }
        return count;
    }
    // The last synthetic ConfigureNotify's x and y.
    static std::pair<int, int> last_synthetic_position(qortest::Process& client) {
        std::istringstream lines(client.stdout_text());
        std::pair<int, int> position{-1, -1};
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("ConfigureNotify", 0) != 0 || line.find("send_event=1") == std::string::npos) continue;
            auto at = line.find(" x=");
            if (at == std::string::npos) continue;
            std::sscanf(line.c_str() + at, " x=%d y=%d", &position.first, &position.second);
        }
        return position;
    }

    // A viewable child of the root with the icon's size at (x, y).
    std::optional<Window> icon_at(int x, int y) {
        for (const auto& node : probe.tree(1))
            if (node.map_state == IsViewable && node.x == x && node.y == y && node.width == kIconWidth &&
                node.height == icon_height())
                return node.id;
        return std::nullopt;
    }
    bool wait_icon_at(int x, int y) {
        return qortest::wait_until([&] { return icon_at(x, y).has_value(); }, 20s);
    }
    // Where icon-sized windows are shown, for failure messages.
    std::string icons_shown() {
        std::ostringstream out;
        for (const auto& node : probe.tree(1))
            if (node.map_state == IsViewable && node.width == kIconWidth && node.height == icon_height())
                out << " (" << node.x << "," << node.y << ")";
        return "icons at" + out.str();
    }

    // Minimizes the client by its frame's minimize button; where its icon
    // then shows, in the first cell, or nothing when it does not.
    std::optional<std::pair<int, int>> minimize(const FramedView& view, Window client) {
        auto [mx, my] = minimize_point(view);
        input.move_pointer(mx, my);
        input.click(1);
        const int x = 6, y = bottom_left_y(cell_height());
        if (!wait_state(client, IconicState) || !wait_icon_at(x, y)) return std::nullopt;
        return std::make_pair(x, y);
    }

    // True once no client holds the pointer grabbed (a drag has let it
    // go), so that the next press reaches the window under the pointer.
    bool wait_pointer_released() {
        Display* d = display.get();
        return qortest::wait_until(
            [&] {
                if (XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, None, None,
                                 CurrentTime) != GrabSuccess)
                    return false;
                XUngrabPointer(d, CurrentTime);
                XSync(d, False);
                return true;
            },
            20s);
    }

    // True once the keyboard focus is on `window`.
    bool focus_is(Window window) {
        return qortest::wait_until(
            [&] {
                Window focus = None;
                int revert = 0;
                XGetInputFocus(display.get(), &focus, &revert);
                return focus == window;
            },
            20s);
    }

    bool wait_state(Window client, long state) {
        return qortest::wait_until(
            [&] {
                auto value = probe.wm_state(client);
                return value && value->state == state;
            },
            20s);
    }

    std::optional<FramedView> wait_frame_at(Window client, Box expected) {
        std::optional<FramedView> view;
        qortest::wait_until(
            [&] {
                view = framed_view(display.get(), client);
                return view && view->frame_box == expected;
            },
            20s);
        return view;
    }

    qortest::XTestInput input{server.display_name()};
};

}  // namespace dynamics_blackbox
