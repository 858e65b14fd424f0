// The icon box of the real qorwm (-ib): where the box stands and what it is
// called, client icons living in its scrolled icon area instead of on the
// root, the area growing and scrolling when the icons overflow it, restoring
// from the box, and packing.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/wm/iconbox_session.h"

namespace dynamics_blackbox {
namespace {

struct BoxPlace {
    const char* name;
    std::vector<std::string> options;
    Box shell;  // in the frame
    Box frame;  // on the root
    int area_width, area_height;
    const char* title;
    const char* warning;  // on standard error, or null
};

void PrintTo(const BoxPlace& place, std::ostream* out) { *out << place.name; }

class IconBoxPlaces : public IconBox, public testing::WithParamInterface<BoxPlace> {};

TEST_P(IconBoxPlaces, StandsAtItsGeometryInCellsWithItsTitle) {
    const BoxPlace& place = GetParam();
    title_ = place.title;
    start_box_wm(place.options);
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    EXPECT_EQ(box->shell_box, place.shell);
    EXPECT_TRUE(qortest::wait_until([&] { return geometry_of(display.get(), box->frame) == place.frame; }, 20s))
        << *geometry_of(display.get(), box->frame);
    EXPECT_EQ(box->area_box, (Box{0, 0, place.area_width, place.area_height}));
    EXPECT_TRUE(viewable(display.get(), box->area));
    auto name = probe.property(box->shell, "WM_CLASS");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text, std::string("iconBox\0IconBox\0", 16));
    if (place.warning) {
        EXPECT_NE(wm->stderr_text().find(place.warning), std::string::npos) << wm->stderr_text();
    }
    ASSERT_TRUE(still_managing(display.get()));
}

INSTANTIATE_TEST_SUITE_P(Geometries, IconBoxPlaces,
                         testing::Values(
                             // Six cells in one row at the bottom left: the frame's bottom on
                             // the screen's (1024 - (123 + 14 + 19)).
                             BoxPlace{"Default", {}, {7, 26, 488, 123}, {0, 868, 502, 156}, 462, 97, "Icons", nullptr},
                             // Three columns and two rows wherever the icon image size.
                             BoxPlace{"ThreeByTwo",
                                      {"-xrm", "*iconBoxGeometry: 3x2+100+50", "-xrm", "*iconBoxTitle: Boxed"},
                                      {7, 26, 260, 217},
                                      {100, 50, 274, 250},
                                      234,
                                      191,
                                      "Boxed",
                                      nullptr},
                             // 200 columns are wider than 2048 pixels: the warning and the default.
                             BoxPlace{"TooWide",
                                      {"-xrm", "*iconBoxGeometry: 200x1"},
                                      {7, 26, 488, 123},
                                      {0, 868, 502, 156},
                                      462,
                                      97,
                                      "Icons",
                                      "Geometry for IconBox is out of range"}),
                         [](const testing::TestParamInfo<BoxPlace>& info) { return std::string(info.param.name); });

struct IconKind {
    const char* name;
    std::vector<std::string> options;
    bool shown_while_normal;  // a permanent box icon; "hideIcon" shows it only while iconic
};

void PrintTo(const IconKind& kind, std::ostream* out) { *out << kind.name; }

class IconBoxIcons : public IconBox, public testing::WithParamInterface<IconKind> {};

TEST_P(IconBoxIcons, ClientIconsLiveInTheBoxAndRestoreFromIt) {
    const IconKind& kind = GetParam();
    start_box_wm(kind.options);
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    Window client = framed_client("boxed");
    const std::vector<Box> while_normal = kind.shown_while_normal ? std::vector<Box>{cell(0, 0)} : std::vector<Box>{};
    EXPECT_TRUE(wait_icons(box->area, while_normal)) << icons_text(box->area);

    iconify_by_button(client);
    ASSERT_TRUE(wait_icons(box->area, {cell(0, 0)})) << icons_text(box->area);
    EXPECT_FALSE(viewable(display.get(), client));
    // Nothing icon-sized on the root: the icon is the area's child.
    EXPECT_EQ(icons_shown(), "icons at");

    auto [x, y] = on_root(box->area, cell(0, 0));
    input.move_pointer(x, y);
    input.click(1);
    input.click(1);
    ASSERT_TRUE(wait_state(client, NormalState)) << wm->stderr_text();
    EXPECT_TRUE(wait_framed(client));
    EXPECT_TRUE(wait_icons(box->area, while_normal)) << icons_text(box->area);
    ASSERT_TRUE(still_managing(display.get()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, IconBoxIcons,
                         testing::Values(IconKind{"Permanent", {}, true},
                                         IconKind{"HideIcon", {"-xrm", "*hideIcon: on"}, false}),
                         [](const testing::TestParamInfo<IconKind>& info) { return std::string(info.param.name); });

TEST_F(IconBox, WithoutTheOptionIconsLieOnTheRoot) {
    start_dynamics_wm();
    Window client = framed_client("rooted");
    EXPECT_FALSE(probe.find_named("Icons", 3));
    iconify_by_button(client);
    // The default root placement: the bottom-left cell of the screen.
    const int y = 1024 - 10 * 94 - 3 + 9 * 94 + 3;
    EXPECT_TRUE(wait_icon_at(6, y)) << icons_shown();
}

TEST_F(IconBox, OverflowGrowsTheAreaAndTheBarScrollsToIt) {
    start_box_wm();
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    std::vector<Box> cells;
    for (int i = 0; i < 6; ++i) {
        framed_client("many");
        cells.push_back(cell(0, i));
    }
    // The seventh takes drops: its site goes onto the box frame with the
    // icon's place there.
    Window seventh = None;
    clients.push_back(start_client({"--name", "dropper", "--geometry", "120x80+400+200", "--prop",
                                    "_SUN_DRAGDROP_INTEREST:_SUN_DRAGDROP_INTEREST:32:0,1,0x123456,7,5,0,1,0,0,10,10"},
                                   &seventh));
    ASSERT_TRUE(wait_framed(seventh)) << wm->stderr_text();
    cells.push_back(cell(1, 0));
    // The seventh icon of a six-cell box adds a row: the area is two rows
    // high, its second row out of view below the first.
    ASSERT_TRUE(wait_icons(box->area, cells)) << icons_text(box->area);
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            return geometry_of(display.get(), box->area) == Box{0, 0, 462, 191};
        },
        20s))
        << *geometry_of(display.get(), box->area);
    iconify_by_button(seventh);
    // The area lies at (11, 30) in the box frame: the shell at (7, 26), the
    // pane 2 pixels into it and its clip window 2 more. Flags 0x5 become 0x9.
    const std::vector<long> before = {0, 1, 0x123456, 7, 9, 0, 1, 17, 127, 70, 91};
    EXPECT_TRUE(qortest::wait_until([&] { return drop_sites(box->frame) == before; }, 20s));

