// The dialogue class: its events, how it ends, its modal loop and centring.
#include "toolkit/object/object_private.h"
#include "toolkit/widgets/dialogue.h"

#include <X11/Xutil.h>
#include <cstdio>

#include "toolkit/drawing/builtin_bitmaps.h"
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/events/events.h"
#include "toolkit/events/events_private.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/resources/toolkit_strings.h"

// Class record of the dialogue: the shell's record is its parent, its six entries are the wrappers
// below, and children are reported through the composite's child handler.
MLCompositeClassRec MLDialogueClassRec{
    {&MLShellClassRec, MLCreateDialogue, MLPrepareDialogue, MLDestroyDialogue, MLDialogueInit, MLSetDialogue,
     MLDialogueEventHandler},
    MLCompositeChildHandler,
    nullptr,
};
MLClassRec* MLDialogueClassPtr = &MLDialogueClassRec;

namespace {
// One array per label set; the counts in the sets below must match these lengths.
const char* const kYes[] = {mlsc_Yes};
const char* const kYesNo[] = {mlsc_Yes, mlsc_No};
const char* const kOK[] = {mlsc_OK};
const char* const kOKCancel[] = {mlsc_OK, mlsc_Cancel};
}  // namespace

const MLLabelSet mlsa_Yes{1, kYes};
const MLLabelSet mlsa_YesNo{2, kYesNo};
const MLLabelSet mlsa_OK{1, kOK};
const MLLabelSet mlsa_OKCancel{2, kOKCancel};

