// The default dispatcher and the window an event is about.
#include <gtest/gtest.h>

#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/display/xerror_print.h"
#include "toolkit/events/events_private.h"

namespace {

// Every call of record_event appends the object it was given and the event's type, in call order.
// A plain function pointer has no context, so the log is global and SetUp clears it for each test.
std::vector<std::pair<MLObject*, int>> handled;
// record_event returns this value, and that is what the dispatcher passes on. SetUp puts it back
// to 1 so each test starts with handlers that consume. A test sets 0 to see what happens to an
// event that is not consumed.
int handler_result = 1;

int record_event(MLObject* object, XEvent* event) {
    handled.emplace_back(object, event->type);
    return handler_result;
}

int selection_calls = 0;
// Counts its calls and always returns 1, so every event passed to it counts as consumed.
int take_selection(MLConnection*, XEvent*) {
    ++selection_calls;
    return 1;
}

// Builds one object with a real but unmapped window and registers that window in the connection's
// window table. _MLDispatchEvent finds the object from the event's window; all of the object's
// events go to record_event through cls.
class Dispatch : public ToolkitServer<24> {
protected:
    void SetUp() override {
        conn = connect();
        ASSERT_NE(conn, nullptr);
        // The globals are reset before the object is built, so nothing left by an earlier test
        // shows up in handled.
        handled.clear();
        handler_result = 1;
        cls.event_handler = record_event;
        object.class_rec = &cls;
        object.connection = conn.get();
        object.window = XCreateSimpleWindow(conn->display, DefaultRootWindow(conn->display), 0, 0, 10, 10, 0, 0, 0);
        // This links the window ID to &object. An ID that is not in the table reaches no handler,
        // as UnknownWindowIsNotConsumed shows.
        MLAddHashTable(&conn->window_table, object.window, &object, WmHashTypeFrame);
    }
    // Returns a zeroed event with only the type, the display and the first window set; every other
    // field stays 0.
    XEvent event_on(int type, Window window) {
        XEvent e{};
        e.type = type;
        e.xany.display = conn->display;
        e.xany.window = window;
        return e;
    }
    ConnectionPtr conn;
    MLClassRec cls{};
    MLObject object{};
};

TEST_F(Dispatch, ExposeMarksTheObjectExposedAndReachesItsHandler) {
    XEvent e = event_on(Expose, object.window);
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &e), 1);
    EXPECT_TRUE(object.flags & MLObjectExposed);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].first, &object);
    // With the handler answering 0, the KeyPress still reaches it (two calls logged), but dispatch
    // returns 0. The result is the handler's answer, not a flag that a handler was found.
    handler_result = 0;
    XEvent key = event_on(KeyPress, object.window);
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &key), 0);
    EXPECT_EQ(handled.size(), 2u);
}

TEST_F(Dispatch, UnknownWindowIsNotConsumed) {
    // object.window + 1 was never registered, so nothing is called and the event is left
    // unconsumed.
    XEvent e = event_on(ButtonPress, object.window + 1);
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &e), 0);
    EXPECT_TRUE(handled.empty());
}

TEST_F(Dispatch, GrabObjectSeesEveryEventFirst) {
    MLObject grab{};
    grab.class_rec = &cls;
    // The grab object has no window and is not in the table; it is reached only through
    // conn->grab_object.
    conn->grab_object = &grab;
    XEvent e = event_on(ButtonPress, object.window);
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &e), 1);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].first, &grab);
    handler_result = 0;  // not consumed by the grab: the window's object gets it
    handled.clear();
    // The grab now returns 0, so the same event goes on to the window's object: handled[0] is the
    // grab and handled[1] is the object.
    _MLDispatchEvent(conn.get(), &e);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[1].first, &object);
    // grab is a local of this test, so the pointer is cleared before grab goes out of scope.
    conn->grab_object = nullptr;
}

