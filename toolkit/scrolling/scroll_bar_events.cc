// The scroll bar's input: presses on the arrows, the track and the thumb,
// drags, the release, and the timer that repeats a held press.
#include <algorithm>

#include "toolkit/display/connection.h"
#include "toolkit/object/object_private.h"
#include "toolkit/scrolling/scroll_bar.h"
#include "toolkit/scrolling/scroll_math.h"

namespace {

constexpr int kDelayDecrement = 20;  // milliseconds taken off each repeat
constexpr int kShortestDelay = 10;

bool horizontal(const MLScrollBar* bar) { return bar->orientation == MLOrientHorizontal; }

// The pointer's position along the track, from the track's start.
int track_position(const MLScrollBar* bar, int x, int y) { return (horizontal(bar) ? x : y) - bar->arrow_length; }

void set_value(MLScrollBar* bar, long value) { bar->value = static_cast<int16_t>(ml_scroll_clamp_value(bar, value)); }

// Moves the value one unit of the gesture's kind; false for a drag or no gesture.
bool step_value(MLScrollBar* bar, int reason) {
    switch (reason) {
    case MLScrollPageBack: set_value(bar, long{bar->value} - bar->shown); return true;
    case MLScrollPageForward: set_value(bar, long{bar->value} + bar->shown); return true;
    case MLScrollStepForward: set_value(bar, long{bar->value} + bar->step); return true;
    case MLScrollStepBack: set_value(bar, long{bar->value} - bar->step); return true;
    default: return false;
    }
}

bool strictly_inside(const MLScrollBar* bar) { return bar->value > 0 && bar->value < ml_scroll_max_value(bar); }

// The event handler runs with the bar held by the dispatcher, so a callback
// that destroys the bar has the destruction wait until the handler returns.
void report(MLScrollBar* bar, XEvent* event, int reason) { bar->callback(bar, event, reason); }

void press_arrow(MLScrollBar* bar, int which) {
    bar->arrows[which].pressed = 1;
    if (ml_scroll_bar_may_draw(bar)) ml_scroll_bar_draw_arrow(bar, which);
}

void release_arrows(MLScrollBar* bar) {
    for (int which = 0; which < 2; which++) {
        if (!bar->arrows[which].pressed) continue;
        bar->arrows[which].pressed = 0;
        if (ml_scroll_bar_may_draw(bar)) ml_scroll_bar_draw_arrow(bar, which);
    }
}

void redraw_thumb(MLScrollBar* bar) {
    if ((bar->bar_flags & MLScrollBarDrawEnabled) && ml_scroll_bar_may_draw(bar)) ml_scroll_bar_draw_thumb(bar, 0);
}

// One repeat of a held press; re-armed with a shorter delay while the
// value can still move and button 1 or 3 is down.
int repeat(MLConnection*, MLTimerRec* timer) {
    auto* bar = static_cast<MLScrollBar*>(timer->client_data);
    if (!bar) return 1;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    XQueryPointer(bar->connection->display, bar->window, &root, &child, &root_x, &root_y, &x, &y, &buttons);
    if (!(buttons & (Button1Mask | Button3Mask))) {
        bar->repeat_timer = nullptr;
        return 1;
    }
    if (step_value(bar, bar->reason))
        bar->repeat_delay = static_cast<int16_t>(std::max(bar->repeat_delay - kDelayDecrement, kShortestDelay));
    const bool again = strictly_inside(bar) && bar->reason != MLScrollNone;
    if (again)
        timer->interval = static_cast<uint32_t>(bar->repeat_delay);
    else
        bar->repeat_timer = nullptr;
    // Held: a callback that destroys the bar has it go at the release.
    const int reason = bar->reason;
    _MLHoldObject(bar);
    report(bar, nullptr, reason);
    redraw_thumb(bar);
    _MLReleaseObject(bar);
    // A cancel from the callback (or the bar's destruction) clears the
    // timer's data while the timer itself is out of the list, running.
    return again && timer->client_data ? 0 : 1;
}

void start_repeat(MLScrollBar* bar) {
    if (bar->repeat_timer || !strictly_inside(bar)) return;
    bar->repeat_timer = MLAddTimer(bar->connection, bar, static_cast<unsigned long>(bar->initial_delay), repeat);
}

int button_press(MLScrollBar* bar, XEvent* event) {
    ml_scroll_bar_cancel_repeat(bar);
    const int p = track_position(bar, event->xbutton.x, event->xbutton.y);
    if (p < bar->label_width - bar->arrow_length) return 1;  // on the label
    bar->repeat_delay = bar->initial_delay;
    const int position = ml_scroll_thumb_position(bar);
    const int drawn = std::max(bar->thumb_length, bar->min_thumb);
    const bool on_thumb = position <= p && p <= position + drawn;

    if (event->xbutton.button == Button2) {
        if (p < 0 || p > bar->track) return 0;
        bar->reason = MLScrollDrag;
        if (on_thumb) {
            bar->drag_offset = static_cast<int16_t>(p - position);
            return 1;
        }
        bar->value = static_cast<int16_t>(ml_scroll_centred_value(bar, p));
        bar->drag_offset = static_cast<int16_t>(p - ml_scroll_thumb_position(bar));
        report(bar, event, MLScrollDrag);
        redraw_thumb(bar);
        return 1;
    }

    if (p < 0) {
        bar->reason = MLScrollStepBack;
        press_arrow(bar, 0);
    } else if (p > bar->track) {
        bar->reason = MLScrollStepForward;
        press_arrow(bar, 1);
    } else if (p < position) {
        bar->reason = MLScrollPageBack;
    } else if (on_thumb) {
        bar->reason = MLScrollDrag;
        bar->drag_offset = static_cast<int16_t>(p - position);
        return 1;
    } else {
        bar->reason = MLScrollPageForward;
    }
    step_value(bar, bar->reason);
    start_repeat(bar);
    report(bar, event, bar->reason);
    redraw_thumb(bar);
    return 1;
}

int button_release(MLScrollBar* bar, XEvent* event) {
    bar->drag_offset = 0;
    if (bar->reason != MLScrollNone) report(bar, event, bar->reason);
    bar->reason = MLScrollNone;
    ml_scroll_bar_cancel_repeat(bar);
    release_arrows(bar);
    return 1;
}

int motion(MLScrollBar* bar, XEvent* event) {
    MLCompressMotion(event);
    switch (bar->reason) {
    case MLScrollPageBack:
    case MLScrollPageForward: return 1;
    case MLScrollDrag: {
        const int p = track_position(bar, event->xmotion.x, event->xmotion.y);
        bar->value = static_cast<int16_t>(ml_scroll_value_at(bar, p - bar->drag_offset));
        report(bar, event, MLScrollDrag);
        redraw_thumb(bar);
        return 1;
    }
    default: return 0;
    }
}

}  // namespace

void ml_scroll_bar_cancel_repeat(MLScrollBar* bar) {
    MLTimerRec* timer = bar->repeat_timer;
    if (!timer) return;
    bar->repeat_timer = nullptr;
    // A timer whose callback runs is out of the list and is not freed here;
    // its cleared data makes it end when the callback returns.
    timer->client_data = nullptr;
    MLRemoveTimer(bar->connection, timer);
}

int MLScrollBarEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    auto* bar = static_cast<MLScrollBar*>(object);
    if (event->xany.window != bar->window) return 0;
    switch (event->type) {
    case ButtonPress: return button_press(bar, event);
    case ButtonRelease: return button_release(bar, event);
    case MotionNotify: return motion(bar, event);
    case Expose:
        bar->flags |= MLObjectExposed;
        ml_scroll_bar_expose(bar, &event->xexpose);
        return 1;
    default: return 0;
    }
}