namespace {

constexpr int kMargin = 6;

// Null-tolerant class test; every public entry point below uses it before casting, so a plain
// shell or other object is refused.
bool is_dialogue(const MLObject* object) { return object && _MLIsSubclass(object, &MLDialogueClassRec); }

// True only when MLCreateSimpleDialogue added shadow widths to the margin, which gives the
// dialogue a double border on expose.
bool wide_margins(const MLDialogue* dialogue) { return dialogue->margin != kMargin; }

// Index of the button among the box's children; -1 when it is not there.
int button_index(const MLDialogue* dialogue, const MLObject* button) {
    // A dialogue without buttons has no box, so no button can be matched.
    if (!dialogue->button_box) return -1;
    int index = 0;
    // Walks the box's children in order; for example, the third button created gives index 2, the
    // same index MLButtonBoxGetButton takes.
    for (const MLObject* child = static_cast<MLComposite*>(dialogue->button_box)->children.first; child;
         child = child->next_sibling, index++)
        if (child == button) return index;
    return -1;
}

// Work procedure that gives back the hold end_dialogue took; its client data is the dialogue.
int release_work(MLConnection*, MLWorkProcRec* work) {
    _MLReleaseObject(static_cast<MLObject*>(work->client_data));
    return 1;
}

MLWorkProcRec* pending_release(MLDialogue* dialogue) {
    // Matches both the procedure and the dialogue, so only this dialogue's deferred releases are
    // found.
    for (MLWorkProcRec* work = dialogue->connection->work_procs; work; work = work->next)
        if (work->procedure == release_work && work->client_data == dialogue) return work;
    return nullptr;
}

// Gives back a hold taken for a button's callback now rather than later.
void release_pending_hold(MLDialogue* dialogue) {
    // Loops because each ending by a button can queue one release; each removed work procedure is
    // matched by one release of the hold it stood for.
    while (MLWorkProcRec* work = pending_release(dialogue)) {
        MLRemoveWorkProc(dialogue->connection, work);
        _MLReleaseObject(dialogue);
    }
}

// The done callback may destroy the dialogue. Ended by one of its buttons,
// the button still draws itself after its callback: the dialogue (and so
// the button's window) stays until the wait runs work procedures again.
void end_dialogue(MLDialogue* dialogue, int index, bool from_button) {
    // The index and the done flag are set before the callback runs, so a nested call to
    // MLDialogueDoDoneEvent sees done and returns at once.
    dialogue->pressed_index = index;
    dialogue->done = 1;
    if (!dialogue->done_callback) return;
    // Keeps the dialogue alive across the callback, even if the callback destroys it.
    _MLHoldObject(dialogue);
    // A non-zero answer only queues the destruction; the hold stops it from freeing the dialogue
    // while this code and the button still use it.
    if (dialogue->done_callback(dialogue, dialogue->done_data, index)) _MLQueueDestroyObject(dialogue);
    // From a button the release is deferred to a work procedure so the button can finish drawing;
    // if the work procedure cannot be added, or no button is involved, the hold is given back now.
    if (!from_button || !MLAddWorkProc(dialogue->connection, release_work, dialogue)) _MLReleaseObject(dialogue);
}

// Events of other windows while the dialogue holds the toolkit's grab:
// toolkit objects outside the dialogue get no input.
int handle_foreign(MLDialogue* dialogue, XEvent* event) {
    MLConnection* conn = dialogue->connection;
    // Objects are found through the connection's window table; windows the toolkit does not know
    // are left alone.
    auto* object = static_cast<MLObject*>(MLLookupHashTable(conn->window_table, MLWindowOfEvent(conn, event), nullptr));
    // The dialogue's own windows and those of its descendants keep their input.
    if (!object || object == dialogue || _MLIsChild(object, dialogue)) return 0;
    switch (event->type) {
    case KeyPress:
    // A press elsewhere beeps and is swallowed so it reaches no other toolkit object.
    case ButtonPress: XBell(conn->display, 0); return 1;
    case KeyRelease:
    case ButtonRelease:
    case EnterNotify:
    // Releases and pointer crossings are swallowed silently; every other type, such as Expose,
    // still reaches its object so other windows go on drawing.
    case LeaveNotify: return 1;
    default: return 0;
    }
}

int handle_press(MLDialogue* dialogue, XEvent* event) {
    // Only shells with raise-on-click take presses here; otherwise the shell's handler gets them.
    if (!(dialogue->shell_flags & MLShellRaiseOnClick)) return 0;
    const MLMotifWmHints& motif = dialogue->motif_hints;
    // When the Motif hints carry a valid non-zero input mode the press is consumed without
    // restacking.
    if ((motif.flags & MLMotifInputModeValid) && motif.input_mode != 0) return 1;
    MLConnection* conn = dialogue->connection;
    // Button 1 raises; button 3 restacks the dialogue just above the window it is transient for,
    // or lowers it when there is none.
    if (event->xbutton.button == Button1) {
        XRaiseWindow(conn->display, dialogue->window);
    } else if (event->xbutton.button == Button3) {
        if (dialogue->transient_for && dialogue->transient_for->window) {
            XWindowChanges changes{};
            changes.sibling = dialogue->transient_for->window;
            changes.stack_mode = Above;
            // Goes through the window manager's reconfigure so the sibling stacking works for a
            // managed top-level window.
            XReconfigureWMWindow(conn->display, dialogue->window, conn->screen, CWSibling | CWStackMode, &changes);
        } else {
            XLowerWindow(conn->display, dialogue->window);
        }
    }
    return 1;
}

int handle_expose(MLDialogue* dialogue, XEvent* event) {
    MLConnection* conn = dialogue->connection;
    if (MLBitmapSlot* bitmap = dialogue->bitmap) {
        // Compares only the exposed rectangle's origin with the symbol's far corner; when it may
        // overlap, the whole symbol is redrawn.
        if (event->xexpose.x < dialogue->bitmap_x + bitmap->width &&
            event->xexpose.y < dialogue->bitmap_y + bitmap->height)
            MLDrawImageFromBitmaps(conn, dialogue->window, bitmap, dialogue->bitmap_x, dialogue->bitmap_y, 0);
    }
    // Wide margins leave room for a double border of twice the shadow width around the whole
    // window.
    if (wide_margins(dialogue))
        MLDrawDoubleBorder(conn, dialogue->window, 0, 0, dialogue->width, dialogue->height, 2 * dialogue->shadow_width,
                           conn->top_shadow_gc, conn->bottom_shadow_gc);
    return 1;
}

int handle(MLDialogue* dialogue, XEvent* event) {
    MLConnection* conn = dialogue->connection;
    const Window window = MLWindowOfEvent(conn, event);
    // An event with no window, or for another window, only matters while this dialogue owns the
    // grab.
    if (window != dialogue->window || !window) {
        if (conn->grab_object == dialogue && handle_foreign(dialogue, event)) return 1;
        return 0;
    }
    switch (event->type) {
    case ButtonPress: return handle_press(dialogue, event);
    case Expose: return handle_expose(dialogue, event);
    default: return 0;
    }
}

}  // namespace

