// Small classes of their own for the object-core tests: a plain class that
// records every operation the core calls on it, and composite classes with
// the default or a vetoing child handler; a private server and a toolkit
// connection on it for the tests that need windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"

namespace objtest {

// Everything the core did to the test objects, in order.
struct Call {
    const MLObject* object;
    std::string what;  // "destroy", "init", "set", "event", "child"
    long detail;       // destroy flag, map flag, child code, event type, pair count
    uint16_t flags;    // the object's flags at the time
    bool operator==(const Call&) const = default;
};

inline std::vector<Call> calls;
// What the destroy slot of the test classes answers (non-zero: free it).
inline int destroy_result = 1;
// Event mask the test classes select on their windows.
inline long event_mask = ExposureMask | StructureNotifyMask;
// Pairs the last set operation left unconsumed (after the base codes).
inline std::vector<MLArg> left_by_set;

inline void note(const MLObject* object, const char* what, long detail) {
    calls.push_back({object, what, detail, object ? object->flags : uint16_t{0}});
}

inline int test_destroy(MLObject* object, int flag) {
    note(object, "destroy", flag);
    return destroy_result;
}

inline int test_init(MLObject* object, int map) {
    note(object, "init", map);
    MLConnection* conn = object->connection;
    XSetWindowAttributes attributes = conn->window_attributes;
    attributes.event_mask = event_mask;
    _MLCreateWindow(object, conn->window_mask | CWEventMask, &attributes, 0, map);
    return 1;
}

inline int test_set(MLObject* object, MLArg* args, int count) {
    note(object, "set", count);
    MLSetBaseArgs(object, args, count);
    left_by_set.clear();
    for (int i = 0; i < count; i++)
        if (args[i].code != MLArgConsumed) left_by_set.push_back(args[i]);
    return 1;
}

inline int test_event(MLObject* object, XEvent* event) {
    note(object, "event", event->type);
    return 1;
}

inline MLObject* recording_child_handler(MLObject* child, int code, unsigned int* mask, MLGeometryChanges* changes) {
    note(child, "child", code);
    return MLCompositeChildHandler(child, code, mask, changes);
}

// Refuses every geometry change of its children.
inline MLObject* vetoing_child_handler(MLObject* child, int code, unsigned int* mask, MLGeometryChanges* changes) {
    if (code == MLChildGeometry && mask) *mask = 0;
    return MLCompositeChildHandler(child, code, mask, changes);
}

inline MLObject* create_plain(MLConnection* conn, MLObject* parent, MLArg* args, int count);
inline MLObject* create_box(MLConnection* conn, MLObject* parent, MLArg* args, int count);

inline int prepare(MLObject* object, MLArg* args, int count) { return test_set(object, args, count); }

inline MLClassRec plain_class{nullptr, create_plain, prepare, test_destroy, test_init, test_set, test_event};
inline MLClassRec plain_subclass{&plain_class, create_plain, prepare, test_destroy, test_init, test_set, test_event};
inline MLCompositeClassRec box_class{
    {&MLCompositeMetaClassRec, create_box, prepare, test_destroy, test_init, test_set, test_event},
    recording_child_handler,
    nullptr};
inline MLCompositeClassRec vetoing_box_class{
    {&MLCompositeMetaClassRec, create_box, prepare, test_destroy, test_init, test_set, test_event},
    vetoing_child_handler,
    nullptr};

// The create operation every toolkit class has: zeroed record, base part,
// the class's prepare with the caller's pairs, then child code 2.
template <typename Record>
MLObject* create_object(MLClassRec* class_rec, MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    auto* object = static_cast<Record*>(MemCalloc(sizeof(Record)));
    if (!object) return nullptr;
    _MLPrepareBaseObject(object, conn, class_rec, parent);
    class_rec->prepare(object, args, count);
    _MLNotifyChildHandler(object, MLChildCreated);
    return object;
}

inline MLObject* create_plain(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    return create_object<MLObject>(&plain_class, conn, parent, args, count);
}

inline MLObject* create_box(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    return create_object<MLComposite>(&box_class, conn, parent, args, count);
}

// Geometry pairs for a create call.
struct Geometry {
    int x = 0, y = 0, width = 10, height = 10;
};

inline MLObject* make(MLClassRec* class_rec, MLConnection* conn, MLObject* parent, Geometry g = {}) {
    MLArg args[] = {{MLArgX, g.x}, {MLArgY, g.y}, {MLArgWidth, g.width}, {MLArgHeight, g.height}};
    bool composite = false;
    for (const MLClassRec* c = class_rec; c; c = c->superclass) composite |= c == &MLCompositeMetaClassRec;
    return composite ? create_object<MLComposite>(class_rec, conn, parent, args, 4)
                     : create_object<MLObject>(class_rec, conn, parent, args, 4);
}

inline void reset_records() {
    calls.clear();
    left_by_set.clear();
    destroy_result = 1;
    event_mask = ExposureMask | StructureNotifyMask;
}

// Objects on a connection without a display: for everything the core does
// without the server. The records are freed with the test.
class ServerlessObjects : public ::testing::Test {
protected:
    void SetUp() override { reset_records(); }
    void TearDown() override {
        for (MLObject* object : made) MemFree(object);
        reset_records();
    }
    MLObject* add(MLClassRec* class_rec, MLObject* parent, Geometry g = {}) {
        made.push_back(make(class_rec, &conn, parent, g));
        return made.back();
    }
    MLConnection conn{};
    std::vector<MLObject*> made;
};

// A private server for the suite, a fresh toolkit connection per test and
// a second plain connection that looks at what the toolkit did.
class ObjectServer : public ToolkitServer<24> {
protected:
    void SetUp() override {
        reset_records();
        conn.reset(MLCreateConnection(server->display_name().c_str(), nullptr, "objtest", "QORtest", nullptr));
        ASSERT_NE(conn, nullptr);
        peer = server->open();
    }
    void TearDown() override {
        conn.reset();
        reset_records();
    }

    Display* display() const { return conn->display; }

    // The window as the server sees it, from the second connection.
    bool exists(Window window) {
        XSync(display(), False);
        XWindowAttributes attributes;
        qortest::ErrorTrap trap(peer.get());
        bool ok = XGetWindowAttributes(peer.get(), window, &attributes) != 0;
        return trap.sync() == 0 && ok;
    }
    int map_state(Window window) {
        XSync(display(), False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(peer.get(), window, &attributes);
        return attributes.map_state;
    }
    XWindowAttributes attributes_of(Window window) {
        XSync(display(), False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(peer.get(), window, &attributes);
        return attributes;
    }

    ConnectionPtr conn;
    qortest::DisplayPtr peer;
};

}  // namespace objtest