TEST_F(Dispatch, SelectionEventsGoToTheSelectionHook) {
    selection_calls = 0;
    conn->selection_hook = take_selection;
    for (int type : {SelectionClear, SelectionRequest, SelectionNotify}) {
        XEvent e = event_on(type, object.window);
        // A SelectionRequest carries the owner first and the requestor after it. Setting the
        // requestor as well makes both of its windows the object's.
        e.xselectionrequest.requestor = object.window;
        EXPECT_EQ(_MLDispatchEvent(conn.get(), &e), 1);
    }
    EXPECT_EQ(selection_calls, 3);
    // The object's handler never runs; the hook's 1 is the dispatcher's result for each of the
    // three types.
    EXPECT_TRUE(handled.empty());
}

// Maps a spare keycode to F15 from another client; MappingNotify is
// consumed and the toolkit reloads its keysym table from the server.
TEST_F(Dispatch, MappingNotifyIsConsumedAndReloadsTheKeyboardMap) {
    // The keysym and modifier tables are loaded before the change, so the F15 check at the end can
    // only pass if dispatch fetched them again.
    MLRefreshKeyboardMapping(conn.get(), nullptr);
    ASSERT_NE(conn->keysyms, nullptr);
    ASSERT_NE(conn->modifier_map, nullptr);
    // The highest keycode serves as the spare one.
    int keycode = conn->max_keycode;
    qortest::DisplayPtr peer = server->open();
    KeySym f15 = XK_F15;
    // Gives one keycode (count 1) a single keysym per keycode. The change comes from a second
    // client, not through the toolkit's own connection.
    XChangeKeyboardMapping(peer.get(), keycode, 1, &f15, 1);
    // The server must have applied the change before the toolkit asks for the map again.
    XSync(peer.get(), False);
    // The notice as the server words it (Xlib with XKB may fold the real
    // one into its own handling).
    XEvent e{};
    e.xmapping.type = MappingNotify;
    e.xmapping.display = conn->display;
    e.xmapping.request = MappingKeyboard;
    e.xmapping.first_keycode = keycode;
    e.xmapping.count = 1;
    // The event names no window, yet it is consumed (1) and reaches no object.
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &e), 1);
    EXPECT_TRUE(handled.empty());
    XKeyEvent key{};
    key.keycode = static_cast<unsigned>(keycode);
    EXPECT_EQ(MLEventToKeysym(conn.get(), &key), static_cast<KeySym>(XK_F15));
}

// MLWindowOfEvent returns the window an event is about. For most types that is the first window,
// w. For the structure events it is the second one. For MappingNotify and an unknown type it is 0.
TEST_F(Dispatch, WindowOfEvent) {
    const Window w = 0x1234, second = 0x5678;
    struct Case {
        int type;
        Window expected;
    } cases[] = {
        {KeyPress, w},
        {MotionNotify, w},
        {EnterNotify, w},
        {FocusOut, w},
        {KeymapNotify, w},
        {Expose, w},
        {GraphicsExpose, w},
        {NoExpose, w},
        {VisibilityNotify, w},
        {ResizeRequest, w},
        {PropertyNotify, w},
        {SelectionClear, w},
        {SelectionNotify, w},
        {ColormapNotify, w},
        {ClientMessage, w},
        {CreateNotify, second},
        {DestroyNotify, second},
        {UnmapNotify, second},
        {MapNotify, second},
        {MapRequest, second},
        {ReparentNotify, second},
        {ConfigureNotify, second},
        {ConfigureRequest, second},
        {GravityNotify, second},
        {CirculateNotify, second},
        {CirculateRequest, second},
        {SelectionRequest, second},
        {MappingNotify, 0},
        {LASTEvent + 20, 0},
    };
    for (const Case& c : cases) {
        XEvent e{};
        e.type = c.type;
        // Every event has its first window right after the display; the
        // structure events carry the window they are about next to it.
        e.xany.window = w;
        // In every structure event the window it is about sits in this same place of the union, so
        // one store sets it for all of them, for example xconfigure.window after xconfigure.event.
        e.xcreatewindow.window = second;
        // For CreateNotify the first window is the parent, which shares the place of xany.window.
        if (c.type == CreateNotify) e.xcreatewindow.parent = w;
        EXPECT_EQ(MLWindowOfEvent(conn.get(), &e), c.expected) << "type " << c.type;
    }
}

