// The stub on a private server: its window, its event callback first, and
// its own geometry from ConfigureNotify.
#include "tests/toolkit/shell_fixture.h"

#include "toolkit/object/object_private.h"
#include "toolkit/widgets/stub.h"

namespace {

// Records the type of the last event the callback saw, so the test can check it ran even when it
// did not consume the event.
int seen_type = 0;
// Claims only button presses; any other event type is left unconsumed by the callback.
int consume_presses(MLObject*, XEvent* event) {
    seen_type = event->type;
    return event->type == ButtonPress;
}

class StubTest : public shelltest::ShellServer {};

// With no arguments, the stub still gets a server window, sized 1x1.
TEST_F(StubTest, EmptyStubGetsAOnePixelWindow) {
    MLShell* parent = create();
    MLObject* stub = MLCreateStub(conn.get(), parent, nullptr, 0);
    ASSERT_NE(stub, nullptr);
    _MLManageObject(stub, 1);
    XSync(display(), False);
    EXPECT_EQ(stub->width, 1);
    EXPECT_EQ(stub->height, 1);
    EXPECT_TRUE(exists(stub->window));
}

TEST_F(StubTest, CallbackSeesEventsFirst) {
    MLShell* parent = create();
    MLArg pairs[] = {
        {MLArgWidth, 20}, {MLArgHeight, 10}, {MLArgEventCallback, reinterpret_cast<intptr_t>(consume_presses)}};
    MLObject* stub = MLCreateStub(conn.get(), parent, pairs, 3);
    ASSERT_NE(stub, nullptr);
    // The stub marks the callback argument as consumed once it has taken it.
    EXPECT_EQ(pairs[2].code, MLArgConsumed);
    _MLManageObject(stub, 0);

    struct Case {
        int type;
        int consumed;
    };
    // ConfigureNotify comes back consumed even though the callback returns 0 for it, and the stub
    // takes its 33x44 size from that event.
    for (const Case c : {Case{ButtonPress, 1}, Case{ConfigureNotify, 1}, Case{KeyPress, 0}}) {
        SCOPED_TRACE(c.type);
        XEvent event{};
        event.type = c.type;
        event.xany.window = stub->window;
        event.xconfigure.window = stub->window;
        event.xconfigure.width = 33;
        event.xconfigure.height = 44;
        seen_type = 0;
        EXPECT_EQ(MLStubEventHandler(stub, &event), c.consumed);
        EXPECT_EQ(seen_type, c.type);
    }
    EXPECT_EQ(stub->width, 33);
    EXPECT_EQ(stub->height, 44);
    // A null event callback clears the callback, after which a press is no longer consumed.
    MLArg none{MLArgEventCallback, 0};
    MLSetStub(stub, &none, 1);
    XEvent press{};
    press.type = ButtonPress;
    press.xany.window = stub->window;
    EXPECT_EQ(MLStubEventHandler(stub, &press), 0);
}

}  // namespace
