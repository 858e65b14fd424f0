// Services the rest of the window manager leans on: the counted server grab,
// a fresh server time, the synthetic ConfigureNotify, the frames queued for
// destruction and the X error handler that only records.
#include <X11/Xatom.h>

#include "tests/wm/wm_in_process.h"  // first: gtest before the X headers
#include "tests/support/wait.h"
#include "tests/support/probes.h"
#include "tests/wm/qorwm_session.h"
#include "wm/lifecycle/destroy_queue.h"

namespace {

using namespace std::chrono_literals;
using namespace wm_in_process;
using WmServices = WmInProcess;

// Only the first grab from a count of zero is silent; a grab while the count is already 1 prints
// BADGRAB naming the old count and still raises it to 2.
TEST_F(WmServices, NestedGrabAndUnbalancedUngrabAreReported) {
    testing::internal::CaptureStderr();
    wm_grab_server();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // With the grab already held, test-and-grab returns 0 and leaves the count at 1.
    EXPECT_EQ(wm_test_and_grab_server(), 0);  // held: the caller leaves it alone
    EXPECT_EQ(wm_server_grab_count, 1);

    testing::internal::CaptureStderr();
    wm_grab_server();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "%WM-E-BADGRAB, bad grab count 1 on grab server\n");
    EXPECT_EQ(wm_server_grab_count, 2);

    testing::internal::CaptureStderr();
    wm_ungrab_server();
    // Releasing from 2 also complains, so only the step from 1 to 0 is treated as balanced.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "%WM-E-BADUNGRAB, bad grab count 2 on ungrab server\n");
    wm_ungrab_server();
    EXPECT_EQ(wm_server_grab_count, 0);

    testing::internal::CaptureStderr();
    // Ungrabbing at zero is reported with count 0.
    wm_ungrab_server();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "%WM-E-BADUNGRAB, bad grab count 0 on ungrab server\n");
    // The count after the unbalanced ungrab is not checked; it is set back so TearDown starts from
    // a known zero.
    wm_server_grab_count = 0;
}

// Checks that test-and-grab returns 1 and takes the grab when the count is zero, and that the grab
// really blocks a second connection until it is released.
TEST_F(WmServices, TestAndGrabGrabsOnlyWhenFree) {
    EXPECT_EQ(wm_test_and_grab_server(), 1);
    EXPECT_EQ(wm_server_grab_count, 1);
    // Another client's requests wait while the grab is held.
    qortest::DisplayPtr other = server.open();
    Atom probe = XInternAtom(display, "QOR_TEST_PROBE", False);
    XChangeProperty(other.get(), DefaultRootWindow(other.get()), probe, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("x"), 1);
    XFlush(other.get());
    // The round trip on the grabbing connection makes the other client's flushed request reach the
    // server before the first check.
    XSync(display, False);
    auto property_set = [&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, DefaultRootWindow(display), probe, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &after, &data);
        if (data) XFree(data);
        // A property that does not exist comes back with type None, so any other type means the
        // other client's change went through.
        return type != None;
    };
    // The other client's ChangeProperty is still held back by the grab.
    EXPECT_FALSE(property_set());
    wm_ungrab_server();
    EXPECT_TRUE(qortest::wait_until(property_set, 10s));
}

TEST_F(WmServices, UpdateTimestampFetchesTheServerTime) {
    // Starting from zero makes a nonzero result proof that the time was fetched rather than left
    // over.
    wm_last_time = 0;
    Time first = wm_update_timestamp();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(wm_last_time, first);
    // The PropertyNotify it provoked was taken out of the queue.
    XEvent event;
    // SetUp selected PropertyChangeMask on wm_window, so an event left in the queue would show
    // that the timestamp fetch did not consume it.
    EXPECT_FALSE(XCheckTypedWindowEvent(display, screen->wm_window, PropertyNotify, &event));
    // Server time does not run backwards, so a second fetch is at least the first.
    EXPECT_GE(wm_update_timestamp(), first);
}

