// Objects from creation to destruction on a real server: realisation and
// the window table, destruction at once and queued, and the guards that
// keep an object from being destroyed twice or freed while it is in use.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/toolkit/object_fixture.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object_private.h"

namespace {

using namespace objtest;

class Lifecycle : public ObjectServer {
protected:
    // Looks the window up in the connection's window table; tag, when given, receives the entry's
    // kind.
    MLObject* in_table(Window window, int* tag = nullptr) {
        return static_cast<MLObject*>(MLLookupHashTable(conn->window_table, window, tag));
    }
    // One non-blocking pass of the wait loop; the returned bits tell what ran, among them
    // MLWaitWorkProcsRan.
    int poll() { return MLWaitForSomething(conn.get(), MLWaitPoll, nullptr, nullptr, nullptr, nullptr, nullptr); }
    // The details of every recorded call of one kind for one object, in call order.
    std::vector<long> calls_of(const MLObject* object, const std::string& what) {
        std::vector<long> out;
        for (const Call& c : calls)
            if (c.object == object && c.what == what) out.push_back(c.detail);
        return out;
    }
    // Builds a ClientMessage addressed to the window, used either sent through the server or
    // dispatched directly.
    static XEvent client_message(Window window) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = window;
        message.xclient.format = 32;
        return message;
    }
    // Counts the pending work procedures, which is where queued destroys wait.
    int work_procs() {
        int n = 0;
        for (MLWorkProcRec* w = conn->work_procs; w; w = w->next) n++;
        return n;
    }
};

