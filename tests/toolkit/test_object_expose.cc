// Objects draw only once their window has been exposed; an Expose already
// waiting in the queue counts, and stays there to be dispatched as usual.
#include <gtest/gtest.h>

#include "tests/support/wait.h"
#include "tests/toolkit/object_fixture.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object_private.h"

namespace {

using namespace objtest;
using namespace std::chrono_literals;

// Collects the Expose payloads that reach drawing_class's handler; SetUp clears it so each test
// starts empty.
std::vector<XExposeEvent> drawn;

// Notes every event for the call log but keeps only Expose events as draws, and reports each event
// as handled.
int record_expose(MLObject* object, XEvent* event) {
    note(object, "event", event->type);
    if (event->type == Expose) drawn.push_back(event->xexpose);
    return 1;
}

class Exposure : public ObjectServer {
protected:
    void SetUp() override {
        ObjectServer::SetUp();
        drawn.clear();
        // A copy of plain_class that differs only in its event handler, so objects behave as plain
        // objects except that their draws are recorded.
        drawing_class = plain_class;
        drawing_class.event_handler = record_expose;
    }
    // Makes a top-level object and realises it through _MLManageObject; map chooses whether the
    // window is mapped at once.
    MLObject* managed(Geometry g, int map) {
        MLObject* object = make(&drawing_class, conn.get(), nullptr, g);
        _MLManageObject(object, map);
        return object;
    }
    // Waits until the server's Expose for the window has reached the queue.
    bool expose_queued(Window window) {
        // Polls for up to five seconds. XSync flushes requests and pulls in pending events, and a
        // found Expose is put back, so the queue is left as it was and only the arrival is
        // observed.
        return qortest::wait_until(
            [&] {
                XSync(display(), False);
                XEvent event;
                if (!XCheckTypedWindowEvent(display(), window, Expose, &event)) return false;
                XPutBackEvent(display(), &event);
                return true;
            },
            5s);
    }
    // XPutBackEvent pushes to the front of the queue, so the taken events are put back in reverse
    // order to restore their original order.
    int queued_exposes(Window window) {
        int n = 0;
        std::vector<XEvent> taken;
        XEvent event;
        while (XCheckTypedWindowEvent(display(), window, Expose, &event)) taken.push_back(event);
        n = static_cast<int>(taken.size());
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) XPutBackEvent(display(), &*it);
        return n;
    }
    MLClassRec drawing_class{};
};

TEST_F(Exposure, NothingIsDrawnBeforeTheFirstExpose) {
    // The window is created unmapped, so the server sends no Expose; the object must neither claim
    // to be drawable nor call its handler.
    MLObject* object = managed({0, 0, 60, 40}, 0);
    XSync(display(), False);
    EXPECT_EQ(_MLIsOkayToDraw(object), 0);
    _MLExposeObject(object);
    EXPECT_TRUE(drawn.empty());
    EXPECT_FALSE(object->flags & MLObjectExposed);

    XMapWindow(display(), object->window);
    ASSERT_TRUE(expose_queued(object->window));
    const int waiting = queued_exposes(object->window);
    // The check finds the waiting Expose, sets the exposed flag, and leaves the event in the
    // queue, as the equal counts before and after show.
    EXPECT_EQ(_MLIsOkayToDraw(object), 1);
    EXPECT_TRUE(object->flags & MLObjectExposed);
    EXPECT_EQ(queued_exposes(object->window), waiting);  // put back, not taken

    // Once exposed, the object draws through a synthesised Expose that covers the whole window,
    // from 0,0 at 60 by 40, with count 0 as the last of its series.
    _MLExposeObject(object);
    ASSERT_EQ(drawn.size(), 1u);
    const XExposeEvent& e = drawn[0];
    EXPECT_EQ(e.window, object->window);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);
    EXPECT_EQ(e.width, 60);
    EXPECT_EQ(e.height, 40);
    EXPECT_EQ(e.count, 0);

    // The server's own Expose still reaches the object through the dispatcher.
    XEvent event;
    // Dispatching the server's real Expose calls the handler again, so the draws total two.
    ASSERT_TRUE(XCheckTypedWindowEvent(display(), object->window, Expose, &event));
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &event), 1);
    EXPECT_EQ(drawn.size(), 2u);
    _MLDestroyObject(object, 1);
}