MLObject* MLCreateDialogue(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    auto* dialogue = static_cast<MLDialogue*>(MemCalloc(sizeof(MLDialogue)));
    if (!dialogue) return nullptr;
    _MLPrepareBaseObject(dialogue, conn, &MLDialogueClassRec, parent);
    MLPrepareDialogue(dialogue, args, count);
    _MLNotifyChildHandler(dialogue, MLChildCreated);
    return dialogue;
}

int MLPrepareDialogue(MLObject* dialogue, MLArg* args, int count) { return MLPrepareShell(dialogue, args, count); }
int MLDestroyDialogue(MLObject* dialogue, int destroy_window) { return MLDestroyShell(dialogue, destroy_window); }
int MLDialogueInit(MLObject* dialogue, int map) { return MLShellInit(dialogue, map); }
int MLSetDialogue(MLObject* dialogue, MLArg* args, int count) { return MLSetShell(dialogue, args, count); }

int MLDialogueEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    // Held while the dialogue's own handling runs, since that code may end up destroying it.
    _MLHoldObject(object);
    int consumed = handle(static_cast<MLDialogue*>(object), event);
    _MLReleaseObject(object);
    // The shell's handler holds the object itself.
    if (!consumed) consumed = MLShellEventHandler(object, event);
    return consumed;
}

// Called both with a dialogue (its close request) and with one of its buttons; a button's dialogue
// is found as its nearest dialogue ancestor.
MLObject* MLDialogueDoDoneEvent(MLObject* object, XEvent* event, intptr_t) {
    MLDialogue* dialogue = nullptr;
    if (is_dialogue(object))
        dialogue = static_cast<MLDialogue*>(object);
    else if (object && _MLIsSubclass(object, &MLButtonClassRec))
        dialogue = static_cast<MLDialogue*>(_MLFindAncestor(object, &MLDialogueClassRec));
    if (!dialogue) {
        fputs("MLDialogue:  unknown obj in callback\n", stderr);
        return nullptr;
    }
    // Ends a dialogue only once; later presses or closes return the dialogue unchanged.
    if (dialogue->done) return dialogue;
    // Closing the dialogue itself reports its close index; a button reports its position in the
    // box.
    int index = dialogue->close_index;
    if (object != dialogue) {
        index = button_index(dialogue, object);
        if (index < 0) {
            fputs("MLDialogue: unknown button invoked\n", stderr);
            return dialogue;
        }
    }
    // With an event, a button's handler is running and draws after this.
    end_dialogue(dialogue, index, object != dialogue && event);
    return dialogue;
}

MLObject* MLCancelDialogue(MLObject* object) {
    // A button passed in goes straight to the done path without withdrawing any window.
    if (!is_dialogue(object)) return MLDialogueDoDoneEvent(object, nullptr, 0);
    MLConnection* conn = object->connection;
    // Withdrawn before ending, so the window is gone from the screen even if the done callback
    // keeps the dialogue.
    if (object->window && conn && conn->display) XWithdrawWindow(conn->display, object->window, conn->screen);
    return MLDialogueDoDoneEvent(object, nullptr, 0);
}

