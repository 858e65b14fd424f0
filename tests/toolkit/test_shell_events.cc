// A shell's own events on a real server: the events it selects, raise and
// lower on a click, the mapped state, moves and resizes the server reports
// (with the relayout of its children), keys for the key-focus object, the
// event filter and WM_DELETE_WINDOW.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/toolkit/shell_fixture.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object_private.h"

namespace {

using namespace shelltest;

class ShellEvents : public ShellServer {
protected:
    // The root's children, bottom to top, as the server stacks them.
    std::vector<Window> stacking() {
        // The sync makes the server carry out earlier raise and lower requests before the tree is
        // read.
        XSync(display(), False);
        std::vector<Window> order;
        for (const auto& node : probe->tree(1)) order.push_back(node.id);
        return order;
    }
    // Builds a synthetic press with only the type, display, window and button set; tests pass it
    // straight to MLShellEventHandler instead of routing it through the server.
    static XEvent button(const MLShell* shell, unsigned int number) {
        XEvent event{};
        event.xbutton.type = ButtonPress;
        event.xbutton.display = shell->connection->display;
        event.xbutton.window = shell->window;
        event.xbutton.button = number;
        return event;
    }
    // A window of 0 means the shell's own window; passing another window checks that the handler
    // leaves that event alone.
    static XEvent key(const MLShell* shell, int type, Window window = 0) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = shell->connection->display;
        event.xkey.window = window ? window : shell->window;
        return event;
    }
    // Takes the next client message for the shell off the queue, undispatched.
    bool next_client_message(const MLShell* shell, XEvent* event) {
        // Polls for up to five seconds. Each try syncs first so that an event sent by the peer has
        // arrived, then takes only a client message for the shell's window off the queue, leaving
        // other events queued.
        return qortest::wait_until(
            [&] {
                XSync(display(), False);
                return XCheckTypedWindowEvent(display(), shell->window, ClientMessage, event) != 0;
            },
            5s);
    }
    // Sends a client message to the shell from another client.
    void send_message(const MLShell* shell, const char* type, const char* word) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = shell->window;
        // Atoms are shared by every client of a server, so atoms interned on the peer match those
        // the shell's connection compares against.
        event.xclient.message_type = XInternAtom(peer.get(), type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(peer.get(), word, False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask, XSendEvent delivers the event to the client that created the
        // window, which is the shell's connection.
        XSendEvent(peer.get(), shell->window, False, NoEventMask, &event);
        // The sync makes sure the event has left the peer before the caller starts waiting for it.
        XSync(peer.get(), False);
    }
};

// What callbacks and filters saw.
struct Seen {
    // The fields start at -1 or null so a test can tell a value never recorded from a recorded 0;
    // tests reset the record with `seen = {}`.
    int calls = 0;
    MLObject* object = nullptr;
    int event_type = -1;
    intptr_t reason = -1;
};
Seen seen;

// A destroy callback can be called without an event; the type is then recorded as 0.
MLObject* recording_callback(MLObject* object, XEvent* event, intptr_t reason) {
    seen.calls++;
    seen.object = object;
    seen.event_type = event ? event->type : 0;
    seen.reason = reason;
    return object;
}

// Returning 1 makes the shell's handler report the event as handled and skip its own handling,
// such as the raise on a click.
int consuming_filter(MLObject* object, XEvent* event) {
    seen.calls++;
    seen.object = object;
    seen.event_type = event->type;
    return 1;
}

// Records the same as the consuming filter but returns 0, so the shell goes on to handle the event
// itself.
int passing_filter(MLObject* object, XEvent* event) {
    consuming_filter(object, event);
    return 0;
}

MLObject* destroying_callback(MLObject* object, XEvent*, intptr_t) {
    seen.calls++;
    _MLDestroyObject(object, 1);
    return nullptr;
}

// In a child process: a shell of its own connection with the default
// delete-window callback, sent WM_DELETE_WINDOW, handling events until the
// callback ends the process.
void shell_until_deleted(const std::string& display_name) {
    // A failed connection exits with status 2, which the death test, expecting 0, reports as a
    // failure.
    MLConnection* own = MLCreateConnection(display_name.c_str(), nullptr, "objtest", "QORtest", nullptr);
    if (!own) std::exit(2);
    MLArg args[] = {{MLArgWidth, 10}, {MLArgHeight, 10}};
    MLObject* shell = MLCreateShell(own, nullptr, args, 2);
    _MLManageObject(shell, 1);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = shell->window;
    event.xclient.message_type = XInternAtom(own->display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The protocol word is the connection's own WM_DELETE_WINDOW atom, as the window manager would
    // send it.
    event.xclient.data.l[0] = static_cast<long>(own->wm_delete_window);
    XSendEvent(own->display, shell->window, False, NoEventMask, &event);
    // The loop has no exit of its own; the process can only end from inside a dispatched handler.
    for (;;) {
        XNextEvent(own->display, &event);
        _MLDispatchEvent(own, &event);
    }
}

int destroying_filter(MLObject* object, XEvent*) {
    seen.calls++;
    _MLDestroyObject(object, 1);
    return 0;
}

// Raise on click adds ButtonPressMask to the base selection, and an extra mask is ORed on top of
// it.
TEST_F(ShellEvents, TheWindowSelectsTheShellsEventsAndKeepsTheFullMask) {
    struct Case {
        const char* what;
        std::vector<MLArg> args;
        long expected;
    } cases[] = {
        {"top level", {}, StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask},
        {"no raise on click",
         {{MLArgRaiseOnClick, 0}},
         StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask},
        {"extra events",
         {{MLArgEventMask, PropertyChangeMask | EnterWindowMask}},
         StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | PropertyChangeMask |
             EnterWindowMask},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        MLShell* shell = managed(c.args);
        // The server's selection and the stored event_mask must agree.
        EXPECT_EQ(selected(shell->window), c.expected);
        EXPECT_EQ(shell->event_mask, c.expected);
        const XWindowAttributes attributes = attributes_of(shell->window);
        EXPECT_EQ(attributes.backing_store, NotUseful);
        EXPECT_FALSE(attributes.save_under);
        EXPECT_EQ(attributes.border_width, 2);
    }
}

TEST_F(ShellEvents, RaiseOnClickSelectionFollowsTheFlagAndAMaskReplacesTheSelection) {
    MLShell* shell = managed({{MLArgEventMask, PropertyChangeMask}});
    // The full selection holds PropertyChangeMask from creation as well as the button mask that
    // raise on click adds.
    const long full = selected(shell->window);
    ASSERT_TRUE(full & ButtonPressMask);

    MLArg clear[] = {{MLArgRaiseOnClick, 0}};
    MLSetShell(shell, clear, 1);
    EXPECT_EQ(clear[0].code, MLArgConsumed);
    EXPECT_EQ(selected(shell->window), full & ~ButtonPressMask);
    EXPECT_FALSE(shell->shell_flags & MLShellRaiseOnClick);
    // Any non-zero value sets the flag, and the button mask is selected again.
    MLArg set[] = {{MLArgRaiseOnClick, 5}};
    MLSetShell(shell, set, 1);
    EXPECT_EQ(selected(shell->window), full);

    // A new mask is selected exactly as given, whatever the flag says.
    MLArg mask[] = {{MLArgEventMask, KeyPressMask | StructureNotifyMask}};
    // The mask is taken as given, dropping ButtonPressMask although the raise flag is still set.
    MLSetShell(shell, mask, 1);
    EXPECT_EQ(selected(shell->window), KeyPressMask | StructureNotifyMask);
    EXPECT_EQ(shell->event_mask, KeyPressMask | StructureNotifyMask);
}

TEST_F(ShellEvents, ButtonOneRaisesButtonThreeLowersEveryButtonIsConsumed) {
    MLShell* a = managed();
    MLShell* b = managed();
    // Windows are listed bottom to top: the connection's private window, then a, then b.
    ASSERT_EQ(stacking(), (std::vector<Window>{conn->private_window, a->window, b->window}));
    struct Step {
        MLShell* shell;
        unsigned int button;
        std::vector<Window> expected;
    } steps[] = {
        {a, Button1, {conn->private_window, b->window, a->window}},
        {a, Button2, {conn->private_window, b->window, a->window}},
        {a, Button3, {a->window, conn->private_window, b->window}},
        {b, Button5, {a->window, conn->private_window, b->window}},
        {a, Button1, {conn->private_window, b->window, a->window}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        XEvent event = button(s.shell, s.button);
        EXPECT_EQ(MLShellEventHandler(s.shell, &event), 1);
        EXPECT_EQ(stacking(), s.expected);
    }
    // Without the flag the press is left to others and nothing moves.
    MLArg clear[] = {{MLArgRaiseOnClick, 0}};
    MLSetShell(b, clear, 1);
    XEvent event = button(b, Button1);
    // With the flag cleared the handler returns 0, and b stays below a, where a's last raise put
    // it.
    EXPECT_EQ(MLShellEventHandler(b, &event), 0);
    EXPECT_EQ(stacking(), (std::vector<Window>{conn->private_window, b->window, a->window}));
}

TEST_F(ShellEvents, ChildShellsNeitherJoinTheListNorRaiseOnClick) {
    MLShell* top = managed();
    // A shell with a parent goes into the parent's children list instead of the connection's shell
    // list, and gets no raise on click, yet still has the default delete callback.
    MLShell* child = managed({}, 0, top);
    EXPECT_EQ(conn->first_shell, top);
    EXPECT_EQ(conn->last_shell, top);
    EXPECT_FALSE(child->shell_flags & MLShellRaiseOnClick);
    EXPECT_TRUE(top->shell_flags & MLShellRaiseOnClick);
    EXPECT_EQ(child->delete_callback, &MLShellDefaultDeleteCallback);
    EXPECT_EQ(static_cast<MLComposite*>(top)->children.first, child);
}

TEST_F(ShellEvents, MappedFlagFollowsTheServer) {
    MLShell* shell = managed();
    XMapWindow(display(), shell->window);
    // The flag changes only when the server's map and unmap notices are pumped through the event
    // loop.
    EXPECT_TRUE(pump_until([&] { return (shell->shell_flags & MLShellMapped) != 0; }));
    XUnmapWindow(display(), shell->window);
    EXPECT_TRUE(pump_until([&] { return (shell->shell_flags & MLShellMapped) == 0; }));
}

TEST_F(ShellEvents, ConfigureNotifyStoresRootPositionAndRelaysChildrenOutOnlyOnResize) {
    objtest::reset_records();
    // Relayout of children on a resize is turned on here; without it a resize only stores the
    // size, as a later test shows.
    MLShell* shell = managed({{MLArgReconfigureChildren, 1}, {MLArgX, 0}, {MLArgY, 0}});
    MLObject* child = objtest::make(&objtest::plain_class, conn.get(), shell, {5, 5, 30, 20});
    const MLLayoutRec layout{{}, {{0, 0}, {0, 0}, {1, 1}, {1, 2}}};
    MLArg ratios[] = {{MLArgLayout, reinterpret_cast<intptr_t>(&layout)}};
    // With this layout the child takes all of a width change and half of a height change while
    // keeping its x.
    objtest::test_set(child, ratios, 1);
    _MLManageObject(child, 1);

    // A frame of another client holds the shell, as a window manager's would.
    const Window frame = XCreateSimpleWindow(peer.get(), DefaultRootWindow(peer.get()), 100, 60, 400, 300, 3, 0, 0);
    XSync(peer.get(), False);
    XReparentWindow(display(), shell->window, frame, 10, 20);
    XSync(display(), False);

    objtest::calls.clear();
    XMoveWindow(display(), shell->window, 15, 25);  // pure move
    // The stored position is in root coordinates: x = 100 frame + 3 frame border + 15 offset + 2
    // shell border = 120, and y = 60 + 3 + 25 + 2 = 90.
    EXPECT_TRUE(pump_until([&] { return shell->x == 100 + 3 + 15 + 2 && shell->y == 60 + 3 + 25 + 2; }));
    EXPECT_EQ(shell->width, 100);
    EXPECT_EQ(shell->height, 80);
    // A move that keeps the size must record no "set" call on the child.
    for (const auto& call : objtest::calls) EXPECT_NE(call.what, "set") << "child relaid out on a move";
    EXPECT_EQ(child->width, 30);

    XResizeWindow(display(), shell->window, 160, 120);  // +60, +40
    EXPECT_TRUE(pump_until([&] { return shell->width == 160 && shell->height == 120; }));
    // The +60 width widens the child from 30 to 90, the +40 height raises its height from 20 to 40
    // (half of 40), and x stays 5.
    EXPECT_EQ(child->width, 90);
    EXPECT_EQ(child->height, 40);
    EXPECT_EQ(child->x, 5);

    // The shell goes back to the root before the frame is destroyed, since destroying a window
    // destroys the windows inside it.
    XReparentWindow(display(), shell->window, DefaultRootWindow(display()), 0, 0);
    XSync(display(), False);
    XDestroyWindow(peer.get(), frame);
    XSync(peer.get(), False);
}

TEST_F(ShellEvents, AFailedTranslationKeepsThePositionButTakesTheSize) {
    MLShell* shell = managed({{MLArgX, 30}, {MLArgY, 40}});
    const Window window = shell->window;
    // Any client may destroy a window, so the peer removes it behind the shell's back and the
    // position lookup on the server fails.
    XDestroyWindow(peer.get(), window);  // the server no longer knows it
    XSync(peer.get(), False);
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = event.xconfigure.window = window;
    event.xconfigure.x = 500;
    event.xconfigure.y = 400;
    event.xconfigure.width = 70;
    event.xconfigure.height = 50;
    {
        qortest::ErrorTrap trap(display());
        EXPECT_EQ(MLShellEventHandler(shell, &event), 1);
        // The handler still handles the event, and the BadWindow of the failed position lookup is
        // caught by the trap.
        EXPECT_EQ(trap.sync(), BadWindow);  // the refused translation
    }
    EXPECT_EQ(shell->x, 30);
    EXPECT_EQ(shell->y, 40);
    EXPECT_EQ(shell->width, 70);
    EXPECT_EQ(shell->height, 50);
    // The record goes without touching the window again.
    made.clear();
    _MLDestroyObject(shell, 0);
}

TEST_F(ShellEvents, WithoutRelayoutAResizeOnlyStoresTheSize) {
    objtest::reset_records();
    MLShell* shell = managed();
    MLObject* child = objtest::make(&objtest::plain_class, conn.get(), shell, {0, 0, 30, 20});
    const MLLayoutRec layout{{}, {{0, 0}, {0, 0}, {1, 1}, {1, 1}}};
    MLArg ratios[] = {{MLArgLayout, reinterpret_cast<intptr_t>(&layout)}};
    objtest::test_set(child, ratios, 1);
    _MLManageObject(child, 1);
    XResizeWindow(display(), shell->window, 150, 90);
    EXPECT_TRUE(pump_until([&] { return shell->width == 150 && shell->height == 90; }));
    // Without relayout the child keeps 30 by 20 although the shell grew.
    EXPECT_EQ(child->width, 30);
    EXPECT_EQ(child->height, 20);
}

TEST_F(ShellEvents, KeysGoToTheKeyFocusObject) {
    objtest::reset_records();
    MLShell* shell = managed();
    MLObject* focus = objtest::make(&objtest::plain_class, conn.get(), shell, {});
    objtest::calls.clear();
    XEvent press = key(shell, KeyPress);
    // Without a key-focus object the press is left unhandled.
    EXPECT_EQ(MLShellEventHandler(shell, &press), 0);  // nobody to take it

    MLArg arg[] = {{MLArgKeyFocusObject, reinterpret_cast<intptr_t>(focus)}};
    MLSetShell(shell, arg, 1);
    XEvent release = key(shell, KeyRelease);
    // Each key event is passed on to the focus object's event method, which records the focus
    // object's flags with it.
    EXPECT_EQ(MLShellEventHandler(shell, &press), 1);
    EXPECT_EQ(MLShellEventHandler(shell, &release), 1);
    ASSERT_EQ(objtest::calls.size(), 2u);
    EXPECT_EQ(objtest::calls[0], (objtest::Call{focus, "event", KeyPress, focus->flags}));
    EXPECT_EQ(objtest::calls[1], (objtest::Call{focus, "event", KeyRelease, focus->flags}));

    // Keys of another window are not the shell's.
    XEvent elsewhere = key(shell, KeyPress, conn->private_window);
    // A key on another window is not passed on, even with a focus object set.
    EXPECT_EQ(MLShellEventHandler(shell, &elsewhere), 0);
    EXPECT_EQ(objtest::calls.size(), 2u);
}

TEST_F(ShellEvents, TheEventFilterSeesEveryEventFirst) {
    seen = {};
    MLShell* shell = managed({{MLArgEventCallback, reinterpret_cast<intptr_t>(&consuming_filter)}});
    const std::vector<Window> before = stacking();
    XEvent press = button(shell, Button1);
    // The consuming filter takes the press first, so the handler reports it handled and the shell
    // is not raised.
    EXPECT_EQ(MLShellEventHandler(shell, &press), 1);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.object, shell);
    EXPECT_EQ(stacking(), before);  // consumed: no raise
    XEvent elsewhere = key(shell, KeyPress, conn->private_window);
    // The filter runs even for events of other windows, and its 1 is returned for them too.
    EXPECT_EQ(MLShellEventHandler(shell, &elsewhere), 1);  // even for other windows
    EXPECT_EQ(seen.calls, 2);

    MLArg pass[] = {{MLArgEventCallback, reinterpret_cast<intptr_t>(&passing_filter)}};
    MLSetShell(shell, pass, 1);
    // With the passing filter the other window's key falls through to the shell, which leaves it,
    // so 0 is returned.
    EXPECT_EQ(MLShellEventHandler(shell, &elsewhere), 0);
    EXPECT_EQ(MLShellEventHandler(shell, &press), 1);  // then the shell raises
    // The filter ran for both events, bringing the count from 2 to 4.
    EXPECT_EQ(seen.calls, 4);
}

TEST_F(ShellEvents, DeleteWindowRunsTheCallbackOnlyForTheProtocolMessage) {
    seen = {};
    MLShell* shell = managed({{MLArgCallback, reinterpret_cast<intptr_t>(&recording_callback)}});
    struct Case {
        const char* type;
        const char* word;
        int calls;
    } cases[] = {
        {"WM_PROTOCOLS", "WM_TAKE_FOCUS", 0},
        {"_QOR_OTHER", "WM_DELETE_WINDOW", 0},  // the word alone is not the protocol
        {"WM_PROTOCOLS", "WM_DELETE_WINDOW", 1},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        send_message(shell, c.type, c.word);
        expected += c.calls;
        XEvent event{};
        ASSERT_TRUE(next_client_message(shell, &event));
        // The handler returns 1 only when it ran the callback, so its result equals the expected
        // call count for each message.
        EXPECT_EQ(MLShellEventHandler(shell, &event), c.calls);
        EXPECT_EQ(seen.calls, expected);
    }
    EXPECT_EQ(seen.object, shell);
    EXPECT_EQ(seen.event_type, ClientMessage);
    // The delete callback is called with reason 0.
    EXPECT_EQ(seen.reason, 0);

    // Without a callback the message is left to others.
    MLArg none[] = {{MLArgCallback, 0}};
    MLSetShell(shell, none, 1);
    send_message(shell, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
    XEvent event{};
    ASSERT_TRUE(next_client_message(shell, &event));
    // With the callback cleared, even WM_DELETE_WINDOW is left unhandled.
    EXPECT_EQ(MLShellEventHandler(shell, &event), 0);
}

TEST_F(ShellEvents, ACallbackOrFilterMayDestroyItsShell) {
    struct Case {
        const char* what;
        std::vector<MLArg> args;
    } cases[] = {
        {"delete callback", {{MLArgCallback, reinterpret_cast<intptr_t>(&destroying_callback)}}},
        // The filter lets the event through: the shell goes on handling it
        // and the destroy waits until it is done.
        {"event filter",
         {{MLArgEventCallback, reinterpret_cast<intptr_t>(&destroying_filter)},
          {MLArgCallback, reinterpret_cast<intptr_t>(&MLNoopCallback)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen = {};
        MLShell* shell = managed(c.args);
        const Window window = shell->window;
        send_message(shell, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
        // The message goes through the real event loop here, so the destroy must also survive the
        // dispatch code that called the handler.
        EXPECT_TRUE(pump_until([&] { return seen.calls == 1; }));
        EXPECT_EQ(conn->first_shell, nullptr);
        EXPECT_FALSE(exists(window));
        // The shell list, the server window and the window table entry are all gone.
        EXPECT_EQ(MLLookupHashTable(conn->window_table, window, nullptr), nullptr);
    }
}

TEST_F(ShellEvents, TheDefaultDeleteCallbackEndsTheProgramWithStatusZero) {
    // The threadsafe style runs the death test in a newly started copy of the test program instead
    // of a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string name = server->display_name();
    // The default delete callback must end the child with status 0.
    EXPECT_EXIT(shell_until_deleted(name), ::testing::ExitedWithCode(0), "");
}

TEST_F(ShellEvents, DestroyRunsTheCallbackAndLeavesTheList) {
    seen = {};
    MLShell* first = managed({{MLArgDestroyCallback, reinterpret_cast<intptr_t>(&recording_callback)}});
    MLShell* second = managed();
    // A shell that was created but never managed still joins the connection's list.
    MLShell* third = create();  // never managed
    EXPECT_EQ(conn->first_shell, first);
    EXPECT_EQ(first->next_sibling, second);
    EXPECT_EQ(second->next_sibling, third);

    // Destroying the middle shell links the first shell and the third to each other directly.
    EXPECT_EQ(_MLDestroyObject(second, 1), 1);
    EXPECT_EQ(first->next_sibling, third);
    EXPECT_EQ(third->prev_sibling, first);
    // The second shell had no destroy callback, so nothing was recorded.
    EXPECT_EQ(seen.calls, 0);
    _MLDestroyObject(first, 1);
    // The first shell's destroy callback runs once, with no event and reason 0.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.object, first);
    EXPECT_EQ(seen.event_type, 0);
    EXPECT_EQ(seen.reason, 0);
    // With the first shell gone, the third is both ends of the list.
    EXPECT_EQ(conn->first_shell, third);
    EXPECT_EQ(conn->last_shell, third);
    _MLDestroyObject(third, 1);
    EXPECT_EQ(conn->first_shell, nullptr);
    EXPECT_EQ(conn->last_shell, nullptr);
}

TEST_F(ShellEvents, UnmappingShellsTakesEveryTopLevelShellDown) {
    // The second argument 1 makes these shells mapped and viewable before the call, as the asserts
    // below check.
    MLShell* a = managed({}, 1);
    MLShell* b = managed({}, 1);
    MLShell* inner = managed({}, 1, a);
    MLShell* unmanaged = create();
    ASSERT_EQ(map_state(a->window), IsViewable);
    ASSERT_EQ(map_state(inner->window), IsViewable);
    EXPECT_EQ(MLUnmapShells(conn.get()), conn.get());
    EXPECT_EQ(map_state(a->window), IsUnmapped);
    EXPECT_EQ(map_state(b->window), IsUnmapped);
    // The inner shell is only unviewable: it stays mapped inside its unmapped parent.
    EXPECT_EQ(map_state(inner->window), IsUnviewable);  // still mapped inside its unmapped parent
    // The never-managed shell has no window, and the call still goes through.
    EXPECT_EQ(unmanaged->window, 0u);
}

TEST_F(ShellEvents, CreationConsumesTheShellsCodesAndLeavesOthers) {
    MLArg args[] = {
        {MLArgRaiseOnClick, 0},         {MLArgWidth, 30},          {MLArgLabel, 0},         {MLArgKeyFocusObject, 0},
        {MLArgEventMask, KeyPressMask}, {MLArgDestroyCallback, 0}, {MLArgEventCallback, 0}, {MLArgCallback, 0}};
    auto* shell = static_cast<MLShell*>(MLCreateShell(conn.get(), nullptr, args, 8));
    ASSERT_NE(shell, nullptr);
    // Added to the fixture's list so that it is cleaned up like the other shells.
    made.push_back(shell);
    for (const MLArg& arg : args) {
        // Only the label is not a shell code; every other code, width included, is marked
        // consumed.
        if (&arg == &args[2])
            EXPECT_EQ(arg.code, MLArgLabel);
        else
            EXPECT_EQ(arg.code, MLArgConsumed);
    }
    EXPECT_EQ(shell->width, 30);
    EXPECT_EQ(shell->event_mask, KeyPressMask);
    // A callback argument of 0 leaves no delete callback, not the default one.
    EXPECT_EQ(shell->delete_callback, nullptr);
    EXPECT_FALSE(shell->shell_flags & MLShellRaiseOnClick);
    EXPECT_TRUE(_MLIsSubclass(shell, &MLShellClassRec));
    EXPECT_TRUE(_MLIsComposite(shell));
}

}  // namespace
