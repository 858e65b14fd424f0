// The real qorwm with its icon box (-ib), driven through XTest: the box's
// windows as the server shows them, the icons in its area by cell, and
// clients iconified from their frames.
#pragma once

#include <algorithm>
#include <optional>
#include <sstream>

#include "tests/wm/dynamics_session.h"

namespace dynamics_blackbox {

// With the pinned sizes a cell is 76 x 94 and an icon 70 x 91. The shell
// adds to its cells the pane's decoration (2-pixel shadows, a 15-pixel bar
// and its 3-pixel gap: 22) plus its own margins (10 across, 7 down): a box
// of C x R cells is 76 C + 32 by 94 R + 29. The frame adds the 7-pixel
// border on each side and the 19-pixel title.
constexpr int kIconHeight = 91;

struct BoxWindows {
    Window frame = None;
    Window shell = None;
    Window area = None;  // the icon area: the pane's scrolled child
    Window vertical_bar = None;
    Box shell_box;    // in the frame
    Box frame_box;    // on the root
    Box area_box;     // in its clip window
    Box bar_on_root;  // the vertical bar in root coordinates
};

class IconBox : public Dynamics {
protected:
    void start_box_wm(std::vector<std::string> more = {}) {
        std::vector<std::string> options = {"-ib"};
        options.insert(options.end(), more.begin(), more.end());
        start_dynamics_wm(options);
    }

    // The box's windows as the server shows them: frame > inner > shell >
    // pane > {clip > area, vertical bar, horizontal bar}.
    std::optional<BoxWindows> box_windows() {
        auto shell = probe.find_named(title_, 3);
        if (!shell) return std::nullopt;
        BoxWindows box;
        box.shell = *shell;
        auto inner = probe.parent(box.shell);
        if (!inner) return std::nullopt;
        auto frame = probe.parent(*inner);
        if (!frame) return std::nullopt;
        box.frame = *frame;
        auto shell_node = probe.window(box.shell, 4);
        auto frame_box = geometry_of(display.get(), box.frame);
        if (!shell_node || shell_node->children.size() != 1 || !frame_box) return std::nullopt;
        box.frame_box = *frame_box;
        box.shell_box = *inside_in(display.get(), box.shell, box.frame);
        for (const auto& child : shell_node->children[0].children) {
            if (child.children.size() == 1) {
                const auto& area = child.children[0];
                box.area = area.id;
                box.area_box = Box{area.x, area.y, area.width, area.height};
            } else if (child.height > child.width) {
                box.vertical_bar = child.id;
                if (auto on_root = inside_in(display.get(), child.id, DefaultRootWindow(display.get())))
                    box.bar_on_root = *on_root;
            }
        }
        if (!box.area || !box.vertical_bar) return std::nullopt;
        return box;
    }
    std::optional<BoxWindows> wait_box() {
        std::optional<BoxWindows> box;
        qortest::wait_until([&] { return (box = box_windows()).has_value(); }, 20s);
        return box;
    }

    // Icon-sized children of the icon area, by position in the area.
    std::vector<Box> icons_in(Window area, bool viewable_only = true) {
        std::vector<Box> found;
        auto node = probe.window(area, 1);
        if (!node) return found;
        for (const auto& child : node->children)
            if (child.width == kIconWidth && child.height == kIconHeight &&
                (!viewable_only || child.map_state == IsViewable))
                found.push_back(Box{child.x, child.y, child.width, child.height});
        return found;
    }
    bool wait_icons(Window area, std::vector<Box> expected) {
        std::sort(expected.begin(), expected.end(), by_place);
        return qortest::wait_until(
            [&] {
                auto shown = icons_in(area);
                std::sort(shown.begin(), shown.end(), by_place);
                return shown == expected;
            },
            20s);
    }
    std::string icons_text(Window area) {
        std::ostringstream out;
        for (const Box& box : icons_in(area)) out << " " << box;
        return "icons in the box:" + out.str();
    }
    static bool by_place(const Box& a, const Box& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
    static Box cell(int row, int column) { return Box{6 + 76 * column, 3 + 94 * row, kIconWidth, kIconHeight}; }

    // A client that qorwm has framed, kept running for the test.
    Window framed_client(const char* name) {
        Window window = None;
        clients.push_back(start_client({"--name", name, "--geometry", "120x80+400+200"}, &window));
        EXPECT_TRUE(wait_framed(window)) << wm->stderr_text();
        return window;
    }
    void iconify_by_button(Window client) {
        auto view = framed_view(display.get(), client);
        ASSERT_TRUE(view);
        auto [x, y] = minimize_point(*view);
        input.move_pointer(x, y);
        input.click(1);
        ASSERT_TRUE(wait_state(client, IconicState)) << wm->stderr_text();
    }
    // Root position of a point inside the icon area's cell.
    std::pair<int, int> on_root(Window area, const Box& icon) {
        auto origin = inside_in(display.get(), area, DefaultRootWindow(display.get()));
        return {origin->x + icon.x + icon.width / 2, origin->y + icon.y + 20};
    }

    // Three clients with their icons in the first three cells, then the
    // second gone: its cell stays empty until the icons are packed.
    bool icons_with_a_hole(const BoxWindows& box) {
        framed_client("first");
        framed_client("second");
        framed_client("third");
        if (!wait_icons(box.area, {cell(0, 0), cell(0, 1), cell(0, 2)})) return false;
        clients[1].reset();
        return wait_icons(box.area, {cell(0, 0), cell(0, 2)});
    }

    std::vector<long> drop_sites(Window frame) {
        auto value = probe.property(frame, "_SUN_DRAGDROP_INTEREST");
        return value ? value->items : std::vector<long>{};
    }

    std::string title_ = "Icons";
    std::vector<std::unique_ptr<qortest::Process>> clients;
};

}  // namespace dynamics_blackbox
