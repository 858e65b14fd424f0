// The router: server time, the grab object first, then the window table's
// entry (by tag) or the window manager's own windows decide.
#include <X11/Xatom.h>

#include "tests/wm/wm_in_process.h"
#include "wm/icon/icon.h"

namespace {

using namespace wm_in_process;
using WmDispatch = WmInProcess;

struct TimedEvent {
    int type;
    bool carries_time;
};

class DispatchTime : public WmInProcess, public testing::WithParamInterface<TimedEvent> {};

TEST_P(DispatchTime, NotesTheServerTimeOfEventsThatCarryOne) {
    Window window = make_window(0, 0);
    XEvent event = event_on(GetParam().type, window);
    switch (GetParam().type) {
    case KeyPress:
    case KeyRelease: event.xkey.time = 4242; break;
    case ButtonPress:
    case ButtonRelease: event.xbutton.time = 4242; break;
    case MotionNotify: event.xmotion.time = 4242; break;
    case EnterNotify:
    case LeaveNotify: event.xcrossing.time = 4242; break;
    case PropertyNotify: event.xproperty.time = 4242; break;
    case SelectionClear: event.xselectionclear.time = 4242; break;
    case SelectionRequest:
        event.xselectionrequest.time = 4242;
        event.xselectionrequest.requestor = window;
        break;
    case SelectionNotify: event.xselection.time = 4242; break;
    default: break;
    }
    wm_last_time = 17;
    wm_dispatch_event(&event);
    EXPECT_EQ(wm_last_time, GetParam().carries_time ? 4242u : 17u);
}

INSTANTIATE_TEST_SUITE_P(Events, DispatchTime,
                         testing::Values(TimedEvent{KeyPress, true}, TimedEvent{KeyRelease, true},
                                         TimedEvent{ButtonPress, true}, TimedEvent{ButtonRelease, true},
                                         TimedEvent{MotionNotify, true}, TimedEvent{EnterNotify, true},
                                         TimedEvent{LeaveNotify, true}, TimedEvent{PropertyNotify, true},
                                         TimedEvent{SelectionClear, true}, TimedEvent{SelectionRequest, true},
                                         TimedEvent{SelectionNotify, true}, TimedEvent{Expose, false},
                                         TimedEvent{ClientMessage, false}, TimedEvent{ConfigureNotify, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(WmDispatch, GrabObjectSeesEveryEventFirst) {
    Window window = make_window(0, 0);
    MLObject* target = enter(window, MLHashTypeObject);
    MLObject grab{};
    grab.class_rec = &recording_class;
    wm_conn->grab_object = &grab;

    consume_result = 1;  // consumed: the window's own record never sees it
    XEvent event = event_on(ButtonPress, window);
    wm_dispatch_event(&event);
    EXPECT_EQ(seen, (std::vector<Seen>{{&grab, ButtonPress, "class"}}));

    seen.clear();
    consume_result = 0;  // passed on: the record gets it after the grab object
    wm_dispatch_event(&event);
    EXPECT_EQ(seen, (std::vector<Seen>{{&grab, ButtonPress, "class"}, {target, ButtonPress, "class"}}));
    wm_conn->grab_object = nullptr;
}

TEST_F(WmDispatch, MappingNotifyNeverReachesObjects) {
    MLObject grab{};
    grab.class_rec = &recording_class;
    wm_conn->grab_object = &grab;
    XEvent event{};
    event.type = MappingNotify;
    event.xmapping.display = display;
    event.xmapping.request = MappingKeyboard;
    event.xmapping.first_keycode = static_cast<int>(wm_conn->min_keycode);
    event.xmapping.count = 1;
    wm_dispatch_event(&event);
    EXPECT_TRUE(seen.empty());
    EXPECT_NE(wm_conn->keysyms, nullptr);
    wm_conn->grab_object = nullptr;
}

TEST_F(WmDispatch, ExposeMarksTheObjectExposedBeforeItsHandlerRuns) {
    Window window = make_window(0, 0);
    MLObject* object = enter(window, MLHashTypeObject);
    XEvent event = event_on(Expose, window);
    wm_dispatch_event(&event);
    EXPECT_TRUE(object->flags & MLObjectExposed);
    EXPECT_EQ(seen, (std::vector<Seen>{{object, Expose, "class"}}));
}

// Each tag reaches its module: a frame's client its frame's class, a
// client's icon window the icon module (whose window it is given back when
// it goes), a resize handle the resize module (whose press, as any window
// operation, drops a pending close); an entry of another kind is dropped.
TEST_F(WmDispatch, TagsChooseTheRoute) {
    Window client = make_window(0, 0), icon_window = make_window(0, 0), handle = make_window(0, 0),
           other = make_window(0, 0);
    MLObject* frame = enter(client, WmHashTypeFrame);

    auto* owner = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
    owner->class_rec = wmFrameClassPtr;
    owner->wm_hints = XAllocWMHints();
    owner->wm_hints->flags = IconWindowHint;
    owner->wm_hints->icon_window = icon_window;
    WmIconObject icon{};
    icon.class_rec = wmIconClassPtr;
    icon.parent = owner;
    icon.window = make_window(0, 0);
    owner->icon = &icon;
    MLAddHashTable(&wm_conn->window_table, icon_window, &icon, WmHashTypeIcon);
    entered.push_back(icon_window);

    auto* resized = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
    resized->class_rec = wmFrameClassPtr;
    resized->window = make_window(0, 0);
    MLAddHashTable(&wm_conn->window_table, handle, resized, WmHashTypeResizeHandle);
    entered.push_back(handle);
    enter(other, WmHashTypeCmapWin);  // not a tag the router knows: dropped

    WmFrame pending{};
    screen->pending_close = &pending;
    struct Sent {
        Window window;
        int type;
    };
    for (Sent sent : {Sent{client, ButtonPress}, Sent{icon_window, DestroyNotify}, Sent{handle, ButtonPress},
                      Sent{other, ButtonPress}}) {
        XEvent event = event_on(sent.type, sent.window);
        if (sent.type == ButtonPress) event.xbutton.button = Button2;
        wm_dispatch_event(&event);
    }
    EXPECT_EQ(seen, (std::vector<Seen>{{frame, ButtonPress, "class"}}));
    EXPECT_FALSE(owner->wm_hints->flags & IconWindowHint);  // the icon window was given back
    EXPECT_EQ(MLLookupHashTable(wm_conn->window_table, icon_window, nullptr), nullptr);
    EXPECT_EQ(screen->pending_close, nullptr);  // the resize handle's press
    XFree(owner->wm_hints);
    std::free(owner);
    std::free(resized);
}

TEST_F(WmDispatch, ColormapNotifyOnlyForListedWindows) {
    Window client = make_window(0, 0);
    MLObject* frame = enter(client, WmHashTypeFrame);
    XEvent event = event_on(ColormapNotify, client);
    event.xcolormap.c_new = True;
    event.xcolormap.colormap = 0x77;
    wm_dispatch_event(&event);  // a managed client's own window, not listed: dropped
    EXPECT_TRUE(seen.empty());

    // Listed: the colormap module takes it (the window's new colormap is
    // noted), the frame does not see it.
    CmapWin* record = list_colormap_window(client, 0x55);
    wm_dispatch_event(&event);
    EXPECT_EQ(record->colormap, 0x77u);
    EXPECT_TRUE(seen.empty()) << static_cast<void*>(frame);
}

TEST_F(WmDispatch, DestroyOfListedColormapWindowStillReachesItsFrame) {
    Window client = make_window(0, 0);
    MLObject* frame = enter(client, WmHashTypeFrame);
    CmapWin* record = list_colormap_window(client);
    ++record->reference_count;  // a destroyed window's record goes however often it was registered
    XEvent event = event_on(DestroyNotify, client);
    wm_dispatch_event(&event);
    EXPECT_EQ(MLLookupHashTable(wm_cmw_table, client, nullptr), nullptr);
    EXPECT_EQ(seen, (std::vector<Seen>{{frame, DestroyNotify, "class"}}));
}

TEST_F(WmDispatch, IconPopupGoesToTheIconShown) {
    MLObject icon{};
    icon.class_rec = &recording_class;
    XEvent event = event_on(ButtonPress, screen->icon_popup);
    wm_dispatch_event(&event);  // no icon shown: an unmanaged window's button press, ignored
    EXPECT_TRUE(seen.empty());
    screen->icon_popup_icon = &icon;
    wm_dispatch_event(&event);
    EXPECT_EQ(seen, (std::vector<Seen>{{&icon, ButtonPress, "class"}}));
}

// ---- traces -----------------------------------------------------------------

std::string hex(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", reinterpret_cast<unsigned long>(pointer));
    return text;
}

std::string hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::string dispatch_capturing_stdout(XEvent* event) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    wm_dispatch_event(event);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST_F(WmDispatch, VerboseTracesNameTheRecord) {
    Window a = make_window(0, 0), b = make_window(0, 0), c = make_window(0, 0), d = make_window(0, 0);
    MLObject* object = enter(a, MLHashTypeObject);
    // Two frames titled "xterm", one listed by its client window and one by
    // its own, and an unnamed icon of an iconic frame.
    auto frame_record = [&](Window window) {
        auto* made = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
        made->class_rec = wmFrameClassPtr;
        made->connection = wm_conn;
        made->window = made->client = window;
        made->title = "xterm";
        made->state = WM_STATE_ICONIC;
        XStoreName(display, window, "xterm");
        return made;
    };
    WmFrame* client = frame_record(b);
    MLAddHashTable(&wm_conn->window_table, b, client, WmHashTypeFrame);
    WmFrame* frame = frame_record(c);
    MLAddHashTable(&wm_conn->window_table, c, frame, MLHashTypeObject);
    WmIconObject icon{};
    icon.class_rec = wmIconClassPtr;
    icon.parent = frame;
    icon.window = d;
    icon.icon_flags = WM_ICON_PRESSED;
    MLAddHashTable(&wm_conn->window_table, d, &icon, MLHashTypeObject);
    entered.insert(entered.end(), {b, c, d});

    XEvent event = event_on(ButtonPress, a);
    EXPECT_EQ(dispatch_capturing_stdout(&event), "");  // quiet without -v

    wm_verbose = 1;
    struct Case {
        Window window;
        int type;  // one its handler acts on
        std::string trace;
    } cases[] = {
        {a, ButtonPress, "    >>> object " + hex(object) + ", win " + hex(a) + "\n"},
        {b, PropertyNotify, "    >>> client " + hex(client) + " (xterm), win " + hex(b) + "\n"},
        {c, PropertyNotify, "    >>> frame " + hex(frame) + " (xterm), win " + hex(c) + "\n"},
        {d, ButtonPress, "    >>> icon " + hex(&icon) + " (), win " + hex(d) + "\n"},
    };
    for (auto& one : cases) {
        event = event_on(one.type, one.window);
        if (one.type == PropertyNotify) event.xproperty.atom = XA_WM_NAME;
        if (one.type == ButtonPress) event.xbutton.button = Button2;
        EXPECT_EQ(dispatch_capturing_stdout(&event), one.trace);
    }
    // Every one still reached its handler: the object's class, the frames'
    // name readers, the icon's press.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_STREQ(client->wm_name, "xterm");
    EXPECT_STREQ(frame->wm_name, "xterm");
    EXPECT_FALSE(icon.icon_flags & WM_ICON_PRESSED);
    for (WmFrame* made : {client, frame}) {
        if (made->wm_name) XFree(made->wm_name);
        std::free(made);
    }
}

}  // namespace
