// The core asks an object's class for what sets it apart: a top-level
// shell gets a border of 2, and a holder of the grab object whose class
// can cancel it (a posted menu) gives way to a modal object.
#include <gtest/gtest.h>

#include "tests/support/xvfb.h"
#include "tests/toolkit/object_fixture.h"
#include "toolkit/object/object_private.h"
#include "toolkit/shell/shell.h"
#include "toolkit/widgets/dialogue.h"

namespace {

std::vector<const MLObject*> cancelled;

// A cancelled holder lets go of the grab, as a posted menu does.
void cancel_holder(MLObject* holder) {
    cancelled.push_back(holder);
    _MLUngrabEvents(holder);
}

MLClassRec giving_way_class{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, cancel_holder};
MLClassRec giving_way_subclass{&giving_way_class, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST(GrabByMenu, APostedMenuIsCancelledForAModalObject) {
    for (MLClassRec* holder_class : {&giving_way_class, &giving_way_subclass}) {
        cancelled.clear();
        MLConnection conn{};
        MLObject menu{}, dialogue{}, other{};
        menu.connection = dialogue.connection = other.connection = &conn;
        menu.class_rec = holder_class;
        dialogue.class_rec = other.class_rec = &objtest::plain_class;

        ASSERT_EQ(_MLGrabEvents(&menu), 1);
        EXPECT_EQ(MLEventsGrabbed(&conn), 0);  // a menu does not count
        EXPECT_EQ(_MLGrabEvents(&dialogue), 1);
        EXPECT_EQ(cancelled, (std::vector<const MLObject*>{&menu}));
        EXPECT_EQ(conn.grab_object, &dialogue);
        EXPECT_EQ(MLEventsGrabbed(&conn), 1);
        // A modal object is never pushed aside.
        EXPECT_EQ(_MLGrabEvents(&other), 0);
        EXPECT_EQ(cancelled.size(), 1u);
        EXPECT_EQ(conn.grab_object, &dialogue);
    }
}

TEST(ShellBorder, OnlyATopLevelShellHasABorder) {
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    MLConnection conn{};
    conn.display = display.get();
    conn.screen = DefaultScreen(display.get());
    conn.black_pixel = BlackPixel(display.get(), conn.screen);

    MLComposite shell{}, top_plain{}, dialogue{};
    MLObject inner_shell{};
    for (MLObject* o : {static_cast<MLObject*>(&shell), static_cast<MLObject*>(&top_plain),
                        static_cast<MLObject*>(&dialogue), &inner_shell}) {
        o->connection = &conn;
        o->width = o->height = 20;
    }
    shell.class_rec = inner_shell.class_rec = &MLShellClassRec;
    dialogue.class_rec = &MLDialogueClassRec;  // a subclass of the shell
    top_plain.class_rec = &objtest::plain_class;
    inner_shell.parent = &shell;
    struct Case {
        MLObject* object;
        int border;
    } cases[] = {{&shell, 2}, {&top_plain, 0}, {&dialogue, 2}, {&inner_shell, 0}};
    for (const Case& c : cases) {
        ASSERT_NE(_MLCreateWindow(c.object, 0, nullptr, 0, 0), 0u);
        XWindowAttributes a{};
        XGetWindowAttributes(display.get(), c.object->window, &a);
        EXPECT_EQ(a.border_width, c.border);
    }
}

}  // namespace
