// The stub class.
#include "toolkit/object/object_private.h"
#include "toolkit/widgets/stub.h"

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"

// The procedure slots are filled with this file's functions, in the order create, prepare,
// destroy, init, set and event handler; the first slot is left null.
MLClassRec MLStubClassRec{nullptr,    MLCreateStub, MLPrepareStub,     MLDestroyStub,
                          MLStubInit, MLSetStub,    MLStubEventHandler};

// Returns null when there is no connection or the allocation fails. The record is zeroed, so
// event_callback stays null unless an argument sets it. The parent's child handler hears of the
// stub only after its arguments are applied.
MLObject* MLCreateStub(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    auto* stub = static_cast<MLStub*>(MemCalloc(sizeof(MLStub)));
    if (!stub) return nullptr;
    _MLPrepareBaseObject(stub, conn, &MLStubClassRec, parent);
    MLPrepareStub(stub, args, count);
    _MLNotifyChildHandler(stub, MLChildCreated);
    return stub;
}

int MLPrepareStub(MLObject* stub, MLArg* args, int count) {
    // Goes through the class's own set procedure when there is one, so a class that reuses this
    // prepare step still applies its own arguments; otherwise MLSetStub is used.
    const MLSetProc set = stub->class_rec && stub->class_rec->set ? stub->class_rec->set : MLSetStub;
    return set(stub, args, count);
}

// The stub owns nothing beyond the base object, so there is nothing to free here.
int MLDestroyStub(MLObject*, int) { return 1; }

int MLStubInit(MLObject* stub, int map) {
    // A window cannot be empty.
    if (!stub->width) stub->width = 1;
    if (!stub->height) stub->height = 1;
    MLConnection* conn = stub->connection;
    // The window is created from a copy of the connection's default attributes and mask.
    XSetWindowAttributes attributes = conn->window_attributes;
    _MLCreateWindow(stub, conn->window_mask, &attributes, 0, map);
    return 1;
}

int MLSetStub(MLObject* object, MLArg* args, int count) {
    auto* stub = static_cast<MLStub*>(object);
    MLSetBaseArgs(stub, args, count);
    for (int i = 0; i < count; i++) {
        if (args[i].code != MLArgEventCallback) continue;
        stub->event_callback = reinterpret_cast<MLStubEventProc>(args[i].value);
        // Marking the argument consumed keeps later argument passes from acting on it again.
        args[i].code = MLArgConsumed;
    }
    return 1;
}

int MLStubEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    auto* stub = static_cast<MLStub*>(object);
    // The callback sees every event first. When it returns non-zero, the handler stops, so a
    // consumed ConfigureNotify leaves the stored geometry as it was.
    if (stub->event_callback && stub->event_callback(stub, event)) return 1;
    if (event->type != ConfigureNotify || event->xconfigure.window != stub->window) return 0;
    stub->x = static_cast<int16_t>(event->xconfigure.x);
    stub->y = static_cast<int16_t>(event->xconfigure.y);
    stub->width = static_cast<int16_t>(event->xconfigure.width);
    stub->height = static_cast<int16_t>(event->xconfigure.height);
    return 1;
}
