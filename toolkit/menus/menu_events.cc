// The menu's event handler: drawing on Expose, following the pointer,
// choosing on a release, click-to-post, the double click that chooses the
// default entry, cancelling with Escape or a click elsewhere, and closing a
// pinned copy through its window manager.
#include <X11/keysym.h>

#include <cstdlib>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/menus/menu.h"
#include "toolkit/object/object_private.h"

namespace {

// If an event's state holds any of these bits, a button was already down when the event happened.
constexpr unsigned kButtonsDown = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
// How far (root pixels, both axes) a release may lie from the posting press
// and still count as a click.
constexpr int kClickSlop = 5;
// Bounds every walk along parent links, so a cyclic chain cannot loop for ever.
constexpr int kMaxChain = 256;

bool is_menu(const MLObject* object) { return object && _MLIsSubclass(object, &MLMenuClassRec); }

bool is_menu_button(const MLObject* object) { return object && _MLIsSubclass(object, &MLMenuButtonClassRec); }

// Returns the parent when it is itself a menu, else null.
MLMenu* parent_menu(const MLMenu* menu) { return is_menu(menu->parent) ? static_cast<MLMenu*>(menu->parent) : nullptr; }

bool selectable(const MLMenu* menu, int index) {
    return index >= 0 && index < menu->entry_count && menu->entries && (menu->entries[index].state & MLEntrySelectable);
}

// The chain's top owner: the first object above it that is not a menu.
MLObject* top_owner(MLMenu* menu) {
    MLObject* p = menu->parent;
    for (int depth = 0; is_menu(p) && depth < kMaxChain; depth++) p = p->parent;
    // Returns null if the walk is still on a menu after kMaxChain steps.
    return is_menu(p) ? nullptr : p;
}

// Crossings that are not otherwise handled return 0 when the chain's owner is in a menu bar, and 1
// otherwise.
int crossing_result(MLMenu* menu) { return ml_in_menu_bar(top_owner(menu)) ? 0 : 1; }

// Which object of the posting chain a press in `window` belongs to.
MLObject* owner_of(MLMenu* menu, Window window) {
    MLObject* p = menu->parent;
    if (!p) return nullptr;
    if (p->window == window) return p;
    if (!is_menu(p)) return nullptr;
    for (int depth = 0; p->parent && is_menu(p->parent) && depth < kMaxChain; depth++) {
        if (p->parent->window == window) return p;
        p = p->parent;
    }
    return nullptr;
}

// The old entry is left first, which removes its highlight and takes down its cascade. NoEntry is
// stored, but no entry is entered.
void move_to(MLMenu* menu, int index) {
    ml_menu_leave_entry(menu, menu->current);
    menu->current = static_cast<uint8_t>(index);
    if (index != MLMenuNoEntry) ml_menu_enter_entry(menu, index, 0);
}

int on_motion(MLMenu* menu, XEvent* event) {
    MLCompressMotion(event);
    const XMotionEvent& motion = event->xmotion;
    // Under the grab, motion over other windows arrives here. It is passed to the parent menu so
    // the pointer can track there; without a parent menu it is consumed.
    if (motion.window != menu->window) {
        if (MLMenu* parent = parent_menu(menu)) return _MLCallEventHandler(parent, event);
        return 1;
    }
    const int index = ml_menu_entry_at(menu, motion.x, motion.y);
    if (index != menu->current) move_to(menu, index);
    return 1;
}

int on_press(MLMenu* menu, XEvent* event) {
    MLConnection* conn = menu->connection;
    const XButtonEvent& press = event->xbutton;
    // state holds the buttons that were down before this press, so a press made while another
    // button is held is ignored.
    if (press.state & kButtonsDown) return 1;
    if (press.window == menu->window) {
        const int index = ml_menu_entry_at(menu, press.x, press.y);
        // A press in the menu only moves the highlight to a choosable entry. Unlike move_to, it
        // opens no cascade.
        if (index != menu->current && index != MLMenuNoEntry && selectable(menu, index)) {
            ml_menu_leave_entry(menu, menu->current);
            ml_menu_highlight(menu, index);
            menu->current = static_cast<uint8_t>(index);
        }
        return 1;
    }
    if (MLObject* owner = owner_of(menu, press.window)) {
        // The subtraction is unsigned, so a wrapped server time still gives a small gap. Within
        // the double-click time, a menu with a default entry flashes it, goes down and reports it.
        const unsigned long since = static_cast<unsigned long>(press.time - conn->last_press_time);
        if (since < static_cast<unsigned long>(conn->common.doubleClickTime) && menu->default_entry != MLMenuNoEntry) {
            const int chosen = menu->default_entry;
            ml_menu_flash(menu, chosen);
            // Zeroing the stored time keeps a third quick press from counting as another double
            // click.
            conn->last_press_time = 0;
            MLUnshowMenu(menu);
            if (menu->callback) menu->callback(menu, event, chosen);
            return 1;
        }
        // Any other press in a chain window drops the highlight and goes to that part of the
        // chain.
        ml_menu_leave_entry(menu, menu->current);
        menu->current = MLMenuNoEntry;
        _MLCallEventHandler(owner, event);
        return 1;
    }
    // The press lies outside the chain: the chain is popped down with notification, unless the
    // menu has a master.
    if (!menu->master) ml_menu_pop_down(menu, 1);
    MLObject* top = top_owner(menu);
    if (is_menu_button(top)) {
        auto* pressed = static_cast<MLObject*>(MLLookupHashTable(conn->window_table, press.window, nullptr));
        // A press on another menu button while the chain belongs to a menu button is reported as
        // not handled (0).
        if (pressed && pressed != top && is_menu_button(pressed)) return 0;
    }
    return 1;
}

// A release on entry `index` of the menu's own window.
void release_on_entry(MLMenu* menu, XEvent* event, int index) {
    // A release off every entry pops the chain down with notification, unless the menu has a
    // master.
    if (index == MLMenuNoEntry) {
        if (!menu->master) ml_menu_pop_down(menu, 1);
        return;
    }
    // A release on the pin line of a menu with a pinned copy shows that copy; the code below still
    // runs for entry 0.
    if (index == 0 && menu->pinned && menu->entries && menu->entries[0].kind == MLEntryPinLine) {
        if (menu->pin_callback) menu->pin_callback(menu->pinned, event, 0);
        MLShowPinnedMenu(menu->pinned);
    }
    // An entry that cannot be chosen pops the menu down without telling callbacks.
    if (!selectable(menu, index)) {
        if (!menu->master) ml_menu_pop_down(menu, 0);
        return;
    }
    // A cascade entry keeps the menu up. ml_menu_enter_entry opens the submenu at once if the menu
    // was click-posted, otherwise after the rest timer.
    if (menu->entries[index].state & MLEntryCascade) {
        ml_menu_enter_entry(menu, index, 0);
        return;
    }
    // A menu with a master stays posted and only loses its highlight. Any other menu pops down
    // with notify 0, since its callback hears the real choice just below.
    if (menu->master) {
        ml_menu_leave_entry(menu, menu->current);
        menu->current = MLMenuNoEntry;
    } else {
        ml_menu_pop_down(menu, 0);
    }
    // Computed in int: the pin line of a pinnable menu reports -1.
    const int reported = menu->pinned ? index - 1 : index;
    // E.g. with a pin line at 0, a release on entry 3 reports 2.
    if (menu->callback) menu->callback(menu, event, reported);
}

int on_release(MLMenu* menu, XEvent* event) {
    MLConnection* conn = menu->connection;
    const XButtonEvent& release = event->xbutton;
    MLMenu* parent = parent_menu(menu);
    // A release in the parent menu's window is handled there; the comma expression makes this
    // return 1 either way.
    if (parent && parent->window == release.window) return _MLCallEventHandler(parent, event), 1;
    MLObject* owner = menu->parent;
    const bool owner_button = is_menu_button(owner);
    // An owner that is not a menu hears the release first. The menu is held across that call, and
    // if it ends up no longer posted and has no master, nothing more is done.
    if (owner && !is_menu(owner)) {
        _MLHoldObject(menu);
        _MLCallEventHandler(owner, event);
        _MLReleaseObject(menu);
        if (!(menu->state & MLMenuPosted) && !menu->master) return 1;
    }
    // The release counts as a click when both root coordinates lie within kClickSlop of the press
    // stored on the connection.
    const bool near_press = std::abs(release.x_root - conn->last_press_x) <= kClickSlop &&
                            std::abs(release.y_root - conn->last_press_y) <= kClickSlop;
    // Only the first near release after posting counts this way. It sets MLMenuClickPosted, and
    // later releases then choose entries.
    if (near_press && !(menu->state & MLMenuClickPosted) && !menu->master) {
        // The posting click is over; the menu stays up until the next one.
        if (owner_button && release.window == owner->window) ml_menu_highlight_default(menu);
        menu->state |= MLMenuClickPosted;
        return 1;
    }
    if (release.window == menu->window) {
        release_on_entry(menu, event, ml_menu_entry_at(menu, release.x, release.y));
        return 1;
    }
    // A release back on the owning button keeps the menu up as click-posted, with the default
    // entry highlighted. A release anywhere else pops the chain down.
    if (owner_button && release.window == owner->window) {
        ml_menu_highlight_default(menu);
        menu->state |= MLMenuClickPosted;
    } else if (!menu->master) {
        ml_menu_pop_down(menu, 1);
    }
    return 1;
}

int on_client_message(MLMenu* menu, XEvent* event) {
    const MLConnection* conn = menu->connection;
    const XClientMessageEvent& message = event->xclient;
    // Only a sent WM_PROTOCOLS message whose first datum, cut to its low 32 bits, is
    // WM_DELETE_WINDOW closes the menu; any other message is still consumed.
    if (message.send_event && conn->wm_protocols && message.message_type == conn->wm_protocols &&
        static_cast<Atom>(message.data.l[0] & 0xFFFFFFFF) == conn->wm_delete_window)
        MLUnshowMenu(menu);
    return 1;
}

}  // namespace