TEST_F(Lifecycle, ManagingMakesTheWindowAndEntersItInTheTable) {
    MLObject* box = make(&box_class, conn.get(), nullptr, {10, 20, 200, 100});
    MLObject* child = make(&plain_class, conn.get(), box, {5, 6, 30, 40});
    EXPECT_EQ(child->window, 0u);
    // The box is managed first so its window exists to serve as the parent of the child's window.
    _MLManageObject(box, 1);
    _MLManageObject(child, 1);
    ASSERT_NE(child->window, 0u);

    // Starting the tag at -1 shows that the lookup really wrote it.
    int tag = -1;
    EXPECT_EQ(in_table(box->window), box);
    EXPECT_EQ(in_table(child->window, &tag), child);
    EXPECT_EQ(tag, MLHashTypeObject);
    // Child codes in order: added, geometry, created; then window coming, managed.
    EXPECT_EQ(calls_of(child, "child"),
              (std::vector<long>{MLChildAdded, MLChildGeometry, MLChildCreated, MLChildWindowComing, MLChildManaged}));

    XWindowAttributes a = attributes_of(child->window);
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(a.y, 6);
    EXPECT_EQ(a.width, 30);
    EXPECT_EQ(a.border_width, 0);
    EXPECT_EQ(a.map_state, IsViewable);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Asking through the peer connection shows the tree as the server holds it, not as this client
    // believes it.
    XQueryTree(peer.get(), child->window, &root, &parent, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(parent, box->window);

    // Managing again changes nothing.
    const Window window = child->window;
    calls.clear();
    _MLManageObject(child, 1);
    EXPECT_EQ(child->window, window);
    EXPECT_TRUE(calls.empty());
    _MLDestroyObject(box, 1);
}

// Extra attributes apply only to the window made with them; the connection's own mask and
// attributes are left as they were. The background pixel is ignored because only
// CWOverrideRedirect is in the mask.
TEST_F(Lifecycle, ExtraAttributesGoToOneWindowOnly) {
    const unsigned long saved_mask = conn->window_mask;
    XSetWindowAttributes extra{};
    extra.override_redirect = True;
    extra.background_pixel = 0x123456;  // not in the mask: not used
    MLObject* special = make(&plain_class, conn.get(), nullptr);
    MLManageObjectWithAttributes(special, 0, CWOverrideRedirect, &extra);
    MLObject* ordinary = make(&plain_class, conn.get(), nullptr);
    _MLManageObject(ordinary, 0);

    EXPECT_TRUE(attributes_of(special->window).override_redirect);
    EXPECT_FALSE(attributes_of(ordinary->window).override_redirect);
    EXPECT_EQ(conn->window_mask, saved_mask);
    EXPECT_FALSE(conn->window_attributes.override_redirect);
    EXPECT_EQ(in_table(special->window), special);
    // A top-level object that is not a shell has no border.
    EXPECT_EQ(attributes_of(special->window).border_width, 0);
    _MLDestroyObject(special, 1);
    _MLDestroyObject(ordinary, 1);
}

TEST_F(Lifecycle, ManagingATreeMapsEveryDescendant) {
    MLObject* top = make(&box_class, conn.get(), nullptr, {0, 0, 300, 300});
    MLObject* middle = make(&box_class, conn.get(), top, {10, 10, 100, 100});
    MLObject* leaf = make(&plain_class, conn.get(), middle, {1, 1, 5, 5});
    MLObject* sibling = make(&plain_class, conn.get(), top, {200, 200, 5, 5});
    // Managing with map 0 leaves only the top unmapped; every descendant is mapped, so the server
    // reports them as unviewable.
    _MLManageObjectAndChildren(top, 0);
    EXPECT_EQ(map_state(top->window), IsUnmapped);
    for (MLObject* o : {middle, leaf, sibling}) {
        ASSERT_NE(o->window, 0u);
        EXPECT_EQ(in_table(o->window), o);
        EXPECT_EQ(map_state(o->window), IsUnviewable);  // mapped, under an unmapped top
    }
    _MLDestroyObject(top, 1);
}

TEST_F(Lifecycle, DestroyingAParentTakesItsChildrenAndTheirTableEntries) {
    MLObject* box = make(&box_class, conn.get(), nullptr, {0, 0, 100, 100});
    MLObject* a = make(&plain_class, conn.get(), box);
    MLObject* b = make(&box_class, conn.get(), box);
    MLObject* c = make(&plain_class, conn.get(), b);
    _MLManageObjectAndChildren(box, 1);
    // The window ids are saved first, because the objects are not read again after the destroy.
    const Window windows[] = {box->window, a->window, b->window, c->window};
    calls.clear();

    // Destroying the parent removes every table entry and every window; the server takes
    // subwindows down with their parent.
    EXPECT_EQ(_MLDestroyObject(box, 1), 1);
    for (Window w : windows) {
        EXPECT_EQ(in_table(w), nullptr);
        EXPECT_FALSE(exists(w));
    }
    // Children first, without their own window destroy; the parent last.
    std::vector<std::pair<const MLObject*, long>> destroys;
    for (const Call& call : calls)
        if (call.what == "destroy") destroys.push_back({call.object, call.detail});
    // Traced order: a, then b's child c, then b, each with window flag 0, and box last with 1, so
    // only the top window is destroyed explicitly.
    EXPECT_EQ(destroys, (std::vector<std::pair<const MLObject*, long>>{{a, 0}, {c, 0}, {b, 0}, {box, 1}}));
    EXPECT_EQ(conn->window_table->entry_count, 0u);
}

// With flag 0 the table entry goes but the window stays on the server, and the test destroys it
// itself. An object without a window still reports success, and null reports 0.
TEST_F(Lifecycle, WithoutTheWindowFlagTheWindowStays) {
    MLObject* object = make(&plain_class, conn.get(), nullptr);
    _MLManageObject(object, 1);
    const Window window = object->window;
    EXPECT_EQ(_MLDestroyObject(object, 0), 1);
    EXPECT_EQ(in_table(window), nullptr);
    EXPECT_TRUE(exists(window));
    XDestroyWindow(display(), window);

    MLObject* unmanaged = make(&plain_class, conn.get(), nullptr);
    EXPECT_EQ(_MLDestroyObject(unmanaged, 1), 1);
    EXPECT_EQ(_MLDestroyObject(nullptr, 1), 0);
}

// destroy_result set to 0 makes the class destroy return 0, meaning the class keeps the record:
// the window and entry remain, yet the grab is cleared anyway. The test then removes the entry,
// window and memory itself.
TEST_F(Lifecycle, AClassThatKeepsTheRecordKeepsItsWindowAndEntry) {
    MLObject* object = make(&plain_class, conn.get(), nullptr);
    _MLManageObject(object, 1);
    conn->grab_object = object;
    destroy_result = 0;
    EXPECT_EQ(_MLDestroyObject(object, 1), 0);
    EXPECT_EQ(in_table(object->window), object);
    EXPECT_TRUE(exists(object->window));
    EXPECT_EQ(conn->grab_object, nullptr);  // cleared all the same
    // The class owns the rest.
    MLRemoveHashTable(conn->window_table, object->window);
    XDestroyWindow(display(), object->window);
    MemFree(object);
}

TEST_F(Lifecycle, DestroyingTheGrabObjectClearsTheGrab) {
    MLObject* holder = make(&plain_class, conn.get(), nullptr);
    MLObject* other = make(&plain_class, conn.get(), nullptr);
    ASSERT_EQ(_MLGrabEvents(holder), 1);
    // Destroying an object that does not hold the grab leaves the grab alone.
    _MLDestroyObject(other, 1);
    EXPECT_EQ(conn->grab_object, holder);
    _MLDestroyObject(holder, 1);
    EXPECT_EQ(conn->grab_object, nullptr);
}

// Queueing returns the work record, and a second request returns the same record, so only one work
// procedure waits. Nothing happens until a pass of the wait runs it with window flag 1; a later
// pass finds nothing left to do.
TEST_F(Lifecycle, AQueuedDestroyRunsOnTheNextPassOfTheWait) {
    MLObject* object = make(&plain_class, conn.get(), nullptr);
    _MLManageObject(object, 1);
    const Window window = object->window;
    MLWorkProcRec* work = _MLQueueDestroyObject(object);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(_MLQueueDestroyObject(object), work);  // asked twice: still one destroy
    EXPECT_EQ(work_procs(), 1);
    EXPECT_TRUE(calls_of(object, "destroy").empty());
    EXPECT_EQ(in_table(window), object);

    EXPECT_TRUE(poll() & MLWaitWorkProcsRan);
    EXPECT_EQ(calls_of(object, "destroy"), (std::vector<long>{1}));
    EXPECT_EQ(in_table(window), nullptr);
    EXPECT_FALSE(exists(window));
    EXPECT_EQ(work_procs(), 0);
    poll();
    EXPECT_EQ(calls_of(object, "destroy").size(), 1u);
}

// A queued destroy must be withdrawn when the object is destroyed first, directly or with its
// parent; otherwise the next pass would destroy a freed record.
TEST_F(Lifecycle, AQueuedDestroyIsCancelledWhenTheObjectGoesFirst) {
    struct Case {
        const char* name;
        bool through_parent;
    } cases[] = {{"destroyed itself", false}, {"destroyed with its parent", true}};
    for (const Case& c : cases) {
        calls.clear();
        MLObject* box = make(&box_class, conn.get(), nullptr);
        MLObject* child = make(&plain_class, conn.get(), box);
        _MLManageObjectAndChildren(box, 1);
        _MLQueueDestroyObject(child);
        _MLDestroyObject(c.through_parent ? box : child, 1);
        EXPECT_EQ(work_procs(), 0) << c.name;
        poll();
        EXPECT_EQ(calls_of(child, "destroy").size(), 1u) << c.name;
        // In the direct case the box is still alive and is destroyed here.
        if (!c.through_parent) _MLDestroyObject(box, 1);
    }
}

// A class whose destroy asks for its own destroy again, at once and queued.
int destroy_again(MLObject* object, int flag) {
    // While the destroy runs, a further destroy returns 0 and a further queue request returns
    // null, so nothing can destroy the object a second time.
    note(object, "destroy", flag);
    EXPECT_EQ(_MLDestroyObject(object, 1), 0);
    EXPECT_EQ(_MLQueueDestroyObject(object), nullptr);
    return 1;
}

TEST_F(Lifecycle, ADestroyAskedForDuringTheDestroyIsIgnored) {
    MLClassRec reentrant = plain_class;
    reentrant.destroy = destroy_again;
    MLObject* object = make(&reentrant, conn.get(), nullptr);
    _MLManageObject(object, 1);
    EXPECT_EQ(_MLDestroyObject(object, 1), 1);
    EXPECT_EQ(work_procs(), 0);
    poll();
    EXPECT_EQ(calls_of(object, "destroy").size(), 1u);
}

TEST_F(Lifecycle, AHeldObjectIsDestroyedWhenReleased) {
    MLObject* object = make(&plain_class, conn.get(), nullptr);
    _MLManageObject(object, 1);
    const Window window = object->window;

    // Its callback asks for its destroy and then runs a nested wait, as a
    // modal loop does: the record must outlive the callback.
    _MLHoldObject(object);
    // Holding counts: two holds need two releases. The pass runs the queued work, but the held
    // object is only marked, and a direct destroy returns 0 while it is held.
    _MLHoldObject(object);
    _MLQueueDestroyObject(object);
    poll();
    EXPECT_EQ(_MLDestroyObject(object, 0), 0);
    EXPECT_TRUE(calls_of(object, "destroy").empty());
    EXPECT_EQ(object->window, window);  // still readable
    _MLReleaseObject(object);
    // After one release the hold count is still nonzero, so nothing is destroyed yet.
    EXPECT_TRUE(calls_of(object, "destroy").empty());
    _MLReleaseObject(object);
    // The last release carries out the destroy with flag 1 from the queued request, not the 0 of
    // the direct call made while held.
    EXPECT_EQ(calls_of(object, "destroy"), (std::vector<long>{1}));  // the queued destroy's window flag
    EXPECT_FALSE(exists(window));
    EXPECT_EQ(in_table(window), nullptr);
}

TEST_F(Lifecycle, AHeldChildOutlivesItsParent) {
    MLObject* box = make(&box_class, conn.get(), nullptr);
    MLObject* child = make(&plain_class, conn.get(), box);
    _MLManageObjectAndChildren(box, 1);
    const Window child_window = child->window;
    _MLHoldObject(child);
    // The parent is destroyed, but the held child is unlinked from it rather than destroyed, so it
    // keeps no dangling parent or sibling.
    EXPECT_EQ(_MLDestroyObject(box, 1), 1);
    EXPECT_EQ(child->parent, nullptr);
    EXPECT_EQ(child->next_sibling, nullptr);
    EXPECT_TRUE(calls_of(child, "destroy").empty());
    _MLReleaseObject(child);
    // On release the child is destroyed with window flag 0, since its window already went with its
    // parent's.
    EXPECT_EQ(calls_of(child, "destroy"), (std::vector<long>{0}));
    EXPECT_EQ(in_table(child_window), nullptr);
}

// A class whose event handler destroys its object from inside the handler,
// the way a dialogue ends itself.
int queue_own_destroy(MLObject* object, XEvent* event) {
    // The queued destroy lets the handler return normally; the object goes only on the next pass
    // of the wait.
    note(object, "event", event->type);
    _MLQueueDestroyObject(object);
    return 1;
}

TEST_F(Lifecycle, AnObjectEndsItselfFromItsOwnEventHandler) {
    MLClassRec self_ending = plain_class;
    self_ending.event_handler = queue_own_destroy;
    MLObject* object = make(&self_ending, conn.get(), nullptr);
    _MLManageObject(object, 0);
    const Window window = object->window;
    XEvent message = client_message(window);
    // The message goes through the server and is read back with MLNextEvent, the same path a real
    // event takes.
    XSendEvent(display(), window, False, 0, &message);

    XEvent event;
    MLNextEvent(conn.get(), &event);
    EXPECT_EQ(event.type, ClientMessage);
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &event), 1);
    EXPECT_EQ(calls_of(object, "event"), (std::vector<long>{ClientMessage}));
    EXPECT_TRUE(calls_of(object, "destroy").empty());
    poll();
    EXPECT_EQ(calls_of(object, "destroy"), (std::vector<long>{1}));
    EXPECT_FALSE(exists(window));
}

