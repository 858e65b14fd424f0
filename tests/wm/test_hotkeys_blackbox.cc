// The real qorwm's hot keys and modifier-button bindings, typed through
// XTest over real clients: what each key does to the focused frame, which
// groups are grabbed, and that the grabs follow the modifier resource
// exactly.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/wm/focus_session.h"

#include <X11/keysym.h>

namespace focus_blackbox {
namespace {

class HotKeys : public FocusSession {
protected:
    // A client that has the focus, with the pointer resting on it (the
    // root's key handling acts on the focus owner while the pointer is over
    // a window).
    void focus(Client& client) {
        click_client(client);
        ASSERT_TRUE(focus_becomes(client.window)) << wm->stderr_text();
    }

    // The client's report holds a press of this keysym after `from`.
    static bool has_press(const std::string& out, const std::string& keysym_name, size_t from) {
        for (size_t at = out.find("KeyPress ", from); at != std::string::npos; at = out.find("KeyPress ", at + 1)) {
            const size_t end = out.find('\n', at);
            if (end == std::string::npos) return false;
            if (out.substr(at, end - at).find(" keysym=" + keysym_name + " ") != std::string::npos) return true;
        }
        return false;
    }

    bool client_got_key(Client& client, const std::string& keysym_name, size_t from) {
        return qortest::wait_until([&] { return has_press(client.process->stdout_text(), keysym_name, from); }, 10s);
    }

    // Everything the client was sent so far is in its report: a plain "x"
    // typed now has arrived. Returns where its press stands in the report.
    size_t settle(Client& client) {
        const size_t from = client.process->stdout_text().size();
        input.tap_key(XK_x);
        EXPECT_TRUE(client_got_key(client, "x", from)) << wm->stderr_text();
        return client.process->stdout_text().find("KeyPress ", from);
    }

    // Types `keysym` with `modifiers` at the focused client, then a plain
    // "x" that the client must see: true when the first reached the client
    // as well (it was not grabbed).
    bool reaches_client(Client& client, KeySym keysym, const std::vector<KeySym>& modifiers) {
        const size_t from = client.process->stdout_text().size();
        for (KeySym modifier : modifiers) input.press_key(modifier);
        input.tap_key(keysym);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) input.release_key(*it);
        input.tap_key(XK_x);
        EXPECT_TRUE(client_got_key(client, "x", from)) << wm->stderr_text();
        return has_press(client.process->stdout_text(), XKeysymToString(keysym), from);
    }

    bool frame_becomes(Client& client, const Box& box) {
        return qortest::wait_until([&] { return refresh(client) && client.view.frame_box == box; }, 10s);
    }
};

TEST_F(HotKeys, AltFunctionKeysLowerRaiseMaximizeRestoreAndClose) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+120+70", "--exit-on-delete"});
    focus(b);
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s));

    input.tap_key(XK_F3, {XK_Alt_L});
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(a.view.frame); }, 10s)) << "Alt+F3 lowers";
    input.tap_key(XK_F2, {XK_Alt_L});
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s)) << "Alt+F2 raises";

    const Box before = b.view.frame_box;
    input.tap_key(XK_F10, {XK_Alt_L});
    EXPECT_TRUE(frame_becomes(b, Box{0, 0, 1280, 1024})) << "Alt+F10 maximizes: " << b.view.frame_box;
    input.tap_key(XK_F5, {XK_Alt_L});
    EXPECT_TRUE(frame_becomes(b, before)) << "Alt+F5 restores: " << b.view.frame_box;
    input.tap_key(XK_F6, {XK_Alt_L});
    EXPECT_TRUE(frame_becomes(b, Box{0, 0, 1280, 1024})) << "Alt+F6 maximizes: " << b.view.frame_box;

    input.tap_key(XK_F4, {XK_Alt_L});
    EXPECT_TRUE(b.process->wait_output_contains("Exiting reason=WM_DELETE_WINDOW", qortest::Stream::Stdout, 10s))
        << "Alt+F4 closes";
    EXPECT_TRUE(wm->running());
}

TEST_F(HotKeys, AltTabAndShiftTabMoveTheFocusAlongTheFrames) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+400+10"});
    Client c = framed_client({"--name", "c", "--geometry", "200x100+800+10"});
    focus(b);
    input.tap_key(XK_Tab, {XK_Alt_L});
    ASSERT_TRUE(qortest::wait_until([&] { return input_focus() != b.window; }, 10s)) << "Alt+Tab moves on";
    const Window forward = input_focus();
    EXPECT_TRUE(forward == a.window || forward == c.window);
    input.tap_key(XK_Tab, {XK_Alt_L, XK_Shift_L});
    EXPECT_TRUE(focus_becomes(b.window)) << "Alt+Shift+Tab comes back";
}

