// The title bar's move button against a private server: it is a button of
// its own class, its Button1 grab takes the pointer on a press (with any
// modifiers, showing the move cursor only on frames that may move), and its
// event slot arms, focuses, raises, lowers and hands drags on as the button
// and the frame's functions say.
#include "tests/wm/frame_handles_fixture.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "toolkit/object/object_private.h"
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "wm/frame/frame.h"
#include "wm/dynamics/dynamics.h"
#include "wm/screen/screen.h"

namespace {

using namespace wm_in_process;
using namespace std::chrono_literals;

constexpr int kFrameX = 50, kFrameY = 50;
constexpr int kButtonX = 10, kButtonY = 6, kButtonWidth = 200, kButtonHeight = 20;
constexpr Time kLastTime = 4321;
constexpr uint16_t kArmedPressed = MLButtonArmed | MLButtonPressed;

// The drag the dynamics module holds: none (""), or the object dragged,
// whether the pointer has moved it yet, and the snap it bends positions by.
std::string drag_of(const WmFrame* frame) {
    if (!wm_dynamics.object) return "";
    std::string text = wm_dynamics.object == frame ? "frame" : "other";
    text += wm_dynamics.state == WM_DRAG_ARMED ? " armed" : wm_dynamics.state == WM_DRAG_MOVING ? " moving" : " other";
    text += wm_dynamics.snap == wm_frame_gridify ? " gridify" : " other snap";
    return text;
}

class MoveButton : public frame_handles_test::BorderFixture {
protected:
    void SetUp() override {
        BorderFixture::SetUp();
        if (HasFatalFailure()) return;
        frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
        frame->connection = wm_conn;
        frame->class_rec = wmFrameClassPtr;
        frame->window = XCreateSimpleWindow(display, screen->root, kFrameX, kFrameY, 300, 100, 0, 0, 0);
        frame->inner = frame->window;
        frame->state = WM_STATE_NORMAL;
        XMapWindow(display, frame->window);
        // A window beside the frame shows whether the frame was raised or lowered.
        neighbour = XCreateSimpleWindow(display, screen->root, kFrameX, kFrameY, 10, 10, 0, 0, 0);
        XMapWindow(display, neighbour);
        screen->focus_owner = nullptr;
        wm_last_time = kLastTime;
    }

    void TearDown() override {
        if (input && held) input->release_button(Button1);
        input.reset();
        if (button) _MLDestroyObject(button, 1);
        if (screen->focus_owner == frame) screen->focus_owner = nullptr;
        if (neighbour) XDestroyWindow(display, neighbour);
        if (frame) {
            wm_resize_move_abort(frame);  // a drag left running
            XDestroyWindow(display, frame->window);
            std::free(frame);
        }
        BorderFixture::TearDown();
    }

    // The title bar of the frame, made and mapped as frame creation does.
    void make_button(unsigned long functions) {
        frame->functions = functions;
        MLArg args[] = {{MLArgX, kButtonX},         {MLArgY, kButtonY},
                        {MLArgWidth, kButtonWidth}, {MLArgHeight, kButtonHeight},
                        {MLArgExposed, 1},          {MLArgLabel, reinterpret_cast<intptr_t>("title")}};
        button = wm_move_create_button(frame, args, static_cast<int>(std::size(args)));
        ASSERT_NE(button, nullptr);
        _MLManageObject(button, 1);
        ASSERT_NE(button->window, None);
        XSync(display, False);
    }

    uint16_t& bits() { return static_cast<MLButton*>(button)->button_flags; }

    // A motion is read where the pointer is, with the buttons it holds: the
    // pointer goes where event() says, beside the button, holding Button1
    // when the motion's state does.
    void pointer_for_motion(unsigned state) {
        if (!input) input.emplace(server.display_name());
        input->move_pointer(kFrameX + 40, kFrameY + 30);
        if ((state & Button1Mask) && !held) input->press_button(Button1);
        held = held || (state & Button1Mask);
    }

    XEvent event(int type, unsigned detail, unsigned state) {
        XEvent e = event_on(type, button->window);
        if (type == MotionNotify) {
            e.xmotion.state = state;
            e.xmotion.x = e.xmotion.y = 5;
            e.xmotion.x_root = kFrameX + 40;  // far past the move threshold
            e.xmotion.y_root = kFrameY + 30;
        } else {
            e.xbutton.button = detail;
            e.xbutton.state = state;
            e.xbutton.x = e.xbutton.y = 5;
        }
        return e;
    }

    // Waits for an event of that type on the button's window.
    bool next_event(int type, XEvent* out) {
        return qortest::wait_until([&] { return XCheckTypedWindowEvent(display, button->window, type, out); }, 5s);
    }

    // Whether another client can take the pointer now.
    bool pointer_free(Display* other) {
        int result = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                  None, None, CurrentTime);
        if (result == GrabSuccess) XUngrabPointer(other, CurrentTime);
        XSync(other, False);
        return result == GrabSuccess;
    }

