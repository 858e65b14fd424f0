// Grab bookkeeping: the grab object that sees every event first, and the
// keyboard and pointer grabs, which the toolkit asks the server for only
// once, checked from a second client of the same server.
#include <gtest/gtest.h>

#include "tests/toolkit/object_fixture.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object_private.h"

namespace {

using namespace objtest;

// TearDown releases both server grabs and restores MLMenuGrabPointer to 1, so a test that switched
// pointer grabs off or left a grab held does not affect the next one; made objects are destroyed
// here too.
class Grabs : public ObjectServer {
protected:
    void TearDown() override {
        MLUngrabPointer(display(), CurrentTime);
        MLUngrabKeyboard(conn.get(), CurrentTime);
        MLMenuGrabPointer = 1;
        for (MLObject* o : made) _MLDestroyObject(o, 1);
        ObjectServer::TearDown();
    }
    // Manages and maps the object, then syncs so the window is viewable on the server before a
    // grab, since a grab on an unviewable window fails with GrabNotViewable.
    MLObject* viewable() {
        MLObject* object = make(&plain_class, conn.get(), nullptr, {0, 0, 50, 50});
        _MLManageObject(object, 1);
        XSync(display(), False);
        made.push_back(object);
        return object;
    }
    // What another client gets when it asks for the same grab now.
    int peer_keyboard_grab() {
        // Syncing our own connection first ensures our grab request has reached the server before
        // the peer's competing request is sent.
        XSync(display(), False);
        int result =
            XGrabKeyboard(peer.get(), DefaultRootWindow(peer.get()), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        // A successful peer grab is dropped at once so the server state is as it was before the
        // probe.
        if (result == GrabSuccess) XUngrabKeyboard(peer.get(), CurrentTime);
        XSync(peer.get(), False);
        return result;
    }
    int peer_pointer_grab() {
        XSync(display(), False);
        int result = XGrabPointer(peer.get(), DefaultRootWindow(peer.get()), False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, None, None, CurrentTime);
        if (result == GrabSuccess) XUngrabPointer(peer.get(), CurrentTime);
        XSync(peer.get(), False);
        return result;
    }
    std::vector<MLObject*> made;
};

// Each step records the holder beforehand, captures stderr and formats the expected message with
// that holder and the acting object. An empty format gives an empty string, so only the two failed
// ungrabs must print anything.
TEST_F(Grabs, OnlyOneObjectHoldsTheGrabObject) {
    MLObject* modal = make(&plain_class, conn.get(), nullptr);
    MLObject* other = make(&plain_class, conn.get(), nullptr);
    made = {modal, other};
    struct Step {
        const char* what;
        int (*operation)(MLObject*);
        MLObject* object;
        int result;
        MLObject* holder;
        const char* printed;
    } steps[] = {
        {"grab", _MLGrabEvents, modal, 1, modal, ""},
        {"grab again", _MLGrabEvents, modal, 1, modal, ""},
        {"grab by another", _MLGrabEvents, other, 0, modal, ""},
        {"ungrab by another", _MLUngrabEvents, other, 0, modal, "MLUngrabEvents 0x%lx != 0x%lx"},
        {"ungrab", _MLUngrabEvents, modal, 1, nullptr, ""},
        {"ungrab when free", _MLUngrabEvents, modal, 0, nullptr, "MLUngrabEvents 0x%lx != 0x%lx"},
        {"grab when free", _MLGrabEvents, other, 1, other, ""},
    };
    for (const Step& s : steps) {
        MLObject* before = conn->grab_object;
        testing::internal::CaptureStderr();
        EXPECT_EQ(s.operation(s.object), s.result) << s.what;
        std::string printed = testing::internal::GetCapturedStderr();
        char expected[80] = "";
        snprintf(expected, sizeof expected, s.printed, reinterpret_cast<unsigned long>(before),
                 reinterpret_cast<unsigned long>(s.object));
        EXPECT_EQ(printed, expected) << s.what;
        EXPECT_EQ(conn->grab_object, s.holder) << s.what;
        // MLEventsGrabbed reports exactly whether a holder is recorded.
        EXPECT_EQ(MLEventsGrabbed(conn.get()), s.holder != nullptr) << s.what;
    }
}

// The ClientMessage is addressed to the target's window, but with a grab object set the single
// recorded handler call goes to the modal object.
TEST_F(Grabs, TheGrabObjectSeesEventsFirst) {
    MLObject* target = viewable();
    MLObject* modal = make(&plain_class, conn.get(), nullptr);
    made.push_back(modal);
    ASSERT_EQ(_MLGrabEvents(modal), 1);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target->window;
    calls.clear();
    EXPECT_EQ(_MLDispatchEvent(conn.get(), &event), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object, modal);
}

// A successful grab records the window on the connection, and the peer's probe confirms the server
// really holds the grab.
TEST_F(Grabs, TheKeyboardIsGrabbedOnce) {
    MLObject* object = viewable();
    EXPECT_EQ(MLGrabKeyboard(conn.get(), object->window, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabSuccess);
    EXPECT_EQ(conn->keyboard_grab_window, object->window);
    EXPECT_EQ(peer_keyboard_grab(), AlreadyGrabbed);

    // The second grab is answered without a request to the server.
    const unsigned long next_request = XNextRequest(display());
    EXPECT_EQ(MLGrabKeyboard(conn.get(), object->window, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              AlreadyGrabbed);
    EXPECT_EQ(XNextRequest(display()), next_request);

    // Ungrabbing clears the recorded window, and the peer can now take the keyboard.
    MLUngrabKeyboard(conn.get(), CurrentTime);
    EXPECT_EQ(conn->keyboard_grab_window, 0u);
    EXPECT_EQ(peer_keyboard_grab(), GrabSuccess);
}

// A failed grab leaves keyboard_grab_window at 0, so a later attempt still goes to the server
// instead of being answered as already grabbed.
TEST_F(Grabs, AFailedKeyboardGrabIsNotRemembered) {
    MLObject* object = make(&plain_class, conn.get(), nullptr);
    made.push_back(object);
    _MLManageObject(object, 0);  // never viewable
    EXPECT_EQ(MLGrabKeyboard(conn.get(), object->window, False, GrabModeAsync, GrabModeAsync, CurrentTime),
              GrabNotViewable);
    EXPECT_EQ(conn->keyboard_grab_window, 0u);
}

TEST_F(Grabs, ThePointerIsGrabbedOnce) {
    MLObject* object = viewable();
    // MLPointerGrabbed takes no connection, so the pointer grab state it reports is global rather
    // than per connection.
    EXPECT_EQ(MLPointerGrabbed(), 0);
    EXPECT_EQ(MLGrabPointer(display(), object->window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                            CurrentTime),
              GrabSuccess);
    EXPECT_EQ(MLPointerGrabbed(), 1);
    EXPECT_EQ(peer_pointer_grab(), AlreadyGrabbed);

    const unsigned long next_request = XNextRequest(display());
    EXPECT_EQ(MLGrabPointer(display(), object->window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                            CurrentTime),
              AlreadyGrabbed);
    EXPECT_EQ(XNextRequest(display()), next_request);

    MLUngrabPointer(display(), CurrentTime);
    EXPECT_EQ(MLPointerGrabbed(), 0);
    EXPECT_EQ(peer_pointer_grab(), GrabSuccess);
}

TEST_F(Grabs, WithPointerGrabsSwitchedOffNothingIsGrabbed) {
    MLObject* object = viewable();
    // With MLMenuGrabPointer at 0, MLGrabPointer answers AlreadyGrabbed without asking the server;
    // nothing is recorded and the peer can still grab.
    MLMenuGrabPointer = 0;
    EXPECT_EQ(MLGrabPointer(display(), object->window, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                            CurrentTime),
              AlreadyGrabbed);
    EXPECT_EQ(MLPointerGrabbed(), 0);
    EXPECT_EQ(peer_pointer_grab(), GrabSuccess);
}

}  // namespace