// A handler that destroys its own object at once and then goes on using it,
// as a modal loop does after its done callback asked for the destroy.
int destroy_self_then_use(MLObject* object, XEvent* event) {
    note(object, "event", event->type);
    // The immediate destroy is deferred while dispatch holds the object, so reading the window
    // afterwards still sees a nonzero id, which the note records as 1.
    _MLDestroyObject(object, 1);
    note(object, "after destroy", object->window != 0);
    return 1;
}

TEST_F(Lifecycle, DispatchHoldsTheObjectWhileItsHandlerRuns) {
    MLClassRec self_destroying = plain_class;
    self_destroying.event_handler = destroy_self_then_use;
    MLObject* object = make(&self_destroying, conn.get(), nullptr);
    _MLManageObject(object, 0);
    const Window window = object->window;
    XEvent message = client_message(window);

    // The destroy waits for the handler to return; the record is still whole
    // while the handler uses it (the sanitizer build checks the access).
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &message), 1);
    // The handler saw the record whole after asking for its destroy, and the destroy ran exactly
    // once, after the handler returned.
    EXPECT_EQ(calls_of(object, "after destroy"), (std::vector<long>{1}));
    EXPECT_EQ(calls_of(object, "destroy"), (std::vector<long>{1}));
    EXPECT_EQ(in_table(window), nullptr);
    EXPECT_FALSE(exists(window));
}

}  // namespace