    // Where the frame lies against its neighbour: 1 above, -1 below.
    int frame_above_neighbour() {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        int frame_at = -1, neighbour_at = -1;
        if (XQueryTree(display, screen->root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                if (children[i] == frame->window) frame_at = static_cast<int>(i);
                if (children[i] == neighbour) neighbour_at = static_cast<int>(i);
            }
        }
        if (children) XFree(children);
        return frame_at > neighbour_at ? 1 : -1;
    }

    std::optional<qortest::XTestInput> input;
    bool held = false;
    WmFrame* frame = nullptr;
    Window neighbour = None;
    MLObject* button = nullptr;
};

TEST_F(MoveButton, IsAButtonOfItsOwnClassUnderTheFrame) {
    make_button(WM_FUNC_MOVE);
    EXPECT_EQ(button->class_rec, &wmMoveButtonClassRec);
    EXPECT_EQ(button->parent, frame);
    EXPECT_TRUE(_MLIsSubclass(button, &MLButtonClassRec));
    const MLClassRec& c = wmMoveButtonClassRec;
    EXPECT_EQ(c.superclass, &MLButtonClassRec);
    EXPECT_EQ(c.create, nullptr);
    EXPECT_EQ(c.prepare, &MLPrepareButton);
    EXPECT_EQ(c.destroy, &MLDestroyButton);
    EXPECT_EQ(c.set, &MLSetButton);
    EXPECT_STREQ(static_cast<MLButton*>(button)->label, "title");
    int tag = -1;
    EXPECT_EQ(MLLookupHashTable(wm_conn->window_table, button->window, &tag), button);
    EXPECT_EQ(tag, MLHashTypeObject);
}

// ---- the passive grab --------------------------------------------------------

struct GrabCase {
    const char* name;
    unsigned long functions;
    KeySym modifier;  // held during the press; NoSymbol for none
    bool move_cursor;
};

void PrintTo(const GrabCase& c, std::ostream* out) { *out << c.name; }

class MoveButtonGrab : public MoveButton, public testing::WithParamInterface<GrabCase> {};

TEST_P(MoveButtonGrab, PressTakesThePointerUntilTheRelease) {
    const GrabCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(make_button(c.functions));
    qortest::XTestInput input(server.display_name());
    qortest::DisplayPtr other = server.open();

    // The move cursor's serial, learnt in a window that shows it.
    Window reference = shown_cursor::reference_window(display, 600, 600, screen->cursors[WM_CURSOR_MOVE]);
    XSync(display, False);
    input.move_pointer(610, 610);
    const unsigned long move_cursor = shown_cursor::serial(display);
    ASSERT_NE(move_cursor, 0u) << "the server does not tell its cursor";

    const int x = kFrameX + kButtonX + 20, y = kFrameY + kButtonY + 5;
    input.move_pointer(x, y);
    if (c.modifier != NoSymbol) input.press_key(c.modifier);
    input.press_button(Button1);

    XEvent press{};
    ASSERT_TRUE(next_event(ButtonPress, &press));
    EXPECT_EQ(press.xbutton.button, static_cast<unsigned>(Button1));
    EXPECT_FALSE(pointer_free(other.get()));
    EXPECT_EQ(shown_cursor::serial(display) == move_cursor, c.move_cursor);

    // Owner events off and motion hints: motion far outside the button is
    // still reported to it, as a hint.
    input.move_pointer(900, 700);
    XEvent motion{};
    ASSERT_TRUE(next_event(MotionNotify, &motion));
    EXPECT_EQ(motion.xmotion.is_hint, NotifyHint);
    EXPECT_TRUE(motion.xmotion.state & Button1Mask);

    input.release_button(Button1);
    if (c.modifier != NoSymbol) input.release_key(c.modifier);
    XEvent release{};
    ASSERT_TRUE(next_event(ButtonRelease, &release));
    EXPECT_TRUE(qortest::wait_until([&] { return pointer_free(other.get()); }, 5s));
    XDestroyWindow(display, reference);
}

INSTANTIATE_TEST_SUITE_P(Frames, MoveButtonGrab,
                         testing::Values(GrabCase{"MovableFrameShowsTheMoveCursor", WM_FUNC_MOVE, NoSymbol, true},
                                         GrabCase{"ShiftHeld", WM_FUNC_MOVE, XK_Shift_L, true},
                                         GrabCase{"ControlHeld", WM_FUNC_MOVE | WM_FUNC_RESIZE, XK_Control_L, true},
                                         GrabCase{"FixedFrameKeepsTheButtonsCursor", WM_FUNC_RESIZE, NoSymbol, false}),
                         [](const testing::TestParamInfo<GrabCase>& info) { return std::string(info.param.name); });

// ---- the event slot ------------------------------------------------------------

struct SlotCase {
    const char* name;
    unsigned long functions;
    bool armed_before;  // a drag of the frame armed by an earlier press
    uint16_t bits_before;
    int type;
    unsigned detail;  // button of a press or release
    unsigned state;
    std::string drag_after;  // what the dynamics module holds after the event
    uint16_t bits_after;
    bool focused;  // the frame took the focus
    int stacked;   // 1 raised above its neighbour, -1 lowered, 0 left where it was
};