// MLQueryShapeExtension stores the event and error bases in the connection. shape_event_type is
// expected to be event_base + 1.
TEST_F(Dispatch, ShapeNotifyCarriesItsWindowOnceTheExtensionIsKnown) {
    int event_base = -1, error_base = -1;
    ASSERT_TRUE(MLQueryShapeExtension(conn.get(), &event_base, &error_base));
    EXPECT_EQ(conn->shape_event_base, event_base);
    EXPECT_EQ(conn->shape_event_type, event_base + 1);
    EXPECT_EQ(conn->shape_error_base, error_base);
    XEvent e{};
    // ShapeNotify is 0 in the shape extension, so this event's type is event_base itself.
    e.type = event_base + ShapeNotify;
    e.xany.window = 0x42;
    EXPECT_EQ(MLWindowOfEvent(conn.get(), &e), 0x42u);
}

}  // namespace

namespace {

class QueuedEvents : public ToolkitServer<24> {};

// Sends the event with propagate False. It goes to the clients that select the matching mask on
// the window: ExposureMask for Expose, StructureNotifyMask for anything else.
XEvent sent_event(Display* display, int type, Window window) {
    XEvent event{};
    event.type = type;
    event.xany.window = window;
    if (type == ConfigureNotify) event.xconfigure.event = window;
    XSendEvent(display, window, False, type == Expose ? ExposureMask : StructureNotifyMask, &event);
    return event;
}

// MLTakeQueuedEvents drops the events already queued that match both the window and the type, and
// returns how many it dropped. It neither flushes requests nor reads from the connection.
TEST_F(QueuedEvents, TakesOnlyThatWindowsEventsOfThatTypeWithoutFlushingOrReading) {
    auto display = qortest::open_display(server->display_name());
    auto other = qortest::open_display(server->display_name());
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    const Window first = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
    const Window second = XCreateSimpleWindow(d, root, 20, 0, 10, 10, 0, 0, 0);
    const Window later = XCreateSimpleWindow(d, root, 40, 0, 10, 10, 0, 0, 0);
    // later selects no input, so no event is ever queued for it.
    for (Window w : {first, second}) XSelectInput(d, w, ExposureMask | StructureNotifyMask);
    sent_event(d, Expose, first);
    sent_event(d, ConfigureNotify, first);
    sent_event(d, Expose, second);
    sent_event(d, Expose, first);
    // XSync flushes and waits for the reply, so all four sent events are read into the queue
    // before any counting.
    XSync(d, False);  // all four are read and queued now
    ASSERT_EQ(XEventsQueued(d, QueuedAlready), 4);

    // A request left in the output buffer: it reaches the server only
    // when something flushes.
    XMapWindow(d, later);
    // Both Expose events of first are removed, although the ConfigureNotify sits between them.
    EXPECT_EQ(MLTakeQueuedEvents(d, first, Expose), 2);
    // They are gone, so a second call finds none.
    EXPECT_EQ(MLTakeQueuedEvents(d, first, Expose), 0);
    EXPECT_EQ(MLTakeQueuedEvents(d, later, Expose), 0);
    // The map request is checked through a second connection. later is still unmapped, so none of
    // the three calls flushed d's output buffer.
    XSync(other.get(), False);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(other.get(), later, &attributes));
    EXPECT_EQ(attributes.map_state, IsUnmapped);

    // The others stay, in their order.
    ASSERT_EQ(XEventsQueued(d, QueuedAlready), 2);
    XEvent event;
    XNextEvent(d, &event);
    EXPECT_EQ(event.type, ConfigureNotify);
    EXPECT_EQ(event.xany.window, first);
    XNextEvent(d, &event);
    EXPECT_EQ(event.type, Expose);
    EXPECT_EQ(event.xany.window, second);
    // On an empty queue the call returns 0.
    EXPECT_EQ(MLTakeQueuedEvents(d, first, Expose), 0);  // an empty queue
}

}  // namespace