TEST_F(HotKeys, HotKeysOnAFrameAreNotSeenByItsClient) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    focus(a);
    // With one frame Tab has nowhere to go; the keys are taken all the same.
    EXPECT_FALSE(reaches_client(a, XK_Tab, {XK_Alt_L}));
    EXPECT_FALSE(reaches_client(a, XK_F2, {XK_Alt_L}));
    EXPECT_FALSE(reaches_client(a, XK_F12, {XK_Alt_L}));
    // Without the modifier, and with more than the table says, keys pass.
    EXPECT_TRUE(reaches_client(a, XK_F3, {}));
    EXPECT_TRUE(reaches_client(a, XK_F3, {XK_Alt_L, XK_Shift_L}));
    EXPECT_TRUE(reaches_client(a, XK_Tab, {XK_Alt_L, XK_Control_L}));
    EXPECT_TRUE(reaches_client(a, XK_F11, {XK_Alt_L}));
    EXPECT_TRUE(wm->running());
}

struct GroupCase {
    const char* resources;  // -xrm lines
    KeySym keysym;
    std::vector<KeySym> modifiers;
    bool grabbed;
};

class HotKeyGroups : public HotKeys, public testing::WithParamInterface<GroupCase> {};

TEST_P(HotKeyGroups, AreGrabbedOnlyWhenSwitchedOn) {
    const GroupCase& row = GetParam();
    start_wm({"-xrm", row.resources});
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    focus(a);
    // The quit and restart keys are typed with hot keys off only: grabbed,
    // they would end or restart qorwm.
    EXPECT_EQ(reaches_client(a, row.keysym, row.modifiers), !row.grabbed) << row.resources;
    EXPECT_TRUE(wm->running());
}

INSTANTIATE_TEST_SUITE_P(
    Resources, HotKeyGroups,
    testing::Values(GroupCase{"*tabKeys: off", XK_Tab, {XK_Alt_L}, false},
                    GroupCase{"*tabKeys: off", XK_Tab, {XK_Alt_L, XK_Shift_L}, false},
                    GroupCase{"*hotKeys: off", XK_KP_Enter, {XK_Alt_L, XK_Control_L}, false},
                    GroupCase{"*hotKeys: off", XK_KP_Subtract, {XK_Alt_L, XK_Shift_L, XK_Control_L}, false},
                    GroupCase{"*hotKeys: off", XK_F3, {XK_Alt_L}, true},
                    GroupCase{"*hotKeys: off", XK_Tab, {XK_Alt_L}, true},
                    GroupCase{"*tabKeys: off", XK_F2, {XK_Alt_L}, true},
                    GroupCase{"*modifier: control", XK_F3, {XK_Control_L}, true},
                    GroupCase{"*modifier: control", XK_F3, {XK_Alt_L}, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(HotKeys, OpenWindowsF15TogglesTheStackingOfTheFrameUnderThePointer) {
    // F15 is not on a PC keymap: it gets a keycode before qorwm grabs.
    input.map_keysym(XK_F15);
    start_wm({"-xrm", "*openWinFkeys: on"});
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+120+70"});
    focus(b);
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s));
    // Over A where B does not cover it: A is covered, so it comes up.
    input.move_pointer(a.view.client_box.x + 20, a.view.client_box.y + 20);
    input.tap_key(XK_F15);
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(a.view.frame); }, 10s)) << wm->stderr_text();
    input.tap_key(XK_F15);
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s)) << wm->stderr_text();
}

TEST_F(HotKeys, WithoutOpenWindowsKeysF15ReachesTheClient) {
    input.map_keysym(XK_F15);
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    focus(a);
    EXPECT_TRUE(reaches_client(a, XK_F15, {}));
}

TEST_F(HotKeys, TheQuitKeysEndQorwmWithEveryClientBackOnTheRoot) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    focus(a);
    input.tap_key(XK_KP_Subtract, {XK_Alt_L, XK_Shift_L, XK_Control_L});
    ASSERT_TRUE(wm->wait_exit(10s)) << wm->stderr_text();
    EXPECT_EQ(wm->exit_status(), 0) << wm->stderr_text();
    auto parent = parent_of(display.get(), a.window);
    ASSERT_TRUE(parent);
    EXPECT_EQ(*parent, DefaultRootWindow(display.get()));
}

TEST_F(HotKeys, TheRestartKeysRestartQorwmInPlace) {
    RunningPropertyWatch watch(server.open());
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    focus(a);
    input.tap_key(XK_KP_Enter, {XK_Alt_L, XK_Control_L});
    ASSERT_TRUE(watch.republished(20s)) << wm->stderr_text();
    EXPECT_TRUE(wm->running());
    EXPECT_TRUE(wait_framed(a.window)) << wm->stderr_text();
}

TEST_F(HotKeys, ModifierButtonsRaiseAndLowerFramesFromAnywhereInThem) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+120+70"});
    focus(b);
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s));
    const size_t from = settle(b);

    input.move_pointer(b.view.client_box.x + 150, b.view.client_box.y + 60);
    input.press_key(XK_Alt_L);
    input.click(Button3);
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(a.view.frame); }, 10s)) << "Alt+Button3 lowers";
    // The same point, clear of A: B is under the pointer again.
    input.click(Button1);
    input.release_key(XK_Alt_L);
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s)) << "Alt+Button1 raises";
    const size_t to = settle(b);
    EXPECT_EQ(b.process->stdout_text().substr(from, to - from).find("ButtonPress"), std::string::npos)
        << "the bound presses stay with qorwm";
}

}  // namespace
}  // namespace focus_blackbox
