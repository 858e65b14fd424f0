// The title bar of a frame: a button that moves its frame. A Button1 press
// focuses the frame and starts a drag (or raises a frame that may not move),
// Button3 lowers it; everything else behaves as a plain button. Button1 is
// grabbed passively, so the drag keeps the pointer until the release.
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "wm/frame/frame.h"
#include "wm/dynamics/dynamics.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"
#include "wm/stacking/stacking.h"

// Declared ahead so the class record below can name them.
int wm_movebutton_realize(MLObject* object, int map);
int wm_movebutton_event(MLObject* object, XEvent* event);

// Uses the plain button's prepare, destroy and set entries, and replaces realize and event
// handling with the functions in this file.
MLClassRec wmMoveButtonClassRec{&MLButtonClassRec,     nullptr,     MLPrepareButton,    MLDestroyButton,
                                wm_movebutton_realize, MLSetButton, wm_movebutton_event};

namespace {

// PointerMotionHintMask reduces motion during the grab to hints instead of a stream of events.
constexpr unsigned kGrabEvents = ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | PointerMotionHintMask;

WmFrame* frame_of(const MLObject* button) {
    MLObject* parent = button->parent;
    // Returns null unless the parent's class is the frame class; events then go straight to plain
    // button handling.
    return parent && parent->class_rec == wmFrameClassPtr ? static_cast<WmFrame*>(parent) : nullptr;
}

bool may_move(const WmFrame* frame) { return frame && (frame->functions & WM_FUNC_MOVE); }

// A drag is recorded from the press that arms it until it ends.
bool drag_running() { return wm_dynamics_object() != nullptr; }

// Focuses the frame and draws the button pressed. It then starts a grid-snapped drag when the
// frame has the move function, or raises the frame otherwise.
void press(MLButton* button, WmFrame* frame, XEvent* event) {
    wm_window_focus(frame, 0, wm_last_time, 1, 1);
    button->button_flags |= MLButtonArmed | MLButtonPressed;
    MLDrawButton(button, 1, 1);
    if (may_move(frame)) {
        wm_move_begin(frame, event, wm_frame_gridify);
    } else {
        wm_window_raise(frame);
    }
}

// Flags are cleared before the drag ends, and the button is redrawn unpressed last.
void release(MLButton* button, WmFrame* frame, XEvent* event) {
    button->button_flags &= ~(MLButtonArmed | MLButtonPressed);
    if (may_move(frame)) wm_move_end(frame, event);
    MLDrawButton(button, 0, 1);
}

}  // namespace

MLObject* wm_move_create_button(MLObject* parent, MLArg* args, int count) {
    if (!parent || !parent->connection) return nullptr;
    MLObject* button = MLCreateButton(parent->connection, parent, args, count);
    // Swapping the class record after creation turns a plain button into a move button;
    // preparation has already run as a plain button.
    if (button) button->class_rec = &wmMoveButtonClassRec;
    return button;
}

void wm_movebutton_grab_pointer(MLObject* object, int with_cursor) {
    if (!object || !object->window || !object->connection || !object->connection->display) return;
    MLConnection* conn = object->connection;
    Display* display = conn->display;
    const Window root = wm_sinfo ? wm_sinfo->root : RootWindow(display, conn->screen);
    // The move cursor is shown only when with_cursor is set and screen info exists; otherwise the
    // grab keeps the current cursor.
    const Cursor cursor = with_cursor && wm_sinfo ? wm_sinfo->cursors[WM_CURSOR_MOVE] : None;
    XGrabButton(display, Button1, AnyModifier, object->window, False, kGrabEvents, GrabModeAsync, GrabModeAsync, root,
                cursor);
}

int wm_movebutton_realize(MLObject* object, int map) {
    const int result = MLButtonInit(object, map);
    // The grab shows the move cursor only for a frame that may move.
    wm_movebutton_grab_pointer(object, may_move(frame_of(object)));
    return result;
}

int wm_movebutton_event(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    auto* button = static_cast<MLButton*>(object);
    WmFrame* frame = frame_of(object);
    if (frame) {
        switch (event->type) {
        case ButtonPress:
            // Any press while a drag is running is swallowed, so a second button cannot start or
            // disturb it.
            if (drag_running()) return 1;
            if (event->xbutton.button == Button1) {
                press(button, frame, event);
                return 1;
            }
            if (event->xbutton.button == Button3) {
                wm_window_lower(frame);
                return 1;
            }
            break;
        case MotionNotify:
            if ((event->xmotion.state & Button1Mask) && may_move(frame)) {
                wm_move_adjust(frame, event);
                return 1;
            }
            break;
        case ButtonRelease:
            if (event->xbutton.button == Button1) {
                release(button, frame, event);
                return 1;
            }
            break;
        default: break;
        }
    }
    // Unhandled events, and every event on a button whose parent is not a frame, fall to the plain
    // button handler.
    return MLButtonEventHandler(object, event);
}