// Returns 1 when the menu consumes the event and 0 when it declines; a null object or event gives
// 0.
int MLMenuEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    auto* menu = static_cast<MLMenu*>(object);
    switch (event->type) {
    case KeyPress:
        // Escape cancels: a non-menu owner receives a synthetic release, and the callback is told
        // MLMenuNoEntry.
        if (MLEventToKeysym(menu->connection, &event->xkey) == XK_Escape) {
            MLCancelMenu(menu, event);
            return 1;
        }
        return 0;
    case Expose:
        if (event->xexpose.window != menu->window) return 0;
        // What the map exposed was drawn together with the map.
        if (static_cast<long>(event->xexpose.serial - menu->drawn_serial) < 0) return 1;
        // A count of 0 marks the last Expose of a series, so the whole menu is redrawn once per
        // series.
        if (event->xexpose.count == 0) {
            menu->flags |= MLObjectExposed;
            ml_menu_redraw(menu);
        }
        return 1;
    case MotionNotify: return on_motion(menu, event);
    case ButtonPress: return on_press(menu, event);
    case ButtonRelease: return on_release(menu, event);
    case EnterNotify:
        // Entering the menu's window with a button held moves the highlight to the entry under the
        // pointer.
        if (event->xcrossing.window == menu->window && (event->xcrossing.state & kButtonsDown)) {
            move_to(menu, ml_menu_entry_at(menu, event->xcrossing.x, event->xcrossing.y));
            return 1;
        }
        return crossing_result(menu);
    case LeaveNotify:
        // Leaving with a button held drops the highlight and clears current.
        if (event->xcrossing.state & kButtonsDown) {
            ml_menu_leave_entry(menu, menu->current);
            menu->current = MLMenuNoEntry;
            return 1;
        }
        return crossing_result(menu);
    case ClientMessage: return on_client_message(menu, event);
    default: return 0;
    }
}
