// Dialogues on a private server: how a simple dialogue is laid out and
// described to the window manager, centring, ending it once by a button,
// a close request or a call, the modal loop, and events under its grab.
#include "tests/toolkit/shell_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "tests/support/xtest_input.h"
#include "tests/support/capture.h"
#include "toolkit/drawing/builtin_bitmaps.h"
#include "toolkit/object/object_private.h"
#include "toolkit/shell/shell_private.h"
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "toolkit/widgets/dialogue.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/stub.h"

namespace {

using namespace std::chrono_literals;

// Shared by every dialogue a test builds: it logs each index the done callback receives and
// controls how the callback behaves.
struct DoneRecord {
    std::vector<int> indexes;
    // A nonzero answer asks the dialogue to destroy itself, as the destroy tests below rely on.
    int result = 0;                 // what the callback answers
    bool destroy_directly = false;  // destroys the dialogue inside the callback
};

// Done callback given to every built dialogue. It logs the index and, when asked, destroys the
// dialogue itself before returning the chosen answer, so the tests can check that the dialogue
// survives being destroyed from inside its own callback.
int record_done(MLObject* dialogue, void* data, int index) {
    auto* record = static_cast<DoneRecord*>(data);
    record->indexes.push_back(index);
    if (record->destroy_directly) _MLDestroyObject(dialogue, 1);
    return record->result;
}

// Label inserter that always fails, used to make dialogue creation fail after it has started.
MLObject* null_label(MLObject*, int, int, const char*) { return nullptr; }

// Pre-show hook. A null target centres the dialogue on the screen rather than on an object.
void centre_on_screen(MLObject* dialogue, void*) { MLCenterDialogue(dialogue, nullptr); }

class DialogueTest : public shelltest::ShellServer {
protected:
    // Destroys only the dialogues still listed as shells, since some tests have already destroyed
    // theirs, and then runs the base teardown.
    void TearDown() override {
        for (MLObject* dialogue : dialogues)
            if (_MLIsListedShell(conn.get(), dialogue)) _MLDestroyObject(dialogue, 1);
        ShellServer::TearDown();
    }

    // Builds a simple dialogue with the message inserted as a label and the fixture's record as
    // callback data. The close index defaults to 7. Each dialogue is remembered for teardown. The
    // XSync lets the peer connection see the new window and its properties.
    MLDialogue* build(const MLLabelSet& labels, int bitmap = -1, int flags = 0, MLObject* transient_for = nullptr,
                      MLDialoguePreShowProc pre_show = nullptr, int close_index = 7) {
        auto* dialogue = static_cast<MLDialogue*>(
            MLCreateSimpleDialogue(conn.get(), transient_for, bitmap, flags, "dialogue", "Dialogue", "Question",
                                   "question", labels.labels, labels.count, 0, close_index, MLDialogueInsertLabel,
                                   "Really shut down?", pre_show, nullptr, record_done, &done));
        if (dialogue) dialogues.push_back(dialogue);
        XSync(display(), False);
        return dialogue;
    }

    // Returns the first child that is a label or a subclass of one, or nullptr when there is none.
    MLObject* label_of(MLDialogue* dialogue) {
        for (MLObject* child = dialogue->children.first; child; child = child->next_sibling)
            if (_MLIsSubclass(child, &MLLabelClassRec)) return child;
        return nullptr;
    }

    // The centre of a button on the root.
    void click_button(qortest::XTestInput& input, MLObject* button, unsigned which = Button1) {
        // The sync makes sure the button's window exists and is placed before its centre is
        // translated to root coordinates. The pointer is then moved there and clicked through
        // XTEST.
        int x = 0, y = 0;
        Window child = 0;
        XSync(display(), False);
        XTranslateCoordinates(display(), button->window, DefaultRootWindow(display()), button->width / 2,
                              button->height / 2, &x, &y, &child);
        input.move_pointer(x, y);
        input.click(which);
    }

