// The core treats shells and posted menus specially: a top-level shell gets
// a border of 2, and a posted menu holding the grab object gives way to a
// modal object by being cancelled. This program brings stand-ins for the
// two classes, the way the real ones are linked into the window manager.
#include <gtest/gtest.h>

#include "tests/support/xvfb.h"
#include "tests/toolkit/object_test_util.h"

struct MLMenu;

MLCompositeClassRec MLShellClassRec{{&MLCompositeMetaClassRec, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
                                    MLCompositeChildHandler, nullptr};
MLClassRec MLMenuClassRec{};

namespace {

std::vector<const MLObject*> cancelled;

}  // namespace

// A cancelled menu lets go of the grab, as the real one does.
MLMenu* MLCancelMenu(MLMenu* menu, XEvent*) {
    auto* object = reinterpret_cast<MLObject*>(menu);
    cancelled.push_back(object);
    _MLUngrabEvents(object);
    return menu;
}

namespace {

TEST(GrabByMenu, APostedMenuIsCancelledForAModalObject) {
    cancelled.clear();
    MLConnection conn{};
    MLObject menu{}, dialogue{}, other{};
    menu.connection = dialogue.connection = other.connection = &conn;
    menu.class_rec = &MLMenuClassRec;
    dialogue.class_rec = other.class_rec = &objtest::plain_class;

    ASSERT_EQ(_MLGrabEvents(&menu), 1);
    EXPECT_EQ(MLEventsGrabbed(&conn), 0);   // a menu does not count
    EXPECT_EQ(_MLGrabEvents(&dialogue), 1);
    EXPECT_EQ(cancelled, (std::vector<const MLObject*>{&menu}));
    EXPECT_EQ(conn.grab_object, &dialogue);
    EXPECT_EQ(MLEventsGrabbed(&conn), 1);
    // A modal object is never pushed aside.
    EXPECT_EQ(_MLGrabEvents(&other), 0);
    EXPECT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(conn.grab_object, &dialogue);
}

TEST(ShellBorder, OnlyATopLevelShellHasABorder) {
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    MLConnection conn{};
    conn.display = display.get();
    conn.screen = DefaultScreen(display.get());
    conn.black_pixel = BlackPixel(display.get(), conn.screen);

    MLComposite shell{}, top_plain{};
    MLObject inner_shell{};
    for (MLObject* o : {static_cast<MLObject*>(&shell), static_cast<MLObject*>(&top_plain), &inner_shell}) {
        o->connection = &conn;
        o->width = o->height = 20;
    }
    shell.class_rec = inner_shell.class_rec = &MLShellClassRec;
    top_plain.class_rec = &objtest::plain_class;
    inner_shell.parent = &shell;
    struct Case {
        MLObject* object;
        int border;
    } cases[] = {{&shell, 2}, {&top_plain, 0}, {&inner_shell, 0}};
    for (const Case& c : cases) {
        ASSERT_NE(_MLCreateWindow(c.object, 0, nullptr, 0, 0), 0u);
        XWindowAttributes a{};
        XGetWindowAttributes(display.get(), c.object->window, &a);
        EXPECT_EQ(a.border_width, c.border);
    }
}

}  // namespace