int MLDialoguePressButton(MLObject* object, int index) {
    if (!is_dialogue(object)) return 0;
    // Uses the same indexing as button_index, so the index the done callback gets equals the one
    // passed here.
    MLObject* button = MLButtonBoxGetButton(static_cast<MLDialogue*>(object)->button_box, index);
    if (!button) return 0;
    MLDialogueDoDoneEvent(button, nullptr, 0);
    return 1;
}

int MLDoModalDialogue(MLObject* object, int destroy, int system_modal) {
    if (!is_dialogue(object)) return -1;
    auto* dialogue = static_cast<MLDialogue*>(object);
    MLConnection* conn = dialogue->connection;
    // Fails before the hold is taken, so nothing has to be given back on this path.
    if (!_MLGrabEvents(dialogue)) return -1;
    // Held for the whole loop: a destroy asked for meanwhile (by the done
    // callback or anyone else) waits until the loop is over.
    _MLHoldObject(dialogue);
    MLShellSetModal(dialogue, system_modal ? MLMotifSystemModal : MLMotifFullApplicationModal);
    if (dialogue->window) XMapRaised(conn->display, dialogue->window);

    // Cleared so a dialogue ended before can be run modally again.
    dialogue->done = 0;
    bool failed = false;
    while (!dialogue->done) {
        XEvent event;
        // When no further event can be read the loop stops and -1 is returned.
        if (!MLNextEvent(conn, &event)) {
            failed = true;
            break;
        }
        // A hook installed on the connection replaces the toolkit's own dispatch for every event
        // in the loop.
        const MLDispatchHook dispatch = conn->dispatch_hook ? conn->dispatch_hook : _MLDispatchEvent;
        dispatch(conn, &event);
    }
    const int index = failed ? -1 : dialogue->pressed_index;
    // Ungrabbed only while this dialogue still owns the grab, so a grab someone else took
    // meanwhile is left as it is.
    if (conn->grab_object == dialogue) _MLUngrabEvents(dialogue);
    // The button's handler has already returned by now, so deferred holds can be dropped before
    // the destroy below.
    release_pending_hold(dialogue);  // the button's handler has returned
    if (destroy) {
        if (dialogue->window) XUnmapWindow(conn->display, dialogue->window);
        // The destroy happens while the loop's hold is still taken; the release after it ends that
        // hold.
        _MLDestroyObject(dialogue, 1);
    }
    _MLReleaseObject(dialogue);
    // Flushed so the unmap and destroy reach the server before the caller goes on.
    if (destroy && conn->display) XFlush(conn->display);
    return index;
}

void MLCenterDialogue(MLObject* object, MLObject* over) {
    if (!is_dialogue(object)) return;
    auto* dialogue = static_cast<MLDialogue*>(object);
    MLConnection* conn = dialogue->connection;
    Display* display = conn->display;
    const Window root = RootWindow(display, conn->screen);
    int x = 0, y = 0;
    // Without a usable object to centre over, the whole screen is the area.
    int width = DisplayWidth(display, conn->screen), height = DisplayHeight(display, conn->screen);
    Window child = 0;
    int over_x = 0, over_y = 0;
    // The object's origin is translated to root coordinates; if the translation fails, the screen
    // is used.
    if (over && over->window && XTranslateCoordinates(display, over->window, root, 0, 0, &over_x, &over_y, &child)) {
        x = over_x;
        y = over_y;
        width = over->width;
        height = over->height;
    }
    // For example, over an object at root (100, 50) sized 400x300, a 200x100 dialogue gets x = 100
    // + 100 = 200 and y = 50 + 100 = 150; a dialogue larger than the area gets a negative offset.
    dialogue->x = static_cast<int16_t>(x + (width - dialogue->width) / 2);
    dialogue->y = static_cast<int16_t>(y + (height - dialogue->height) / 2);
    // Centre gravity and user-position hints take effect when the size hints are next written, as
    // MLCreateSimpleDialogue does after its pre-show callback.
    dialogue->size_hints.win_gravity = CenterGravity;
    dialogue->size_hints.flags |= USPosition | USSize | PPosition | PSize | PWinGravity;
}
