// Helpers on object windows against a real server: event selection, icon
// bitmaps, and points carried between objects that share no parent chain.
#include <gtest/gtest.h>

#include <X11/Xproto.h>

#include "tests/toolkit/object_fixture.h"
#include "toolkit/object/object_private.h"

namespace {

using namespace objtest;

// selected() reads back, through display(), the your_event_mask attribute, which the server fills
// with the asking client's own selection only.
class ObjectWindows : public ObjectServer {
protected:
    // The selection is per client: read the toolkit connection's own.
    long selected(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display(), window, &attributes);
        return attributes.your_event_mask;
    }
};

// Each step adds the mask when on is 1 and removes it when on is 0. Adding ButtonPressMask a
// second time changes nothing, and clearing StructureNotifyMask, which was never selected, leaves
// the other bits alone.
TEST_F(ObjectWindows, SelectingEventsAddsToAndTakesFromTheSelection) {
    // Set before make because every expected value assumes the window starts out selecting
    // ExposureMask.
    event_mask = ExposureMask;
    MLObject* object = make(&plain_class, conn.get(), nullptr);
    _MLManageObject(object, 0);
    struct Step {
        long mask;
        int on;
        long expected;
    } steps[] = {
        {ButtonPressMask | KeyPressMask, 1, ExposureMask | ButtonPressMask | KeyPressMask},
        {ButtonPressMask, 1, ExposureMask | ButtonPressMask | KeyPressMask},
        {KeyPressMask | StructureNotifyMask, 0, ExposureMask | ButtonPressMask},
        {ExposureMask | ButtonPressMask, 0, NoEventMask},
    };
    for (const Step& s : steps) {
        MLSelectEvent(conn.get(), object->window, s.mask, s.on);
        EXPECT_EQ(selected(object->window), s.expected);
    }
    // A window that is gone changes nothing and ends nothing.
    const Window window = object->window;
    _MLDestroyObject(object, 1);
    XSync(display(), False);
    // Returning 0 stops Xlib's default handler, which would end the program, from running. The
    // check shows that MLSelectEvent reads the window first and makes no refused request once that
    // read fails.
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* error) {
        EXPECT_EQ(error->request_code, X_GetWindowAttributes);  // only the read was refused
        return 0;
    });
    MLSelectEvent(conn.get(), window, ButtonPressMask, 1);
    XSync(display(), False);
    XSetErrorHandler(previous);
}

// A mask of width 0 cannot be made, and the expected values show that the bitmap is then dropped
// too. Each pixmap that is made must be one bit deep and is freed after the check.
TEST_F(ObjectWindows, IconsAreMadeWithOrWithoutAMask) {
    static const unsigned char bits[] = {0xff, 0x81, 0x81, 0xff};
    struct Case {
        const char* name;
        const unsigned char* mask_bits;
        int mask_width, mask_height;
        bool bitmap, mask;
    } cases[] = {
        {"no mask", nullptr, 0, 0, true, false},
        {"mask", bits, 8, 4, true, true},
        {"mask that cannot be made", bits, 0, 4, false, false},
    };
    for (const Case& c : cases) {
        // Both fields start nonzero, so the failing case proves that MLMakeIcon writes zero into
        // them rather than leaving them.
        MLIconPixmaps icon{1, 1};
        MLMakeIcon(conn.get(), &icon, bits, 8, 4, c.mask_bits, c.mask_width, c.mask_height);
        EXPECT_EQ(icon.bitmap != 0, c.bitmap) << c.name;
        EXPECT_EQ(icon.mask != 0, c.mask) << c.name;
        for (Pixmap p : {icon.bitmap, icon.mask}) {
            if (!p) continue;
            Window root;
            int x, y;
            unsigned width, height, border, depth;
            ASSERT_TRUE(XGetGeometry(display(), p, &root, &x, &y, &width, &height, &border, &depth));
            EXPECT_EQ(depth, 1u) << c.name;
            XFreePixmap(display(), p);
        }
    }
}

// Point (1, 2) in left, placed at (10, 20), lands in right, placed at (200, 100), as (1+10-200,
// 2+20-100) = (-189, -78). A null object stands for the root, and an object without a window
// yields 0.
TEST_F(ObjectWindows, UnrelatedObjectsAreTranslatedByTheServer) {
    MLObject* left = make(&plain_class, conn.get(), nullptr, {10, 20, 50, 50});
    MLObject* right = make(&plain_class, conn.get(), nullptr, {200, 100, 50, 50});
    MLObject* unmanaged = make(&plain_class, conn.get(), nullptr);
    _MLManageObject(left, 1);
    _MLManageObject(right, 1);
    XSync(display(), False);
    struct Case {
        const MLObject* from;
        const MLObject* to;
        int result;
        int16_t x, y;
    } cases[] = {
        {left, right, 1, 1 + 10 - 200, 2 + 20 - 100},
        {left, nullptr, 1, 1 + 10, 2 + 20},     // to the root
        {nullptr, right, 1, 1 - 200, 2 - 100},  // from the root
        {unmanaged, right, 0, 0, 0},            // no window: nothing to ask
    };
    for (const Case& c : cases) {
        int16_t x = 0, y = 0;
        EXPECT_EQ(_MLTranslateCoordinates(c.from, c.to, 1, 2, &x, &y), c.result);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    for (MLObject* o : {left, right, unmanaged}) _MLDestroyObject(o, 1);
}

}  // namespace
