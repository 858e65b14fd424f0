// Feeds a fixed number of synthetic events through the toolkit's default
// dispatcher: each is looked up in the window table among other objects'
// windows and handed to the event handler of a small test object (or, in
// "miss" mode, names a window no object has). Run under callgrind, which
// counts the instructions spent inside the dispatcher.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"

namespace {

constexpr int kOtherObjects = 64;  // a window table as full as a busy screen's
long handled = 0;

int count_event(MLObject*, XEvent*) {
    handled++;
    return 1;
}

int make_window(MLObject* object, int map) {
    MLConnection* conn = object->connection;
    return _MLCreateWindow(object, conn->window_mask, &conn->window_attributes, 0, map) != 0;
}

MLClassRec counting_class{nullptr, nullptr, nullptr, nullptr, make_window, nullptr, count_event};

MLObject* make_object(MLConnection* conn) {
    auto* object = static_cast<MLObject*>(MemCalloc(sizeof(MLObject)));
    if (!object) return nullptr;
    _MLPrepareBaseObject(object, conn, &counting_class, nullptr);
    object->width = object->height = 10;
    _MLManageObject(object, 0);
    return object;
}

}  // namespace

int main(int argc, char** argv) {
    const long events = argc > 1 ? std::atol(argv[1]) : 100000;
    const bool miss = argc > 2 && std::strcmp(argv[2], "miss") == 0;
    if (events <= 0) {
        fprintf(stderr, "usage: %s [events] [hit|miss]\n", argv[0]);
        return 2;
    }
    MLConnection* conn = MLCreateConnection(nullptr, nullptr, "benchdispatch", "QORbench", nullptr);
    if (!conn) {
        fprintf(stderr, "bench_toolkit_dispatch: cannot open the display\n");
        return 1;
    }
    std::vector<MLObject*> objects;
    for (int i = 0; i <= kOtherObjects; i++) objects.push_back(make_object(conn));
    MLObject* target = objects[kOtherObjects / 2];
    XSync(conn->display, False);

    XEvent event{};
    event.xbutton.type = ButtonPress;
    event.xbutton.display = conn->display;
    event.xbutton.window = miss ? conn->private_window : target->window;
    event.xbutton.button = Button1;
    for (long i = 0; i < events; i++) XPutBackEvent(conn->display, &event);

    long consumed = 0;
    for (long i = 0; i < events; i++) {
        XNextEvent(conn->display, &event);
        consumed += _MLDispatchEvent(conn, &event);
    }
    const long expected = miss ? 0 : events;
    printf("events %ld consumed %ld handled %ld\n", events, consumed, handled);
    for (MLObject* object : objects) _MLDestroyObject(object, 1);
    MLDestroyConnection(conn);
    return consumed == expected && handled == expected ? 0 : 1;
}