    // Plays the window manager: sends WM_DELETE_WINDOW under WM_PROTOCOLS from the peer
    // connection. The sync makes sure the message has reached the server before the test goes on.
    void send_delete(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(peer.get(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(peer.get(), "WM_DELETE_WINDOW", False));
        XSendEvent(peer.get(), window, False, NoEventMask, &event);
        XSync(peer.get(), False);
    }

    DoneRecord done;
    // Every dialogue built, kept so that teardown can destroy any left over.
    std::vector<MLObject*> dialogues;
};

TEST_F(DialogueTest, LayoutFollowsSymbolMessageAndButtons) {
    struct Case {
        const char* what;
        const MLLabelSet* labels;
        int bitmap;
        int flags;
    };
    const MLLabelSet none{0, nullptr};
    // The last case uses a symbol index outside the table of built-in bitmaps.
    const Case cases[] = {
        {"no buttons, no symbol", &none, -1, 0},
        {"two buttons with the warning symbol", &mlsa_YesNo, MLBitmapWarning, 0},
        {"one button, wide margins", &mlsa_OK, MLBitmapInfo, MLDialogueWideMargins},
        {"missing symbol is left out", &mlsa_OKCancel, 99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MLDialogue* dialogue = build(*c.labels, c.bitmap, c.flags);
        ASSERT_NE(dialogue, nullptr);
        // The margin is 6, plus twice the shadow width with wide margins. For example, a shadow of
        // 2 gives 6 + 4 = 10.
        const int margin = 6 + ((c.flags & MLDialogueWideMargins) ? 2 * dialogue->shadow_width : 0);
        EXPECT_EQ(dialogue->margin, margin);
        MLObject* label = label_of(dialogue);
        ASSERT_NE(label, nullptr);

        const int bitmap_width = dialogue->bitmap ? dialogue->bitmap->width : 0;
        const int bitmap_height = dialogue->bitmap ? dialogue->bitmap->height : 0;
        // Only indexes 0 through 13 give a symbol; 99 and -1 give none.
        EXPECT_EQ(dialogue->bitmap != nullptr, c.bitmap >= 0 && c.bitmap < 14);
        // With a symbol, the message starts after margin, symbol, margin and another 6. For
        // example, margin 6 and a 32-wide symbol give 6 + 32 + 6 + 6 = 50.
        EXPECT_EQ(label->x, dialogue->bitmap ? margin + bitmap_width + margin + 6 : margin);
        EXPECT_EQ(dialogue->width, label->x + label->width + margin);
        // The shorter of symbol and message is centred against the taller.
        const int content = std::max(bitmap_height, static_cast<int>(label->height));
        if (dialogue->bitmap) {
            // For example, content 40 and a symbol 32 high put the symbol at margin + 4.
            EXPECT_EQ(dialogue->bitmap_y, margin + (content - bitmap_height) / 2);
            EXPECT_EQ(label->y, margin + (content - label->height) / 2);
        }
        // Buttons, or the bottom edge when there are no buttons, start 12 below the taller of
        // symbol and message.
        const int below_message = margin + content + 12;
        if (c.labels->count == 0) {
            EXPECT_EQ(dialogue->button_box, nullptr);
            EXPECT_EQ(dialogue->height, below_message);
        } else {
            ASSERT_NE(dialogue->button_box, nullptr);
            EXPECT_EQ(dialogue->button_box->y, below_message);
            // With margin 6 this reduces to the bottom of the button box. Wide margins add only
            // the extra beyond 6.
            EXPECT_EQ(dialogue->height, below_message + dialogue->button_box->height + margin - 6);
            // Asking for the index one past the last button gives nullptr.
            EXPECT_EQ(MLButtonBoxGetButton(dialogue->button_box, c.labels->count), nullptr);
            EXPECT_STREQ(static_cast<MLButton*>(MLButtonBoxGetButton(dialogue->button_box, 0))->label,
                         c.labels->labels[0]);
        }
        // Without MLDialogueMapRaised, building leaves the dialogue unmapped.
        EXPECT_EQ(map_state(dialogue->window), IsUnmapped);
    }
}

TEST_F(DialogueTest, WindowManagerSeesAFixedSizeTransientDialogue) {
    MLShell* owner = managed({}, 1);
    MLDialogue* dialogue = build(mlsa_YesNo, MLBitmapQuestion, 0, owner);
    ASSERT_NE(dialogue, nullptr);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(peer.get(), dialogue->window, &hints, &supplied));
    // All four size flags are set, and the minimum and maximum both equal the current size, so the
    // window manager cannot resize it.
    EXPECT_EQ(hints.flags & (PSize | PMinSize | PMaxSize | PBaseSize), PSize | PMinSize | PMaxSize | PBaseSize);
    EXPECT_EQ(hints.min_width, dialogue->width);
    EXPECT_EQ(hints.max_width, dialogue->width);
    EXPECT_EQ(hints.min_height, dialogue->height);
    EXPECT_EQ(hints.max_height, dialogue->height);

    auto motif = read_back(dialogue->window, "_MOTIF_WM_HINTS");
    ASSERT_TRUE(motif);
    ASSERT_GE(motif->items.size(), 2u);
    EXPECT_TRUE(motif->items[0] & MLMotifFunctionsValid);
    EXPECT_EQ(motif->items[1], 0x13);  // everything but resize and maximize

    Window owner_window = 0;
    // The transient-for hint names the owner's window.
    ASSERT_TRUE(XGetTransientForHint(peer.get(), dialogue->window, &owner_window));
    EXPECT_EQ(owner_window, owner->window);
    auto protocols = read_back(dialogue->window, "WM_PROTOCOLS");
    ASSERT_TRUE(protocols);
    // The only protocol offered is WM_DELETE_WINDOW.
    EXPECT_EQ(protocols->items, std::vector<long>{static_cast<long>(XInternAtom(peer.get(), "WM_DELETE_WINDOW", 0))});
}

TEST_F(DialogueTest, MotifFunctionsAreLeftAloneWhenAsked) {
    MLDialogue* dialogue = build(mlsa_OK, -1, MLDialogueKeepMotifFunctions);
    ASSERT_NE(dialogue, nullptr);
    // With this flag the property is not written at all.
    EXPECT_FALSE(read_back(dialogue->window, "_MOTIF_WM_HINTS"));
}

TEST_F(DialogueTest, MapRaisedAtOnceWhenAsked) {
    MLDialogue* dialogue = build(mlsa_OK, -1, MLDialogueMapRaised);
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(map_state(dialogue->window), IsViewable);
}

TEST_F(DialogueTest, BuildFailsWithoutALabel) {
    // Creation fails in three ways: with no label inserter, with a negative button count, and with
    // an inserter that returns nullptr.
    EXPECT_EQ(MLCreateSimpleDialogue(conn.get(), nullptr, -1, 0, "d", "D", "t", "i", mlsa_OK.labels, 1, 0, 0, nullptr,
                                     "m", nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(MLCreateSimpleDialogue(conn.get(), nullptr, -1, 0, "d", "D", "t", "i", mlsa_OK.labels, -1, 0, 0,
                                     MLDialogueInsertLabel, "m", nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(MLCreateSimpleDialogue(conn.get(), nullptr, -1, 0, "d", "D", "t", "i", mlsa_OK.labels, 1, 0, 0,
                                     null_label, "m", nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(conn->first_shell, nullptr);  // the partly built dialogue is gone
}

TEST_F(DialogueTest, CentresOnTheScreenBeforeItIsPlaced) {
    MLDialogue* dialogue = build(mlsa_OK, -1, 0, nullptr, centre_on_screen);
    ASSERT_NE(dialogue, nullptr);
    // The expected position assumes the private server's screen is 640 by 480.
    EXPECT_EQ(dialogue->x, (640 - dialogue->width) / 2);
    EXPECT_EQ(dialogue->y, (480 - dialogue->height) / 2);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(peer.get(), dialogue->window, &hints, &supplied));
    // The hints carry center gravity and user-given position and size.
    EXPECT_EQ(hints.win_gravity, CenterGravity);
    EXPECT_EQ(hints.flags & (USPosition | USSize | PPosition | PWinGravity),
              USPosition | USSize | PPosition | PWinGravity);
    XWindowAttributes attributes{};
    XGetWindowAttributes(peer.get(), dialogue->window, &attributes);
    // The window itself is placed at the centred position.
    EXPECT_EQ(attributes.x, dialogue->x);
    EXPECT_EQ(attributes.y, dialogue->y);
}

TEST_F(DialogueTest, CentresOnAnObjectWithoutMovingTheWindow) {
    MLShell* owner = managed({{MLArgX, 100}, {MLArgY, 50}}, 0);  // 100 x 80
    MLDialogue* dialogue = build(mlsa_OK);
    ASSERT_NE(dialogue, nullptr);
    MLCenterDialogue(dialogue, owner);
    int owner_x = 0, owner_y = 0;  // inside its border
    Window child = 0;
    XTranslateCoordinates(peer.get(), owner->window, DefaultRootWindow(peer.get()), 0, 0, &owner_x, &owner_y, &child);
    // Centring uses the owner's position in root coordinates and its 100 by 80 size.
    EXPECT_EQ(dialogue->x, owner_x + (100 - dialogue->width) / 2);
    EXPECT_EQ(dialogue->y, owner_y + (80 - dialogue->height) / 2);
    XWindowAttributes attributes{};
    XGetWindowAttributes(peer.get(), dialogue->window, &attributes);
    // Only the dialogue's recorded x and y change: the already created window stays at 0.
    EXPECT_EQ(attributes.x, 0);
    // An object without a window centres on the screen.
    MLObject unmanaged{};
    unmanaged.width = 10;
    unmanaged.height = 10;
    MLCenterDialogue(dialogue, &unmanaged);
    EXPECT_EQ(dialogue->x, (640 - dialogue->width) / 2);
}

TEST_F(DialogueTest, PressingAButtonReportsItsIndexOnce) {
    MLDialogue* dialogue = build(mlsa_YesNo, -1, MLDialogueMapRaised);
    ASSERT_NE(dialogue, nullptr);
    // The click only reaches the button once the raised dialogue is actually viewable.
    ASSERT_TRUE(pump_until([&] { return map_state(dialogue->window) == IsViewable; }));
    qortest::XTestInput input(server->display_name());
    MLObject* no = MLButtonBoxGetButton(dialogue->button_box, 1);
    ASSERT_NE(no, nullptr);
    click_button(input, no);
    ASSERT_TRUE(pump_until([&] { return !done.indexes.empty(); }));
    EXPECT_EQ(done.indexes, std::vector<int>{1});
    EXPECT_EQ(dialogue->pressed_index, 1);

    // Later presses, a close request and calls do not end it again.
    click_button(input, MLButtonBoxGetButton(dialogue->button_box, 0));
    send_delete(dialogue->window);
    // A valid index is still answered with 1, yet the callback does not run again.
    EXPECT_EQ(MLDialoguePressButton(dialogue, 0), 1);
    MLCancelDialogue(dialogue);
    // Lets the queued click and close request be handled before the final check.
    settle(input.display());
    EXPECT_EQ(done.indexes, std::vector<int>{1});
}

TEST_F(DialogueTest, CloseRequestReportsTheCloseIndex) {
    // A close request reports the close index, here 5, rather than a button index.
    MLDialogue* dialogue = build(mlsa_OKCancel, -1, MLDialogueMapRaised, nullptr, nullptr, 5);
    ASSERT_NE(dialogue, nullptr);
    send_delete(dialogue->window);
    ASSERT_TRUE(pump_until([&] { return !done.indexes.empty(); }));
    EXPECT_EQ(done.indexes, std::vector<int>{5});
}

TEST_F(DialogueTest, CallsEndItByIndexOrWithdrawn) {
    MLDialogue* pressed = build(mlsa_YesNo);
    ASSERT_NE(pressed, nullptr);
    // The indexes 2 and -1 lie outside the two buttons: they return 0 and call nothing.
    EXPECT_EQ(MLDialoguePressButton(pressed, 2), 0);
    EXPECT_EQ(MLDialoguePressButton(pressed, -1), 0);
    EXPECT_TRUE(done.indexes.empty());
    EXPECT_EQ(MLDialoguePressButton(pressed, 1), 1);
    EXPECT_EQ(done.indexes, std::vector<int>{1});

    MLDialogue* cancelled = build(mlsa_YesNo, -1, MLDialogueMapRaised, nullptr, nullptr, 3);
    ASSERT_NE(cancelled, nullptr);
    // Cancelling returns the dialogue, reports its close index 3 and unmaps it.
    EXPECT_EQ(MLCancelDialogue(cancelled), cancelled);
    EXPECT_EQ(done.indexes, (std::vector<int>{1, 3}));
    EXPECT_EQ(map_state(cancelled->window), IsUnmapped);
}

TEST_F(DialogueTest, DoneEventFromAStrangerChangesNothing) {
    MLDialogue* dialogue = build(mlsa_YesNo);
    ASSERT_NE(dialogue, nullptr);
    MLShell* other = managed();
    MLArg pairs[] = {{MLArgLabel, reinterpret_cast<intptr_t>("Stray")}};
    MLObject* stray = MLCreateButton(conn.get(), dialogue, pairs, 1);  // in the dialogue, not in its box
    ASSERT_NE(stray, nullptr);
    // Captures standard error so that the exact warnings can be compared.
    qortest::StderrCapture capture;
    // Another shell and a null object both return nullptr and warn "unknown obj in callback". The
    // stray button inside the dialogue returns the dialogue but warns "unknown button invoked".
    // None of these calls ends the dialogue.
    EXPECT_EQ(MLDialogueDoDoneEvent(other, nullptr, 0), nullptr);
    EXPECT_EQ(MLDialogueDoDoneEvent(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(MLDialogueDoDoneEvent(stray, nullptr, 0), dialogue);
    EXPECT_EQ(capture.text(),
              "MLDialogue:  unknown obj in callback\nMLDialogue:  unknown obj in callback\n"
              "MLDialogue: unknown button invoked\n");
    EXPECT_TRUE(done.indexes.empty());
    EXPECT_FALSE(dialogue->done);
}

TEST_F(DialogueTest, DoneCallbackMayHaveTheDialogueDestroyed) {
    struct Case {
        const char* what;
        int result;
        bool destroy_directly;
    };
    const Case cases[] = {
        {"asks for it by its answer", 1, false},
        {"destroys it inside the callback", 0, true},
        {"both", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh record for each case, so answers and indexes from earlier cases do not carry over.
        done = DoneRecord{};
        done.result = c.result;
        done.destroy_directly = c.destroy_directly;
        MLDialogue* dialogue = build(mlsa_YesNo, -1, MLDialogueMapRaised);
        ASSERT_NE(dialogue, nullptr);
        const Window window = dialogue->window;
        ASSERT_TRUE(pump_until([&] { return map_state(window) == IsViewable; }));
        qortest::XTestInput input(server->display_name());
        click_button(input, MLButtonBoxGetButton(dialogue->button_box, 0));
        // In every case the window is destroyed and the callback runs once, even when both the
        // answer and the callback ask for destruction.
        EXPECT_TRUE(pump_until([&] { return !exists(window); }));
        EXPECT_EQ(done.indexes, std::vector<int>{0});
        EXPECT_FALSE(_MLIsListedShell(conn.get(), dialogue));
        // These dialogues are already gone, so teardown must not see them.
        dialogues.clear();
    }
}

// Presses a dialogue button through XTEST from inside the modal loop.
struct ModalPress {
    DialogueTest* test;
    MLDialogue* dialogue;
    int index;
    qortest::XTestInput* input;
};

class ModalDialogueTest : public DialogueTest {
protected:
    // Timer callback that runs inside the modal loop. The cast to ModalDialogueTest is needed
    // because the protected click_button may only be reached through the derived type from this
    // static member.
    static int press_later(MLConnection* conn, MLTimerRec* timer) {
        auto* press = static_cast<ModalPress*>(timer->client_data);
        XSync(conn->display, False);
        static_cast<ModalDialogueTest*>(press->test)
            ->click_button(*press->input, MLButtonBoxGetButton(press->dialogue->button_box, press->index));
        return 1;
    }
};

TEST_F(ModalDialogueTest, LoopReturnsThePressedIndex) {
    struct Case {
        const char* what;
        int destroy;
        int system_modal;
        long input_mode;
    };
    const Case cases[] = {
        {"application modal, kept", 0, 0, MLMotifFullApplicationModal},
        {"system modal, destroyed", 1, 1, MLMotifSystemModal},
    };
    qortest::XTestInput input(server->display_name());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        done = DoneRecord{};
        MLDialogue* dialogue = build(mlsa_OKCancel);
        ASSERT_NE(dialogue, nullptr);
        const Window window = dialogue->window;
        ModalPress press{this, dialogue, 1, &input};
        // The timer is set before the call because MLDoModalDialogue blocks until the dialogue
        // ends.
        MLAddTimer(conn.get(), &press, 20, press_later);
        // The loop returns the pressed index, here 1, and the grab is released afterwards.
        EXPECT_EQ(MLDoModalDialogue(dialogue, c.destroy, c.system_modal), 1);
        EXPECT_EQ(done.indexes, std::vector<int>{1});
        EXPECT_EQ(conn->grab_object, nullptr);
        if (c.destroy) {
            EXPECT_FALSE(exists(window));
            // The destroyed dialogue is dropped from the teardown list.
            dialogues.pop_back();
        } else {
            // A kept dialogue records its input mode and also writes it as the fourth item of
            // _MOTIF_WM_HINTS.
            EXPECT_EQ(dialogue->motif_hints.input_mode, c.input_mode);
            auto motif = read_back(window, "_MOTIF_WM_HINTS");
            ASSERT_TRUE(motif);
            ASSERT_GE(motif->items.size(), 4u);
            EXPECT_EQ(motif->items[3], c.input_mode);
        }
    }
}

TEST_F(ModalDialogueTest, DestroyAskedByTheCallbackAndTheLoopHappensOnce) {
    // The callback's answer asks for destruction, and the loop is told to destroy as well.
    done.result = 1;
    MLDialogue* dialogue = build(mlsa_YesNo);
    ASSERT_NE(dialogue, nullptr);
    const Window window = dialogue->window;
    qortest::XTestInput input(server->display_name());
    ModalPress press{this, dialogue, 0, &input};
    MLAddTimer(conn.get(), &press, 20, press_later);
    // The loop returns index 0. Afterwards the window is gone and no shell remains, so the
    // dialogue was destroyed exactly once.
    EXPECT_EQ(MLDoModalDialogue(dialogue, 1, 0), 0);
    dialogues.clear();
    settle();  // lets a queued destroy run, if one were left
    EXPECT_FALSE(exists(window));
    EXPECT_EQ(conn->first_shell, nullptr);
}

TEST_F(ModalDialogueTest, RefusedWithoutADialogueOrWhileAnotherHoldsTheGrab) {
    // The loop refuses and returns -1 for a null object, for a shell that is not a dialogue, and
    // while another object holds the grab. A refused call leaves the grab with its holder and does
    // not end the dialogue.
    EXPECT_EQ(MLDoModalDialogue(nullptr, 0, 0), -1);
    MLShell* other = managed();
    MLDialogue* dialogue = build(mlsa_OK);
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(MLDoModalDialogue(other, 0, 0), -1);  // not a dialogue
    ASSERT_TRUE(_MLGrabEvents(other));
    EXPECT_EQ(MLDoModalDialogue(dialogue, 0, 0), -1);
    EXPECT_EQ(conn->grab_object, other);
    EXPECT_FALSE(dialogue->done);
    _MLUngrabEvents(other);
}

TEST_F(DialogueTest, UnderItsGrabOtherObjectsGetNoInput) {
    MLDialogue* dialogue = build(mlsa_YesNo);
    ASSERT_NE(dialogue, nullptr);
    MLShell* other = managed();
    MLObject* inside = MLButtonBoxGetButton(dialogue->button_box, 0);
    Window stranger = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 5, 5, 0, 0, 0);
    ASSERT_TRUE(_MLGrabEvents(dialogue));

    struct Case {
        int type;
        bool consumed_for_other_object;
    };
    const Case cases[] = {
        {KeyPress, true},    {ButtonPress, true}, {KeyRelease, true},    {ButtonRelease, true},
        {EnterNotify, true}, {LeaveNotify, true}, {MotionNotify, false}, {Expose, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        for (Window window : {other->window, inside->window, stranger}) {
            XEvent event{};
            event.type = c.type;
            event.xany.window = window;
            event.xany.display = display();
            // Only input events aimed at another object's window are consumed. The dialogue's own
            // button and the unknown window pass through, as do motion and expose events for every
            // window.
            const bool expected = window == other->window && c.consumed_for_other_object;
            EXPECT_EQ(MLDialogueEventHandler(dialogue, &event) != 0, expected) << "window " << window;
        }
    }
    _MLUngrabEvents(dialogue);
    // Without the grab nothing of others is taken.
    XEvent press{};
    press.type = ButtonPress;
    press.xany.window = other->window;
    EXPECT_EQ(MLDialogueEventHandler(dialogue, &press), 0);
    XDestroyWindow(display(), stranger);
}

TEST_F(DialogueTest, ClickOnAnotherObjectUnderTheGrabRingsTheBell) {
    MLDialogue* dialogue = build(mlsa_OK, -1, MLDialogueMapRaised);
    ASSERT_NE(dialogue, nullptr);
    int pressed = 0;
    MLShell* other = managed({{MLArgX, 400}, {MLArgY, 300}}, 1);
    // The other shell's user data points at the counter, which the button's callback increments
    // through its parent.
    other->user_data = reinterpret_cast<intptr_t>(&pressed);
    MLArg pairs[] = {{MLArgLabel, reinterpret_cast<intptr_t>("Other")},
                     {MLArgCallback, reinterpret_cast<intptr_t>(+[](MLObject* object, XEvent*, intptr_t) {
                          ++*reinterpret_cast<int*>(object->parent->user_data);
                          return object;
                      })}};
    MLObject* button = MLCreateButton(conn.get(), other, pairs, 2);
    ASSERT_NE(button, nullptr);
    _MLManageObject(button, 1);
    ASSERT_TRUE(pump_until([&] { return map_state(button->window) == IsViewable; }));
    ASSERT_TRUE(_MLGrabEvents(dialogue));

    qortest::BellCounter bells(server->display_name());
    qortest::XTestInput input(server->display_name());
    click_button(input, button);
    // Under the dialogue's grab, clicking the other button only rings the bell; its callback never
    // runs.
    EXPECT_TRUE(pump_until([&] { return bells.count() >= 1; }));
    settle(input.display());
    EXPECT_EQ(pressed, 0);
    _MLUngrabEvents(dialogue);
}

}  // namespace

namespace {

class DialogueStackingTest : public DialogueTest {
protected:
    // Position of the window among the root's children, bottom first.
    int stacking_index(Window window) {
        XSync(display(), False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(peer.get(), DefaultRootWindow(peer.get()), &root, &parent, &children, &count);
        int index = -1;
        for (unsigned i = 0; i < count; i++)
            if (children[i] == window) index = static_cast<int>(i);
        if (children) XFree(children);
        return index;
    }
    // Feeds a synthetic ButtonPress straight to the dialogue's handler, without any round trip to
    // the server.
    int press(MLDialogue* dialogue, unsigned button) {
        XEvent event{};
        event.type = ButtonPress;
        event.xbutton.window = dialogue->window;
        event.xbutton.button = button;
        return MLDialogueEventHandler(dialogue, &event);
    }
};

TEST_F(DialogueStackingTest, ClicksRaiseOrPutItJustAboveItsOwner) {
    MLShell* owner = managed({}, 1);
    MLDialogue* dialogue = build(mlsa_OK, -1, MLDialogueMapRaised, owner);
    ASSERT_NE(dialogue, nullptr);
    MLShell* other = managed({}, 1);  // on top of both
    ASSERT_GT(stacking_index(other->window), stacking_index(dialogue->window));

    // Button 3 puts a dialogue that has an owner just above the owner, and button 1 raises it to
    // the top. Button 2 is also consumed, but the test does not check its stacking.
    EXPECT_EQ(press(dialogue, Button3), 1);
    EXPECT_EQ(stacking_index(dialogue->window), stacking_index(owner->window) + 1);
    EXPECT_EQ(press(dialogue, Button1), 1);
    EXPECT_GT(stacking_index(dialogue->window), stacking_index(other->window));
    EXPECT_EQ(press(dialogue, Button2), 1);

    // A modal dialogue stays where it is.
    MLShellSetModal(dialogue, MLMotifFullApplicationModal);
    const int before = stacking_index(dialogue->window);
    EXPECT_EQ(press(dialogue, Button3), 1);
    EXPECT_EQ(stacking_index(dialogue->window), before);
}

TEST_F(DialogueStackingTest, WithoutAnOwnerButtonThreeLowers) {
    MLShell* below = managed({}, 1);
    MLDialogue* dialogue = build(mlsa_OK, -1, MLDialogueMapRaised);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_GT(stacking_index(dialogue->window), stacking_index(below->window));
    // Without an owner, button 3 lowers the dialogue beneath the other shell.
    EXPECT_EQ(press(dialogue, Button3), 1);
    EXPECT_LT(stacking_index(dialogue->window), stacking_index(below->window));
}

}  // namespace