    // The vertical bar's lower arrow steps one cell down: the area moves up
    // by a cell height.
    const Box bar = box->bar_on_root;
    input.move_pointer(bar.x + bar.width / 2, bar.y + bar.height - bar.width / 2);
    input.click(1);
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            return geometry_of(display.get(), box->area) == Box{0, -94, 462, 191};
        },
        20s))
        << *geometry_of(display.get(), box->area);
    // The published rectangle follows the scrolled icon.
    const std::vector<long> after = {0, 1, 0x123456, 7, 9, 0, 1, 17, 33, 70, 91};
    EXPECT_TRUE(qortest::wait_until([&] { return drop_sites(box->frame) == after; }, 20s));

    // The seventh icon now shows where the first row was: a double click
    // there restores its client.
    auto [x, y] = on_root(box->area, cell(1, 0));
    input.move_pointer(x, y);
    input.click(1);
    input.click(1);
    EXPECT_TRUE(wait_state(seventh, NormalState)) << wm->stderr_text();
    ASSERT_TRUE(still_managing(display.get()));
}

TEST_F(IconBox, PackIconsGathersThemAtTheStart) {
    start_box_wm();
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    ASSERT_TRUE(icons_with_a_hole(*box)) << icons_text(box->area);

    // Focus the box by its title, then Shift+Alt+F7.
    input.move_pointer(box->frame_box.x + box->frame_box.width / 2, box->frame_box.y + kResizeBorder + 8);
    input.click(1);
    input.tap_key(XK_F7, {XK_Shift_L, XK_Alt_L});
    EXPECT_TRUE(wait_icons(box->area, {cell(0, 0), cell(0, 1)})) << icons_text(box->area);
    ASSERT_TRUE(still_managing(display.get()));
}

TEST_F(IconBox, TheBoxOutlivesItsClientsAndExitGivesThemBack) {
    start_box_wm();
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    framed_client("leaving");
    Window staying = framed_client("staying");
    ASSERT_TRUE(wait_icons(box->area, {cell(0, 0), cell(0, 1)})) << icons_text(box->area);
    iconify_by_button(staying);

    // Every icon goes with its client; the empty box stays.
    clients[0].reset();
    ASSERT_TRUE(wait_icons(box->area, {cell(0, 1)})) << icons_text(box->area);
    clients[1].reset();
    ASSERT_TRUE(wait_icons(box->area, {})) << icons_text(box->area);
    EXPECT_TRUE(viewable(display.get(), box->area));
    ASSERT_TRUE(still_managing(display.get()));

    Window last = framed_client("last");
    iconify_by_button(last);
    wm->send_signal(SIGTERM);
    ASSERT_TRUE(wm->wait_exit(20s));
    EXPECT_EQ(wm->exit_status(), 0) << wm->stderr_text();
    EXPECT_EQ(parent_of(display.get(), last), DefaultRootWindow(display.get()));
    EXPECT_FALSE(probe.find_named("Icons", 3));
}

TEST_F(IconBox, RestartBuildsOneBoxAndTakesTheIconsBackIn) {
    start_box_wm();
    ASSERT_TRUE(wait_box()) << wm->stderr_text();
    Window client = framed_client("kept");
    RunningPropertyWatch watch(server.open());
    send_wm_request(display.get(), running_wm_window(display.get()), "_QOR_WM_PROTOCOLS", "_QOR_WM_RESTART");
    ASSERT_TRUE(watch.republished(20s)) << wm->stderr_text();
    ASSERT_TRUE(wait_running(display.get()));
    ASSERT_TRUE(map_request_served(display.get()));
    EXPECT_TRUE(wait_framed(client));
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    EXPECT_TRUE(wait_icons(box->area, {cell(0, 0)})) << icons_text(box->area);
    int boxes = 0;
    for (const auto& top : probe.tree(4))
        for (const auto& inner : top.children)
            for (const auto& shell : inner.children) boxes += shell.name == "Icons";
    EXPECT_EQ(boxes, 1);
}

}  // namespace
}  // namespace dynamics_blackbox