TEST_F(Exposure, TheExposedFlagComesFromTheDispatcherOrTheArgument) {
    MLObject* dispatched = managed({0, 0, 20, 20}, 1);
    ASSERT_TRUE(expose_queued(dispatched->window));
    XEvent event;
    XCheckTypedWindowEvent(display(), dispatched->window, Expose, &event);
    _MLDispatchEvent(conn.get(), &event);
    EXPECT_TRUE(dispatched->flags & MLObjectExposed);

    MLObject* declared = managed({0, 0, 20, 20}, 0);
    // MLArgExposed marks the object as exposed without any server event, so the following
    // _MLExposeObject draws even though the window is unmapped.
    MLArg exposed{MLArgExposed, 1};
    MLSetBaseArgs(declared, &exposed, 1);
    drawn.clear();
    _MLExposeObject(declared);
    EXPECT_EQ(drawn.size(), 1u);
    _MLDestroyObject(dispatched, 1);
    _MLDestroyObject(declared, 1);
}

// One object has no window and the other has zero height; even with the exposed flag forced on,
// neither draws. A null object is accepted and ignored.
TEST_F(Exposure, ObjectsWithoutAnAreaNeverDraw) {
    MLObject* unmanaged = make(&drawing_class, conn.get(), nullptr);
    unmanaged->flags |= MLObjectExposed;
    MLObject* flat = managed({0, 0, 30, 0}, 1);
    flat->flags |= MLObjectExposed;
    _MLExposeObject(unmanaged);
    _MLExposeObject(flat);
    _MLExposeObject(nullptr);
    EXPECT_TRUE(drawn.empty());
    _MLDestroyObject(unmanaged, 1);
    _MLDestroyObject(flat, 1);
}

// Only a move of an object flagged MLObjectRedrawOnMove causes a draw inside MLSetBaseArgs. A
// resize, or a move without the flag, draws nothing here.
TEST_F(Exposure, ObjectsThatNeedARedrawAfterAMoveGetOne) {
    struct Case {
        const char* name;
        bool redraw_flag;
        MLArg change;
        size_t draws;
    } cases[] = {
        {"moved", true, {MLArgX, 15}, 1},
        {"resized", true, {MLArgWidth, 15}, 0},
        {"moved, flag clear", false, {MLArgY, 15}, 0},
    };
    for (const Case& c : cases) {
        MLObject* object = managed({0, 0, 20, 20}, 1);
        object->flags |= MLObjectExposed;
        if (c.redraw_flag) object->flags |= MLObjectRedrawOnMove;
        drawn.clear();
        MLArg change = c.change;
        MLSetBaseArgs(object, &change, 1);
        EXPECT_EQ(drawn.size(), c.draws) << c.name;
        _MLDestroyObject(object, 1);
    }
}

// A ParentRelative background passed when the window is created leaves MLObjectRedrawOnMove clear
// on this server's screen.
TEST_F(Exposure, ParentRelativeBackgroundsNeedNoRedrawOnAColourScreen) {
    MLObject* object = make(&drawing_class, conn.get(), nullptr);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = ParentRelative;
    _MLCreateWindow(object, CWBackPixmap, &attributes, 0, 0);
    EXPECT_FALSE(object->flags & MLObjectRedrawOnMove);
    // The window was made directly rather than through managing, so the test destroys it and
    // clears the field before the object's own destroy.
    XDestroyWindow(display(), object->window);
    object->window = 0;
    _MLDestroyObject(object, 1);
}

}  // namespace
