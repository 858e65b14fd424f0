// Even spacing of a row or column of objects in an area.
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

// Returns 0 and moves nothing when the objects' sizes on the axis exceed the room. A null entry
// takes no space but still gets its gap.
int MLRespaceObjects(int horizontal, MLObject** objects, int count, int x, int y, int width, int height) {
    if (!objects || count < 1) return 0;
    long sum = 0;
    for (int i = 0; i < count; i++)
        if (objects[i]) sum += horizontal ? objects[i]->width : objects[i]->height;
    const long room = horizontal ? width : height;
    if (room < sum) return 0;
    const long spare = room - sum;
    // For example, room 100 and two objects of 30 give spare 40, gap 13 and rest 1. The objects
    // land at x+13 and x+57, and 13 stays at the end.
    const long gap = spare / (count + 1L);
    long rest = spare - gap * (count + 1L);
    long at = horizontal ? x : y;
    for (int i = 0; i < count; i++) {
        MLObject* object = objects[i];
        at += gap;
        if (object) {
            // Only the position changes. The other coordinate is the area's own x or y.
            _MLConfigureObject(object, MLGeometryX | MLGeometryY, horizontal ? static_cast<int>(at) : x,
                               horizontal ? y : static_cast<int>(at), 0, 0);
            at += horizontal ? object->width : object->height;
        }
        if (rest > 0) {
            at++;
            rest--;
        }
    }
    return 1;
}
