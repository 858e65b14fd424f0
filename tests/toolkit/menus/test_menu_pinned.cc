// Tearing a menu off: releasing on the pin line shows the pinned copy as
// an ordinary top-level window (bare, under twm and under qorwm), the copy
// works without grabs, and it closes on WM_DELETE_WINDOW.
#include "tests/toolkit/menus/menu_session.h"

#include <X11/Xatom.h>

namespace {

using namespace std::chrono_literals;

using menutest::Manager;
using menutest::MenuSession;

// Each test here runs once with no window manager, once under twm and once under qorwm.
class PinnedMenu : public ::testing::TestWithParam<Manager> {};

// Gives the parameterised test instances readable names.
std::string name_of(Manager manager) {
    switch (manager) {
    case Manager::Bare: return "Bare";
    case Manager::Twm: return "Twm";
    case Manager::Qorwm: return "Qorwm";
    }
    return "?";
}

// Only the low 32 bits of each item are compared, which is the size of an atom on the wire,
// although the item is held in a long.
bool has_atom(const qortest::PropertyValue& value, Atom atom) {
    for (long item : value.items)
        if (static_cast<Atom>(item & 0xFFFFFFFF) == atom) return true;
    return false;
}

TEST_P(PinnedMenu, ThePinLineTearsOffATopLevelCopyThatWorksAndClosesOnDelete) {
    MenuSession s(GetParam());
    const Window copy = s.window("copy-tools");
    ASSERT_NE(copy, 0u);

    s.move_to(s.window("button-tools"));
    s.input().press_button(Button1);
    ASSERT_TRUE(s.wait_viewable(s.window("menu-tools")));
    s.move_to_entry("tools", 0);
    // Releasing on entry 0, the pin line, reports -1 to the callback and prints the pin line for
    // the copy's window.
    s.input().release_button(Button1);
    ASSERT_TRUE(s.wait_line("select tools -1"));
    EXPECT_NE(s.output().find("pin tools 0x"), std::string::npos);
    EXPECT_TRUE(s.wait_viewable(s.window("menu-tools"), false));
    ASSERT_TRUE(s.wait_viewable(copy));
    // Unlike a posted menu, the copy is not override-redirect, so a window manager can frame it.
    EXPECT_FALSE(s.override_redirect(copy));
    EXPECT_TRUE(s.wait_grabs_free());

    qortest::Probe& probe = s.probe();
    auto name = probe.property(copy, "WM_NAME");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text, "Tools");
    auto class_hint = probe.property(copy, "WM_CLASS");
    ASSERT_TRUE(class_hint);
    EXPECT_EQ(class_hint->text, std::string("menudemo\0MenuDemo\0", 18));
    auto protocols = probe.property(copy, "WM_PROTOCOLS");
    ASSERT_TRUE(protocols);
    EXPECT_TRUE(has_atom(*protocols, probe.atom("WM_DELETE_WINDOW")));
    auto motif = probe.property(copy, "_MOTIF_WM_HINTS");
    ASSERT_TRUE(motif);
    ASSERT_GE(motif->items.size(), 3u);
    EXPECT_EQ(motif->items[0], 3);
    EXPECT_EQ(motif->items[1], 0xa4);
    EXPECT_EQ(motif->items[2], 0x1a);
    // A manager reparents the copy into its frame, so its parent stops being the root.
    if (GetParam() != Manager::Bare) {
        EXPECT_TRUE(
            qortest::wait_until([&] { return probe.parent(copy) != std::optional<Window>(probe.root()); }, 10s));
    }

    // The copy has no pin line: its entry k is the menu's entry k + 1.
    const menutest::Rect rect = s.root_rect(copy);
    const int h = s.entry_height("tools");
    // With h = 19 and entry 2 of the menu at 40, the y is 40 − 19 + 9 = 30, the middle of entry 1
    // of the copy.
    s.input().move_pointer(rect.centre_x(), rect.y + s.entry_y("tools", 2) - h + h / 2);
    s.input().click(Button1);
    EXPECT_TRUE(s.wait_line("select copy 1"));
    s.barrier();
    EXPECT_TRUE(s.viewable(copy));
    EXPECT_TRUE(s.grabs_free());

    // A click elsewhere leaves it up.
    s.input().move_pointer(630, 470);
    s.input().click(Button1);
    s.barrier();
    EXPECT_TRUE(s.viewable(copy));

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = copy;
    message.xclient.message_type = probe.atom("WM_PROTOCOLS");
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(probe.atom("WM_DELETE_WINDOW"));
    message.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, XSendEvent delivers the message to the client that created the
    // copy, just as a manager sends WM_DELETE_WINDOW.
    XSendEvent(s.display(), copy, False, 0, &message);
    XFlush(s.display());
    EXPECT_TRUE(s.wait_viewable(copy, false));
    EXPECT_TRUE(s.grabs_free());
}

INSTANTIATE_TEST_SUITE_P(Managers, PinnedMenu, ::testing::Values(Manager::Bare, Manager::Twm, Manager::Qorwm),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
