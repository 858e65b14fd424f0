// The handlers behind the router: the root (focus leaving frames, hot keys),
// the window manager's own window, the blocker, and windows not managed.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/wait.h"
#include "tests/wm/wm_in_process.h"
#include "wm/dynamics/dynamics.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/launcher/launcher.h"

namespace {

using namespace std::chrono_literals;
using namespace wm_in_process;

class WmHandlers : public WmInProcess {
protected:
    void TearDown() override {
        screen->pending_close = nullptr;
        WmInProcess::TearDown();
    }
    WmFrame pending{};  // a frame asked to close earlier
};

struct EnterCase {
    const char* what;
    long policy;
    int mode;
    unsigned long serial;  // the screen's enter serial is 100
    bool dragging;
    bool unfocuses;
};

class RootEnter : public WmInProcess, public testing::WithParamInterface<EnterCase> {};

TEST_P(RootEnter, TakesTheFocusFromTheOwnerOnlyWhenFresh) {
    wm_dynamics_active = GetParam().dragging ? 1 : 0;
    wm_resources.keyboardFocusPolicy = GetParam().policy;
    MLObject owner{};
    screen->focus_owner = &owner;
    screen->enter_serial = 100;
    XEvent event = event_on(EnterNotify, screen->root);
    event.xcrossing.mode = GetParam().mode;
    event.xcrossing.serial = GetParam().serial;
    wm_dispatch_event(&event);
    if (GetParam().unfocuses) {
        EXPECT_EQ(screen->focus_owner, nullptr) << GetParam().what;
        EXPECT_EQ(screen->enter_serial, GetParam().serial);
    } else {
        EXPECT_EQ(screen->focus_owner, &owner) << GetParam().what;
        EXPECT_EQ(screen->enter_serial, 100u);
    }
    screen->focus_owner = nullptr;
    wm_dynamics_active = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Crossings, RootEnter,
    testing::Values(EnterCase{"fresh, pointer policy", WM_FOCUS_POINTER, NotifyNormal, 150, false, true},
                    EnterCase{"at the enter serial", WM_FOCUS_POINTER, NotifyNormal, 100, false, true},
                    EnterCase{"stale", WM_FOCUS_POINTER, NotifyNormal, 99, false, false},
                    EnterCase{"caused by a grab", WM_FOCUS_POINTER, NotifyGrab, 150, false, false},
                    EnterCase{"after an ungrab", WM_FOCUS_POINTER, NotifyUngrab, 150, false, true},
                    EnterCase{"click policy", WM_FOCUS_CLICK, NotifyNormal, 150, false, false},
                    EnterCase{"during a drag", WM_FOCUS_POINTER, NotifyNormal, 150, true, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(WmHandlers, BlockerRelaysEnterToTheRoot) {
    // Nobody has the focus: the reset of the server focus shows as a new focus serial.
    screen->focus_serial = 0;
    XEvent event = event_on(EnterNotify, screen->blocker);
    event.xcrossing.serial = 5;
    wm_dispatch_event(&event);
    const unsigned long reset_at = screen->focus_serial;
    EXPECT_NE(reset_at, 0u);
    event = event_on(ButtonPress, screen->blocker);  // rings the bell, nothing else
    wm_dispatch_event(&event);
    EXPECT_EQ(screen->focus_serial, reset_at);
    EXPECT_TRUE(seen.empty());
}

TEST_F(WmHandlers, RootBindingsTakeTheirPressesFirst) {
    // Button 1 is bound on the root: its press goes no further; button 3 is
    // not, so its press reaches the bindings of the frame under the pointer.
    char path[] = "/tmp/qor-dispatch-rc-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char rc[] = "Buttons DefaultButtonBindings\n{\n<Btn1Down> root f.menu Nowhere\n}\n";
    ASSERT_EQ(write(fd, rc, sizeof rc - 1), static_cast<ssize_t>(sizeof rc - 1));
    close(fd);
    wm_resources.configFile = path;
    ll_init(wm_conn);
    unlink(path);
    Window frame_window = make_window(0, 0);
    enter(frame_window, MLHashTypeObject);
    XEvent event = event_on(ButtonPress, screen->root);
    event.xbutton.subwindow = frame_window;
    std::vector<unsigned> reached;  // a press the frame's bindings took drops a pending close
    for (unsigned int button : {Button1, Button3}) {
        screen->pending_close = &pending;
        event.xbutton.button = button;
        wm_dispatch_event(&event);
        if (!screen->pending_close) reached.push_back(button);
    }
    EXPECT_EQ(reached, std::vector<unsigned>{Button3});
}

TEST_F(WmHandlers, RootButtonOnAFrameGoesToItsBindings) {
    Window frame_window = make_window(0, 0), plain = make_window(0, 0);
    enter(frame_window, MLHashTypeObject);
    XEvent event = event_on(ButtonPress, screen->root);
    std::vector<Window> reached;  // a press the frame's bindings took drops a pending close
    for (Window subwindow : std::initializer_list<Window>{None, plain, frame_window}) {
        screen->pending_close = &pending;
        event.xbutton.subwindow = subwindow;
        wm_dispatch_event(&event);
        if (!screen->pending_close) reached.push_back(subwindow);
    }
    EXPECT_EQ(reached, std::vector<Window>{frame_window});
}

// ---- hot keys --------------------------------------------------------------------

std::vector<Window> root_children(Display* display) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    std::vector<Window> list(children, children + count);
    if (children) XFree(children);
    return list;
}

KeyCode keycode_of(Display* display, KeySym keysym) { return XKeysymToKeycode(display, keysym); }

// What a hot key does to the focused frame: typed in a client it comes
// through the root, which hands on what it does not take itself; typed
// while the frame's own window has the focus it reaches the frame's key
// handling straight. Through the root the quit and restart keys want their
// modifiers exactly; at the frame the state need only hold them.
enum class FrameKey { Nothing, Quits, Restarts, Lowers };
enum class KeyPath { Root, Frame };

struct HotKeyCase {
    const char* what;
    KeySym keysym;
    unsigned state;  // Mod1 is the modifier
    long hot_keys;
    FrameKey effect;
    KeyPath path = KeyPath::Root;
};

// Cases are named by what they type.
void PrintTo(const HotKeyCase& c, std::ostream* out) { *out << c.what; }

// Exit statuses of the process that took the key.
constexpr int kCarriedOn = 10, kRestarted = 1, kLowered = 2;

int exit_status(FrameKey effect) {
    switch (effect) {
    case FrameKey::Quits: return 0;
    case FrameKey::Restarts: return kCarriedOn + kRestarted;
    case FrameKey::Lowers: return kCarriedOn + kLowered;
    case FrameKey::Nothing: break;
    }
    return kCarriedOn;
}

class HotKeyFallThrough : public WmHandlers, public testing::WithParamInterface<HotKeyCase> {};

TEST_P(HotKeyFallThrough, ReachesTheFocusedFrame) {
    wm_resources.hotKeys = GetParam().hot_keys;
    auto* frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
    frame->class_rec = wmFrameClassPtr;
    frame->connection = wm_conn;
    frame->state = WM_STATE_NORMAL;
    frame->window = make_window(0, 0);
    Window neighbour = make_window(0, 0);
    XMapWindow(display, frame->window);
    XMapWindow(display, neighbour);
    XRaiseWindow(display, frame->window);
    // Clean-up, which quitting and restarting run first, takes this away.
    XIconSize size{1, 1, 64, 64, 1, 1};
    XSetIconSizes(display, screen->root, &size, 1);
    XSync(display, False);
    screen->focus_owner = frame;
    Window client = make_window(0, 0);
    const bool to_frame = GetParam().path == KeyPath::Frame;
    XEvent event = event_on(KeyPress, to_frame ? frame->window : screen->root);
    event.xkey.keycode = keycode_of(display, GetParam().keysym);
    event.xkey.state = GetParam().state;
    event.xkey.subwindow = to_frame ? None : client;
    ASSERT_NE(event.xkey.keycode, 0u);
    auto deliver = [&] {
        if (to_frame)
            wm_window_handle_key(frame, &event);
        else
            wm_dispatch_event(&event);
    };
    // Run again in a fresh process, which the key may end: quitting exits
    // with status 0 (and speaks on its own connection), so a key that must
    // not quit is seen to carry on; the status it then ends with tells what
    // the key did.
    auto outcome = [&] {
        deliver();
        XSync(display, False);
        XIconSize* sizes = nullptr;
        int count = 0;
        const bool cleaned_up = !XGetIconSizes(display, screen->root, &sizes, &count);
        if (sizes) XFree(sizes);
        auto list = root_children(display);
        const bool lowered =
            std::find(list.begin(), list.end(), frame->window) < std::find(list.begin(), list.end(), neighbour);
        return kCarriedOn + (cleaned_up ? kRestarted : 0) + (lowered ? kLowered : 0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(outcome()), testing::ExitedWithCode(exit_status(GetParam().effect)), "") << GetParam().what;
    screen->focus_owner = nullptr;
    std::free(frame);
}

constexpr unsigned kQuitState = Mod1Mask | ShiftMask | ControlMask;
constexpr unsigned kRestartState = Mod1Mask | ControlMask;

INSTANTIATE_TEST_SUITE_P(
    Keys, HotKeyFallThrough,
    testing::Values(
        HotKeyCase{"quit keys with Lock as well", XK_KP_Subtract, kQuitState | LockMask, 1, FrameKey::Nothing},
        HotKeyCase{"quit keys without Shift", XK_KP_Subtract, Mod1Mask | ControlMask, 1, FrameKey::Nothing},
        HotKeyCase{"quit keys with hot keys off", XK_KP_Subtract, kQuitState, 0, FrameKey::Nothing},
        HotKeyCase{"restart keys with hot keys off", XK_KP_Enter, kRestartState, 0, FrameKey::Nothing},
        HotKeyCase{"restart keys with Shift as well", XK_KP_Enter, kRestartState | ShiftMask, 1, FrameKey::Nothing},
        HotKeyCase{"F3 over a frame", XK_F3, 0, 1, FrameKey::Lowers},
        HotKeyCase{"quit keys at the frame", XK_KP_Subtract, kQuitState, 1, FrameKey::Quits, KeyPath::Frame},
        HotKeyCase{"quit keys at the frame with Lock as well", XK_KP_Subtract, kQuitState | LockMask, 1,
                   FrameKey::Quits, KeyPath::Frame},
        HotKeyCase{"quit keys at the frame with NumLock as well", XK_KP_Subtract, kQuitState | Mod2Mask, 1,
                   FrameKey::Quits, KeyPath::Frame},
        HotKeyCase{"quit keys at the frame without Shift", XK_KP_Subtract, Mod1Mask | ControlMask, 1, FrameKey::Nothing,
                   KeyPath::Frame},
        HotKeyCase{"quit keys at the frame with hot keys off", XK_KP_Subtract, kQuitState, 0, FrameKey::Nothing,
                   KeyPath::Frame},
        HotKeyCase{"restart keys at the frame", XK_KP_Enter, kRestartState, 1, FrameKey::Restarts, KeyPath::Frame},
        HotKeyCase{"restart keys at the frame with Shift as well", XK_KP_Enter, kRestartState | ShiftMask, 1,
                   FrameKey::Restarts, KeyPath::Frame},
        HotKeyCase{"restart keys at the frame with Lock as well", XK_KP_Enter, kRestartState | LockMask, 1,
                   FrameKey::Restarts, KeyPath::Frame},
        HotKeyCase{"restart keys at the frame without Control", XK_KP_Enter, Mod1Mask, 1, FrameKey::Nothing,
                   KeyPath::Frame}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(WmHandlers, HotKeyWithoutAFocusedFrameDoesNothing) {
    MLObject not_a_frame{};
    not_a_frame.class_rec = &recording_class;
    for (MLObject* owner : {static_cast<MLObject*>(nullptr), &not_a_frame}) {
        screen->focus_owner = owner;
        XEvent event = event_on(KeyPress, screen->root);
        event.xkey.keycode = keycode_of(display, XK_F3);
        event.xkey.subwindow = make_window(0, 0);
        wm_dispatch_event(&event);
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(WmHandlers, FunctionKeysOnTheBareRootCirculateItsChildren) {
    Window bottom = make_window(0, 0), top = make_window(10, 10);
    XMapWindow(display, bottom);
    XMapWindow(display, top);
    XSync(display, False);
    auto position = [&](Window window) {
        auto list = root_children(display);
        return std::find(list.begin(), list.end(), window) - list.begin();
    };
    ASSERT_LT(position(bottom), position(top));
    XEvent event = event_on(KeyPress, screen->root);
    event.xkey.keycode = keycode_of(display, XK_F3);  // the topmost child goes to the bottom
    wm_dispatch_event(&event);
    XSync(display, False);
    EXPECT_LT(position(top), position(bottom));
    event.xkey.keycode = keycode_of(display, XK_F2);  // the lowest comes to the top
    wm_dispatch_event(&event);
    XSync(display, False);
    EXPECT_LT(position(bottom), position(top));
}

// ---- the window manager's own window ---------------------------------------------

TEST_F(WmHandlers, OwnWindowOffersWhatItDoesNotTakeToTheGrabObject) {
    MLObject grab{};
    grab.class_rec = &recording_class;
    consume_result = 0;
    for (int type : {KeyPress, UnmapNotify, MapNotify, ReparentNotify, ConfigureNotify, GravityNotify, CirculateNotify,
                     PropertyNotify, ClientMessage, ButtonPress}) {
        XEvent event = event_on(type, screen->wm_window);
        if (type == ClientMessage) event.xclient.message_type = XA_NOTICE;
        wm_conn->grab_object = nullptr;
        wm_handle_wm_window_event(&event);  // straight to the handler: the router's own offer is not wanted here
        wm_conn->grab_object = &grab;
        wm_handle_wm_window_event(&event);
    }
    wm_conn->grab_object = nullptr;
    EXPECT_EQ(seen, (std::vector<Seen>{{&grab, ClientMessage, "class"}, {&grab, ButtonPress, "class"}}));
}

TEST_F(WmHandlers, ManualMoveFollowsThePointerAndEndsOnRelease) {
    // A frame at (5, 5) whose move runs: pressed at (20, 20), already past
    // the threshold at (60, 60).
    auto* frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
    frame->class_rec = wmFrameClassPtr;
    frame->connection = wm_conn;
    frame->state = WM_STATE_NORMAL;
    frame->functions = WM_FUNC_MOVE;
    frame->x = frame->y = 5;
    frame->width = 60;
    frame->height = 40;
    frame->cascade_slot = -1;
    frame->window = make_window(5, 5);
    frame->inner = make_window(0, 0, frame->window);
    XEvent press = event_on(ButtonPress, frame->window);
    press.xbutton.x_root = press.xbutton.y_root = 20;
    wm_move_begin(frame, &press, nullptr);
    // A motion is read where the pointer is, with no button held.
    auto pointer_to = [&](int x, int y) {
        XWarpPointer(display, None, screen->root, 0, 0, 0, 0, x, y);
        XSync(display, False);
    };
    pointer_to(60, 60);
    XEvent motion = event_on(MotionNotify, frame->window);
    motion.xmotion.x_root = motion.xmotion.y_root = 60;
    wm_move_adjust(frame, &motion);
    ASSERT_EQ(wm_dynamics.state, WM_DRAG_MOVING);
    wm_dynamics_active = 1;
    screen->moving_frame = frame;

    pointer_to(120, 100);
    XEvent event = event_on(MotionNotify, screen->wm_window);
    event.xmotion.x_root = 120;
    event.xmotion.y_root = 100;
    wm_dispatch_event(&event);
    EXPECT_EQ(wm_dynamics.outline_x, 105);  // the outline follows the pointer
    EXPECT_EQ(wm_dynamics.outline_y, 85);
    event = event_on(ButtonRelease, screen->wm_window);
    event.xbutton.x_root = 120;
    event.xbutton.y_root = 100;
    wm_dispatch_event(&event);
    EXPECT_EQ(wm_dynamics.object, nullptr);  // the move ended where the pointer let go
    EXPECT_EQ(frame->x, 105);
    EXPECT_EQ(frame->y, 85);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, frame->window, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);  // the frame window is shown again
    wm_dynamics_active = 0;
    screen->moving_frame = frame;
    event.xbutton.x_root = 200;
    wm_dispatch_event(&event);  // no move in progress: nothing ends
    EXPECT_EQ(frame->x, 105);
    screen->moving_frame = nullptr;
    std::free(frame);
}

// ---- windows not managed ------------------------------------------------------------

bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

TEST_F(WmHandlers, MapRequestThatCannotBeFramedIsMappedUngrabbed) {
    wm_frame_create_test_seam([](Window, XWMHints*, XWindowAttributes*, int) -> WmFrame* { return nullptr; });
    Window window = make_window(0, 0);
    XEvent event = event_on(MapRequest, window);
    wm_dispatch_event(&event);
    XSync(display, False);
    EXPECT_TRUE(viewable(display, window));
    EXPECT_EQ(wm_server_grab_count, 0);  // the grab it took is released
}

TEST_F(WmHandlers, MapRequestThatCannotBeFramedIsMappedAndReported) {
    wm_frame_create_test_seam([](Window, XWMHints*, XWindowAttributes*, int) -> WmFrame* { return nullptr; });
    Window window = make_window(0, 0);
    XEvent event = event_on(MapRequest, window);
    testing::internal::CaptureStderr();
    wm_dispatch_event(&event);
    XSync(display, False);
    char line[80];
    std::snprintf(line, sizeof line, "wm:  no memory for framing window 0x%lx\n", window);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    EXPECT_TRUE(viewable(display, window));
}

TEST_F(WmHandlers, MapRequestOfAVanishedWindowIsDropped) {
    wm_frame_create_test_seam([](Window, XWMHints*, XWindowAttributes*, int) -> WmFrame* { return nullptr; });
    Window window = make_window(0, 0);
    XDestroyWindow(display, window);
    XSync(display, False);
    XEvent event = event_on(MapRequest, window);
    testing::internal::CaptureStderr();
    wm_dispatch_event(&event);
    XSync(display, False);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(WmHandlers, FramedMapRequestKeepsAnOuterGrab) {
    static int grabs_seen;
    wm_frame_create_test_seam([](Window, XWMHints*, XWindowAttributes*, int internal) -> WmFrame* {
        grabs_seen = wm_server_grab_count;
        return internal == 0 ? reinterpret_cast<WmFrame*>(&grabs_seen) : nullptr;
    });
    XEvent event = event_on(MapRequest, make_window(0, 0));
    wm_dispatch_event(&event);
    EXPECT_EQ(grabs_seen, 1);            // framed under a grab
    EXPECT_EQ(wm_server_grab_count, 0);  // and released after
    wm_grab_server();
    wm_dispatch_event(&event);
    EXPECT_EQ(wm_server_grab_count, 1);  // an outer grab is left alone
    wm_ungrab_server();
}

TEST_F(WmHandlers, ConfigureRequestAgainstAManagedClientStacksAgainstItsFrame) {
    Window frame_window = make_window(0, 0), other = make_window(20, 20);
    Window client = make_window(0, 0, frame_window);
    MLObject* frame = enter(client, WmHashTypeFrame);
    frame->window = frame_window;
    XMapWindow(display, frame_window);
    XMapWindow(display, other);
    XSync(display, False);
    auto list = root_children(display);
    ASSERT_LT(std::find(list.begin(), list.end(), frame_window), std::find(list.begin(), list.end(), other));

    XEvent event = event_on(ConfigureRequest, other);
    event.xconfigurerequest.parent = screen->root;
    event.xconfigurerequest.above = client;
    event.xconfigurerequest.detail = Below;
    event.xconfigurerequest.value_mask = CWSibling | CWStackMode;
    wm_dispatch_event(&event);
    XSync(display, False);
    list = root_children(display);
    EXPECT_LT(std::find(list.begin(), list.end(), other), std::find(list.begin(), list.end(), frame_window));
}

}  // namespace
