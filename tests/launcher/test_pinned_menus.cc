// The real qorwm with a tear-off root menu: the pinned copy it frames opens
// its cascades beside their entries wherever its frame has been moved, a
// cascade of the copy ends without leaving a grab behind, and closing the
// copy from its window menu takes the frame away.
#include <X11/keysym.h>

#include "tests/launcher/launcher_session.h"

namespace {

using namespace std::chrono_literals;
using launcher_test::LauncherSession;

// The tear-off menu: the pin line, then a cascade and a plain item; in the
// pinned copy (no pin line) the cascade is the first row.
const char kTearOffRc[] =
    "Buttons DefaultButtonBindings\n"
    "{\n"
    "    <Btn1Down>  root  f.menu Tools\n"
    "}\n"
    "TearOffMenu Tools\n"
    "{\n"
    "    \"More\"  f.menu Sub\n"
    "    \"Nop\"   f.nop\n"
    "}\n"
    "Menu Sub\n"
    "{\n"
    "    \"Inner\" f.exec \"true\"\n"
    "}\n";
constexpr int kMenuRows = 3;  // the pin line and the two items
constexpr int kCopyRows = 2;

struct RootRect {
    int x = 0, y = 0, width = 0, height = 0;
};

RootRect root_rect(qortest::Probe& probe, Window window) {
    RootRect rect;
    Window child = None;
    XTranslateCoordinates(probe.display(), window, probe.root(), 0, 0, &rect.x, &rect.y, &child);
    if (auto node = probe.window(window)) {
        rect.width = node->width;
        rect.height = node->height;
    }
    return rect;
}

// The top-level window (a frame, once framed) that holds `window`.
Window top_level(qortest::Probe& probe, Window window) {
    for (auto parent = probe.parent(window); parent && *parent != probe.root(); parent = probe.parent(window))
        window = *parent;
    return window;
}

// Posts the root menu and releases on its pin line: the copy comes up
// framed; gives the copy's window.
Window tear_off(LauncherSession& session) {
    session.input().move_pointer(40, 40);
    session.input().press_button(1);
    EXPECT_TRUE(session.wait_menus(1));
    session.move_to_row_from_bottom(session.top_menu(), kMenuRows - 1, kMenuRows, 0);
    session.input().release_button(1);
    std::optional<Window> copy;
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            copy = session.probe().find_named("Tools");
            auto node = copy ? session.probe().window(*copy) : std::nullopt;
            return node && node->map_state == IsViewable && top_level(session.probe(), *copy) != *copy;
        },
        10s));
    EXPECT_TRUE(session.wait_menus(0));
    return copy.value_or(None);
}

// The frame's title-bar widgets above the copy, left to right.
std::vector<qortest::WindowNode> title_widgets(qortest::Probe& probe, Window frame, Window copy) {
    const int copy_y = root_rect(probe, copy).y - root_rect(probe, frame).y;
    std::vector<qortest::WindowNode> widgets;
    if (auto node = probe.window(frame, 1))
        for (const qortest::WindowNode& child : node->children)
            if (child.map_state == IsViewable && child.y + child.height <= copy_y && child.width > 1 &&
                child.height > 1)
                widgets.push_back(child);
    std::sort(widgets.begin(), widgets.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    return widgets;
}

// A session with the menu torn off: its copy and the copy's frame.
class PinnedMenu : public testing::Test {
protected:
    void SetUp() override {
        copy = tear_off(session);
        ASSERT_NE(copy, None);
        frame = top_level(probe, copy);
    }
    // The frame is moved opaquely: an outline move holds the server for the
    // whole drag, and XTEST input sent at the moment of that grab is served
    // again later (see XTestInput), which could land in the middle of the
    // click on the cascade row.
    LauncherSession session{kTearOffRc, {"-xrm", "*moveOpaque: true"}};
    qortest::Probe& probe = session.probe();
    Window copy = None;
    Window frame = None;
};

TEST_F(PinnedMenu, CascadesOfAMovedCopyOpenBesideTheirEntries) {
    const RootRect before = root_rect(probe, copy);

    // Drag the frame by its title 150 pixels right and 100 down.
    auto widgets = title_widgets(probe, frame, copy);
    ASSERT_FALSE(widgets.empty());
    const auto title = *std::max_element(widgets.begin(), widgets.end(),
                                         [](const auto& a, const auto& b) { return a.width < b.width; });
    const RootRect frame_rect = root_rect(probe, frame);
    const int grab_x = frame_rect.x + title.x + title.width / 2, grab_y = frame_rect.y + title.y + title.height / 2;
    session.input().move_pointer(grab_x, grab_y);
    session.input().press_button(1);
    for (int step = 1; step <= 10; ++step) session.input().move_pointer(grab_x + 15 * step, grab_y + 10 * step);
    session.input().release_button(1);
    RootRect moved;
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            moved = root_rect(probe, copy);
            return moved.x == before.x + 150 && moved.y == before.y + 100;
        },
        10s))
        << moved.x << "," << moved.y;

    // A click on the cascade row opens the submenu at the row's right end.
    const int row_height = (moved.height - 2 * launcher_test::kMenuShadow) / kCopyRows;
    session.input().move_pointer(moved.x + moved.width / 2, moved.y + launcher_test::kMenuShadow + row_height / 2);
    session.input().click(1);
    ASSERT_TRUE(session.wait_menus(1));
    const qortest::WindowNode sub = session.top_menu();
    EXPECT_EQ(sub.x, moved.x + moved.width);
    EXPECT_EQ(sub.y, moved.y + launcher_test::kMenuShadow);

    // Dragged onto from the row below, it opens once the pointer rests on it.
    session.input().move_pointer(5, 450);
    session.input().click(1);
    ASSERT_TRUE(session.wait_menus(0));
    session.input().move_pointer(moved.x + moved.width / 2, moved.y + launcher_test::kMenuShadow + row_height * 3 / 2);
    session.input().press_button(1);
    session.input().move_pointer(moved.x + moved.width / 2, moved.y + launcher_test::kMenuShadow + row_height / 2);
    EXPECT_TRUE(session.wait_menus(1));
    session.input().release_button(1);
    EXPECT_TRUE(qorwm_test::still_managing(probe.display()));
}