TEST_F(WmServices, SyntheticConfigureTellsTheClientWhereItIs) {
    qortest::DisplayPtr client = server.open();
    Window window = make_window(0, 0);
    // The server must know the window before the client selects on it, or the client's
    // XSelectInput would fail with BadWindow.
    XSync(display, False);  // the window exists before the client selects on it
    // StructureNotifyMask is what lets the client receive the ConfigureNotify sent to its window.
    XSelectInput(client.get(), window, StructureNotifyMask);
    XSync(client.get(), False);
    Window above = make_window(0, 0);
    // The call returns the window it sent the event to; the five numbers and the sibling are
    // deliberately all different so a swapped field shows up.
    EXPECT_EQ(wm_send_synthetic_configure(window, 11, 22, 33, 44, 5, above), window);
    XFlush(display);
    XEvent event{};
    // The wait is bounded at 10 seconds so a missing event fails the test instead of hanging it.
    ASSERT_TRUE(qortest::wait_until(
        [&] { return XCheckTypedWindowEvent(client.get(), window, ConfigureNotify, &event) != 0; }, 10s));
    const XConfigureEvent& configure = event.xconfigure;
    // send_event is set only on events delivered by XSendEvent, which separates this event from a
    // real reconfigure.
    EXPECT_TRUE(configure.send_event);
    EXPECT_EQ(configure.event, window);
    EXPECT_EQ(configure.window, window);
    EXPECT_EQ(configure.x, 11);
    EXPECT_EQ(configure.y, 22);
    EXPECT_EQ(configure.width, 33);
    EXPECT_EQ(configure.height, 44);
    EXPECT_EQ(configure.border_width, 5);
    EXPECT_EQ(configure.above, above);
    EXPECT_FALSE(configure.override_redirect);
}

// The stack ints only provide three distinct addresses; the test compares pointers and never
// builds real frames.
TEST_F(WmServices, DestroyQueueHoldsEachFrameOnceInOrder) {
    int a, b, c;
    auto* first = reinterpret_cast<WmFrame*>(&a);
    auto* second = reinterpret_cast<WmFrame*>(&b);
    auto* third = reinterpret_cast<WmFrame*>(&c);
    // Queueing returns 1 even for a frame already queued, and the duplicate does not move it
    // behind third.
    EXPECT_EQ(wm_queue_frame_destroy(screen, first), 1);
    EXPECT_EQ(wm_queue_frame_destroy(screen, second), 1);
    EXPECT_EQ(wm_queue_frame_destroy(screen, first), 1);  // already queued
    EXPECT_EQ(wm_queue_frame_destroy(screen, third), 1);
    wm_unqueue_frame_destroy(screen, second);  // destroyed by another path meanwhile
    EXPECT_EQ(wm_next_frame_to_destroy(screen), first);
    EXPECT_EQ(wm_next_frame_to_destroy(screen), third);
    // An empty queue yields nullptr.
    EXPECT_EQ(wm_next_frame_to_destroy(screen), nullptr);
}

// Shows that the error handler installed in SetUp turns the failed kill on a frame's window into a
// queued destroy and prints nothing, while a non-frame entry queues nothing.
TEST_F(WmServices, FailedKillQueuesTheFrameSilently) {
    Window client = make_window(0, 0), other_client = make_window(0, 0);
    MLObject* frame = enter(client, WmHashTypeFrame, wmFrameClassPtr);
    enter(other_client, WmHashTypeFrame, &recording_class);  // not a frame: nothing to destroy
    XDestroyWindow(display, client);
    XDestroyWindow(display, other_client);
    testing::internal::CaptureStderr();
    XKillClient(display, client);  // the client is gone: the kill fails
    XKillClient(display, other_client);
    // The sync makes both kill errors reach the handler before stderr is read.
    XSync(display, False);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(wm_next_frame_to_destroy(screen), reinterpret_cast<WmFrame*>(frame));
    // Only the frame's record was queued; the recording-class entry was not.
    EXPECT_EQ(wm_next_frame_to_destroy(screen), nullptr);
}

// BadWindow from a map, a failed GetGeometry and BadMatch from focusing an unmapped window must
// all stay silent, while BadPixmap must be printed.
TEST_F(WmServices, ExpectedErrorsAreQuietAndOthersPrinted) {
    Window gone = make_window(0, 0);
    XDestroyWindow(display, gone);
    testing::internal::CaptureStderr();
    XMapWindow(display, gone);  // BadWindow
    Window root;
    int x, y;
    unsigned w, h, b, d;
    XGetGeometry(display, static_cast<Drawable>(gone), &root, &x, &y, &w, &h, &b, &d);  // GetGeometry
    XSetInputFocus(display, make_window(0, 0), RevertToNone, CurrentTime);              // BadMatch: unmapped
    // The round trip brings all three errors back through the handler before the capture ends.
    XSync(display, False);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    XFreePixmap(display, static_cast<Pixmap>(gone));  // BadPixmap: not expected
    XSync(display, False);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// With a shutdown dialogue recorded on the screen, wm_shutdown returns 0 and only rings the bell
// once.
TEST_F(WmServices, ShutdownRequestWhileTheDialogueIsUpOnlyRings) {
    qortest::BellCounter bells(server.display_name());
    int dialogue_frame;
    screen->shutdown_frame = reinterpret_cast<WmFrame*>(&dialogue_frame);
    EXPECT_EQ(wm_shutdown(), 0);
    EXPECT_TRUE(bells.wait_for(1, 10s));
    // The field points at a local, so it is cleared before the test returns.
    screen->shutdown_frame = nullptr;
    EXPECT_EQ(bells.count_after(display), 1);
}

}  // namespace