void PrintTo(const SlotCase& c, std::ostream* out) { *out << c.name; }

class MoveButtonSlot : public MoveButton, public testing::WithParamInterface<SlotCase> {};

TEST_P(MoveButtonSlot, ArmsAndHandsOn) {
    const SlotCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(make_button(c.functions));
    bits() = static_cast<uint16_t>(MLButtonSensitive | c.bits_before);
    if (c.armed_before) {
        XEvent press = event(ButtonPress, Button1, 0);
        press.xbutton.x_root = kFrameX + 5;
        press.xbutton.y_root = kFrameY + 5;
        wm_move_begin(frame, &press, wm_frame_gridify);
        ASSERT_EQ(drag_of(frame), "frame armed gridify");
    }
    // The frame starts in the middle: raised, then the neighbour above it.
    XRaiseWindow(display, neighbour);
    const int before = frame_above_neighbour();
    if (c.type == MotionNotify) pointer_for_motion(c.state);
    XEvent e = event(c.type, c.detail, c.state);
    _MLCallEventHandler(button, &e);
    EXPECT_EQ(drag_of(frame), c.drag_after);
    EXPECT_EQ(bits() & kArmedPressed, c.bits_after);
    EXPECT_EQ(screen->focus_owner == frame, c.focused);
    if (c.stacked == 1)
        EXPECT_EQ(frame_above_neighbour(), 1);
    else if (c.stacked == -1)
        EXPECT_EQ(frame_above_neighbour(), -1);
    else
        EXPECT_EQ(frame_above_neighbour(), before);
}

// A move begun by the button raises the frame, as every drag does.
INSTANTIATE_TEST_SUITE_P(
    Frames, MoveButtonSlot,
    testing::Values(SlotCase{"Button1FocusesAndStartsAMove", WM_FUNC_MOVE, false, 0, ButtonPress, Button1, 0,
                             "frame armed gridify", kArmedPressed, true, 1},
                    SlotCase{"Button1RaisesAFrameThatMayNotMove", WM_FUNC_RESIZE, false, 0, ButtonPress, Button1, 0, "",
                             kArmedPressed, true, 1},
                    SlotCase{"Button3Lowers", WM_FUNC_MOVE, false, 0, ButtonPress, Button3, 0, "", 0, false, -1},
                    SlotCase{"PressesWaitWhileADragRuns", WM_FUNC_MOVE, true, 0, ButtonPress, Button1, 0,
                             "frame armed gridify", 0, false, 0},
                    SlotCase{"Button3WaitsWhileADragRuns", WM_FUNC_MOVE, true, 0, ButtonPress, Button3, 0,
                             "frame armed gridify", 0, false, 0},
                    SlotCase{"OtherButtonsArmItAsAPlainButton", WM_FUNC_MOVE, false, 0, ButtonPress, Button2, 0, "",
                             kArmedPressed, false, 0},
                    SlotCase{"MotionWithButton1Moves", WM_FUNC_MOVE, true, kArmedPressed, MotionNotify, 0, Button1Mask,
                             "frame moving gridify", kArmedPressed, false, 0},
                    SlotCase{"MotionWithoutButton1IsNoMove", WM_FUNC_MOVE, false, 0, MotionNotify, 0, Button2Mask, "",
                             0, false, 0},
                    SlotCase{"MotionOnAFrameThatMayNotMove", WM_FUNC_RESIZE, true, kArmedPressed, MotionNotify, 0,
                             Button1Mask, "frame armed gridify", kArmedPressed, false, 0},
                    SlotCase{"ReleaseEndsTheMove", WM_FUNC_MOVE, true, kArmedPressed, ButtonRelease, Button1,
                             Button1Mask, "", 0, false, 0},
                    SlotCase{"ReleaseOnAFrameThatMayNotMove", WM_FUNC_RESIZE, true, kArmedPressed, ButtonRelease,
                             Button1, Button1Mask, "frame armed gridify", 0, false, 0}),
    [](const testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// A full click: the pressed look is taken off again and the frame was
// focused once, its move begun, carried by the motion and ended.
TEST_F(MoveButton, ClickRunsTheWholeMove) {
    ASSERT_NO_FATAL_FAILURE(make_button(WM_FUNC_MOVE));
    std::vector<std::string> drags;
    for (auto [type, state] : {std::pair{ButtonPress, 0u}, std::pair{MotionNotify, unsigned{Button1Mask}},
                               std::pair{ButtonRelease, unsigned{Button1Mask}}}) {
        if (type == MotionNotify) pointer_for_motion(state);
        XEvent e = event(type, Button1, state);
        _MLCallEventHandler(button, &e);
        drags.push_back(drag_of(frame));
    }
    EXPECT_EQ(drags, (std::vector<std::string>{"frame armed gridify", "frame moving gridify", ""}));
    EXPECT_EQ(screen->focus_owner, frame);
    EXPECT_EQ(bits() & kArmedPressed, 0);
}

}  // namespace