// How a cascade opened from the copy ends.
enum class CascadeEnd { OtherRowOfTheCopy, Escape, ItsItemChosen };

struct CascadeEndCase {
    const char* name;
    CascadeEnd end;
};

void PrintTo(const CascadeEndCase& c, std::ostream* out) { *out << c.name; }

class CopysCascade : public PinnedMenu, public testing::WithParamInterface<CascadeEndCase> {
protected:
    // Clicks the copy's row (0: the cascade, 1: the plain item).
    void click_row(int row) {
        const RootRect rect = root_rect(probe, copy);
        const int row_height = (rect.height - 2 * launcher_test::kMenuShadow) / kCopyRows;
        session.input().move_pointer(rect.x + rect.width / 2,
                                     rect.y + launcher_test::kMenuShadow + row_height * row + row_height / 2);
        session.input().click(1);
    }
};

TEST_P(CopysCascade, EndsWithoutGrabsAndTheCopyStaysInUse) {
    click_row(0);
    ASSERT_TRUE(session.wait_menus(1));
    switch (GetParam().end) {
    case CascadeEnd::OtherRowOfTheCopy: click_row(1); break;
    case CascadeEnd::Escape: session.input().tap_key(XK_Escape); break;
    case CascadeEnd::ItsItemChosen: {
        const qortest::WindowNode sub = session.top_menu();
        session.input().move_pointer(sub.x + sub.width / 2, sub.y + sub.height / 2);
        session.input().click(1);
        break;
    }
    }
    ASSERT_TRUE(session.wait_menus(0));
    // Everything sent so far has been handled.
    ASSERT_TRUE(qorwm_test::still_managing(probe.display())) << session.wm().stderr_text();
    EXPECT_TRUE(qortest::grabs_free(probe.display()));
    auto node = probe.window(copy);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->map_state, IsViewable);
    EXPECT_EQ(top_level(probe, copy), frame);

    // The copy's cascade opens again, and a press on the bare root ends it.
    click_row(0);
    ASSERT_TRUE(session.wait_menus(1));
    session.input().move_pointer(5, 450);
    session.input().click(1);
    ASSERT_TRUE(session.wait_menus(0));
    ASSERT_TRUE(qorwm_test::still_managing(probe.display()));
    EXPECT_TRUE(qortest::grabs_free(probe.display()));
    // The root takes presses again: its binding posts the root menu.
    session.input().press_button(1);
    EXPECT_TRUE(session.wait_menus(1));
    session.input().release_button(1);
    session.input().tap_key(XK_Escape);
    EXPECT_TRUE(session.wait_menus(0));
}

INSTANTIATE_TEST_SUITE_P(Endings, CopysCascade,
                         testing::Values(CascadeEndCase{"OtherRowOfTheCopy", CascadeEnd::OtherRowOfTheCopy},
                                         CascadeEndCase{"Escape", CascadeEnd::Escape},
                                         CascadeEndCase{"ItsItemChosen", CascadeEnd::ItsItemChosen}),
                         [](const testing::TestParamInfo<CascadeEndCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PinnedMenu, CloseInTheCopysWindowMenuTakesTheFrameAway) {
    // The menu button is the title bar's leftmost widget; the window menu
    // of a copy holds Restore, Move, Lower, a separator and Close.
    auto widgets = title_widgets(probe, frame, copy);
    ASSERT_FALSE(widgets.empty());
    const RootRect frame_rect = root_rect(probe, frame);
    session.input().move_pointer(frame_rect.x + widgets.front().x + widgets.front().width / 2,
                                 frame_rect.y + widgets.front().y + widgets.front().height / 2);
    session.input().press_button(1);
    ASSERT_TRUE(session.wait_menus(1));
    session.move_to_row_from_bottom(session.top_menu(), 0, 4, 1);
    session.input().release_button(1);

    EXPECT_TRUE(qortest::wait_until(
        [&] {
            for (const qortest::WindowNode& child : probe.tree(1))
                if (child.id == frame) return false;
            return true;
        },
        10s));
    EXPECT_EQ(probe.parent(copy), std::optional<Window>(probe.root()));
    auto node = probe.window(copy);
    ASSERT_TRUE(node);
    EXPECT_NE(node->map_state, IsViewable);

    // It tears off again, framed anew.
    const Window again = tear_off(session);
    EXPECT_EQ(again, copy);
    EXPECT_NE(top_level(probe, copy), frame);
    EXPECT_TRUE(qorwm_test::still_managing(probe.display()));
}

}  // namespace
