// Posting and taking down menus: the grabs a posted menu holds, cascades,
// popping a whole chain down, cancelling, the synthetic release that tells
// the owner its menu is gone, placement on the screen and the pinned copy.
#include <algorithm>

#include "toolkit/display/connection.h"
#include "toolkit/display/xerror_print.h"
#include "toolkit/menus/menu.h"
#include "toolkit/menus/menu_private.h"
#include "toolkit/menus/menu_look.h"
#include "toolkit/object/object_private.h"

namespace {

constexpr unsigned kGrabEvents =
    ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | ButtonMotionMask;
// Deepest chain of cascades walked; more than 255 entries deep cannot be posted.
constexpr int kMaxChain = 256;

bool is_menu(const MLObject* object) { return object && _MLIsSubclass(object, &MLMenuClassRec); }

MLMenu* parent_menu(const MLMenu* menu) {
    return (menu->mode & MLMenuModeCascade) && is_menu(menu->parent) ? static_cast<MLMenu*>(menu->parent) : nullptr;
}

// Whether the connection's grab object is this menu or one of the cascades
// it posted.
bool holds_grab(const MLMenu* menu) {
    const MLObject* grab = menu->connection->grab_object;
    for (int depth = 0; grab && depth < kMaxChain; depth++) {
        if (grab == menu) return true;
        if (!is_menu(grab)) return false;
        grab = parent_menu(static_cast<const MLMenu*>(grab));
    }
    return false;
}

void release_keyboard(MLMenu* menu) {
    MLConnection* conn = menu->connection;
    if ((menu->mode & MLMenuModeKeyboard) || conn->keyboard_grab_window) MLUngrabKeyboard(conn, CurrentTime);
    menu->mode &= static_cast<uint8_t>(~MLMenuModeKeyboard);
}

// Maps the menu raised and draws the whole of it right behind the map, so
// that both leave together; the Expose events the map brings are then
// painted already and the event handler skips them (their serial is below
// the first drawing request's).
void map_and_draw(MLMenu* menu) {
    Display* display = menu->connection->display;
    XMapRaised(display, menu->window);
    menu->state = MLMenuPosted;
    menu->current = MLMenuNoEntry;
    menu->drawn_serial = NextRequest(display);
    menu->flags |= MLObjectExposed;
    ml_menu_redraw(menu);
}

// Gives the grabs back to the menu that posted a cascade which ended. A
// pinned copy is used without grabs: when its cascade ends nothing grabs.
void regrab_parent(MLMenu* parent) {
    if (parent && (parent->state & MLMenuPosted) && !parent->master) ml_menu_grab(parent);
}

// Takes down the cascades this menu posted, deepest first, each with its
// callback told 255.
void take_down_cascades(MLMenu* menu, int depth) {
    if (depth >= kMaxChain || !menu->entries) return;
    for (int i = 0; i < menu->entry_count; i++) {
        MLMenu* sub = menu->entries[i].submenu;
        if (!(menu->entries[i].state & MLEntryCascade) || !sub || sub == menu || !(sub->state & MLMenuPosted) ||
            sub->parent != menu || !(sub->mode & MLMenuModeCascade))
            continue;
        take_down_cascades(sub, depth + 1);
        ml_menu_stop_cascade_timer(sub);
        if (sub->window) XUnmapWindow(sub->connection->display, sub->window);
        if (sub->callback) sub->callback(sub, nullptr, MLMenuNoEntry);
        sub->state &= static_cast<uint8_t>(~(MLMenuPosted | MLMenuClickPosted));
        sub->state |= MLMenuLaidOut;
    }
}

// Takes the menu down; with `regrab` a cascade hands the grabs back to
// the menu that posted it, unless that is a pinned copy.
MLMenu* unshow(MLMenu* menu, bool regrab) {
    if (!menu || !(menu->state & MLMenuPosted)) return menu;
    MLConnection* conn = menu->connection;
    const bool holds = holds_grab(menu);
    ml_menu_stop_cascade_timer(menu);
    take_down_cascades(menu, 0);
    if (menu->window && conn->display) XUnmapWindow(conn->display, menu->window);
    menu->state = MLMenuLaidOut;
    if (menu->current != MLMenuNoEntry) ml_menu_unhighlight(menu, menu->current);
    if (!holds) return menu;
    MLUngrabPointer(conn->display, CurrentTime);
    release_keyboard(menu);
    conn->grab_object = nullptr;
    if (regrab) regrab_parent(parent_menu(menu));
    return menu;
}

// The outermost menu of the chain of cascades the menu belongs to; its
// parent is the chain's owner, the first object above that is not a menu.
MLMenu* chain_top(MLMenu* menu) {
    MLMenu* top = menu;
    for (int depth = 0; depth < kMaxChain; depth++) {
        MLMenu* parent = parent_menu(top);
        if (!parent) break;
        top = parent;
    }
    return top;
}

int timer_opens_cascade(MLConnection* conn, MLTimerRec* timer) {
    auto* menu = static_cast<MLMenu*>(timer->client_data);
    menu->cascade_timer = nullptr;
    const int index = menu->cascade_entry;
    menu->cascade_entry = MLMenuNoEntry;
    if (!(menu->state & MLMenuPosted) || menu->current != index || !menu->window) return 1;
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(conn->display, menu->window, &root, &child, &root_x, &root_y, &x, &y, &mask)) return 1;
    if (ml_menu_entry_at(menu, root_x - menu->x, root_y - menu->y) == index) ml_menu_enter_entry(menu, index, 1);
    return 1;
}

}  // namespace

namespace {

// The menu bar's window when the menu's owner is a button of a bar, else
// the root.
Window grab_window(const MLMenu* menu) {
    Display* display = menu->connection->display;
    const MLObject* owner = menu->parent;
    if (owner && !is_menu(owner) && ml_in_menu_bar(owner) && owner->parent->window) return owner->parent->window;
    return RootWindow(display, DefaultScreen(display));
}

// Takes the grabs' outcome: with the pointer held the menu becomes the grab
// object, and the keyboard's result sets or clears its keyboard bit.
int hold_grabs(MLMenu* menu, int pointer, int keyboard) {
    if (pointer != GrabSuccess) return 0;
    if (keyboard == GrabSuccess)
        menu->mode |= MLMenuModeKeyboard;
    else
        menu->mode &= static_cast<uint8_t>(~MLMenuModeKeyboard);
    menu->connection->grab_object = menu;
    return 1;
}

}  // namespace

int ml_menu_grab(MLMenu* menu) {
    MLConnection* conn = menu->connection;
    if (!conn->display || !menu->window) return 0;
    int keyboard = AlreadyGrabbed;
    const int pointer = MLGrabPointerAndKeyboard(conn, grab_window(menu), kGrabEvents, conn->cursors[0], &keyboard);
    return hold_grabs(menu, pointer, keyboard);
}

void MLShowMenu(MLMenu* menu, MLObject* owner, int mode) {
    if (!menu || (menu->state & MLMenuPosted)) return;
    MLConnection* conn = menu->connection;
    if (!conn->display) return;
    if (menu->activate) menu->activate(menu, nullptr, reinterpret_cast<intptr_t>(owner));
    if (!menu->window) _MLManageObject(menu, 0);
    if (!menu->window) return;
    const auto new_mode = static_cast<uint8_t>(mode);
    if (new_mode != menu->mode) {
        menu->mode = new_mode;
        ml_menu_layout(menu);
    } else if (menu->state & MLMenuLayoutNeeded) {
        ml_menu_layout(menu);
    }
    menu->parent = owner;
    if (menu->mode & MLMenuModeCascade) {
        MLUngrabPointer(conn->display, CurrentTime);
        if (menu->mode & MLMenuModeKeyboard) MLUngrabKeyboard(conn, CurrentTime);
        menu->mode &= static_cast<uint8_t>(~MLMenuModeKeyboard);
    }
    // The grab requests, the map and the whole first drawing go out
    // together; the grabs' answers are read after.
    const MLGrabRequests grabs = MLRequestPointerAndKeyboard(conn, grab_window(menu), kGrabEvents, conn->cursors[0]);
    // A grab refused before it was sent (one is held already) shows nothing.
    const bool refused = !grabs.pointer_sequence && grabs.pointer_result != GrabSuccess;
    if (!refused) {
        // The drawing leaves with the grab requests when their answers are
        // waited for, not in a flush of its own.
        const int no_flush = conn->no_flush;
        conn->no_flush = 1;
        map_and_draw(menu);
        conn->no_flush = no_flush;
    }
    int keyboard = AlreadyGrabbed;
    const int pointer = MLAnswerPointerAndKeyboard(conn, grabs, &keyboard);
    // Grabs answered at request time leave the drawing to be sent here.
    if (!grabs.pointer_sequence && !refused && !conn->no_flush) XFlush(conn->display);
    if (!hold_grabs(menu, pointer, keyboard)) {
        // Nothing is posted without its grabs: the menu goes away again, a
        // cascade gives the grabs back to its parent, a top menu tells its
        // owner and callback it is over.
        if (!refused) {
            XUnmapWindow(conn->display, menu->window);
            menu->state = MLMenuLaidOut;
            if (!conn->no_flush) XFlush(conn->display);
        }
        if (MLMenu* parent = parent_menu(menu)) {
            regrab_parent(parent);
            return;
        }
        if (owner) ml_menu_release_owner(menu, owner, nullptr);
        if (menu->callback) menu->callback(menu, nullptr, MLMenuNoEntry);
        return;
    }
    if (menu->mode & MLMenuModeDefault) ml_menu_highlight_default(menu);
}

MLMenu* MLUnshowMenu(MLMenu* menu) { return unshow(menu, true); }

void ml_menu_release_owner(MLMenu* menu, MLObject* owner, const XEvent* source) {
    if (!owner) return;
    MLConnection* conn = menu->connection;
    XEvent event{};
    if (source && (source->type == KeyPress || source->type == KeyRelease)) {
        const XKeyEvent& key = source->xkey;
        XButtonEvent& b = event.xbutton;
        b.serial = key.serial;
        b.send_event = key.send_event;
        b.display = key.display;
        b.window = key.window;
        b.root = key.root;
        b.subwindow = key.subwindow;
        b.time = key.time;
        b.x = key.x;
        b.y = key.y;
        b.x_root = key.x_root;
        b.y_root = key.y_root;
        b.state = key.state;
        b.button = Button1;
        b.same_screen = key.same_screen;
    } else if (source && (source->type == ButtonPress || source->type == ButtonRelease)) {
        event.xbutton = source->xbutton;
    } else {
        XButtonEvent& b = event.xbutton;
        b.display = conn->display;
        b.window = owner->window;
        b.root = conn->display ? RootWindow(conn->display, DefaultScreen(conn->display)) : 0;
        b.button = Button1;
        b.same_screen = True;
    }
    event.type = ButtonRelease;
    _MLCallEventHandler(owner, &event);
}

void ml_menu_pop_down(MLMenu* menu, int notify) {
    if (!menu) return;
    MLConnection* conn = menu->connection;
    MLMenu* keyboard_holder = nullptr;
    MLMenu* top = menu;
    for (int depth = 0; top && depth < kMaxChain; depth++) {
        if (top->mode & MLMenuModeKeyboard) keyboard_holder = top;
        if (top->state & MLMenuPosted) {
            if (!top->master) {
                unshow(top, false);
                if (notify && top->callback) top->callback(top, nullptr, MLMenuNoEntry);
            } else {
                ml_menu_leave_entry(top, top->current);
                top->current = MLMenuNoEntry;
            }
        }
        MLMenu* parent = parent_menu(top);
        if (!parent) break;
        top = parent;
    }
    if (top && top->parent && !is_menu(top->parent)) ml_menu_release_owner(top, top->parent, nullptr);
    MLUngrabPointer(conn->display, CurrentTime);
    if (keyboard_holder)
        release_keyboard(keyboard_holder);
    else if (conn->keyboard_grab_window)
        MLUngrabKeyboard(conn, CurrentTime);
    conn->grab_object = nullptr;
    if (!conn->no_flush && conn->display) XSync(conn->display, False);
}

MLMenu* MLCancelMenu(MLMenu* menu, XEvent* event) {
    if (!menu) return menu;
    // A cascade's owner is its parent menu, which stays posted: only a
    // menu's outside owner hears of the cancel.
    if (menu->parent && !is_menu(menu->parent)) ml_menu_release_owner(menu, menu->parent, event);
    MLUnshowMenu(menu);
    if (menu->callback) menu->callback(menu, event, MLMenuNoEntry);
    return menu;
}

void _MLMenuCancelGrab(MLObject* grab) { MLCancelMenu(static_cast<MLMenu*>(grab), nullptr); }

MLMenu* MLPositionMenu(MLMenu* menu, int16_t x16, int16_t y16) {
    if (!menu || !menu->connection->display) return menu;
    Display* display = menu->connection->display;
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    int x = std::max<int>(x16, 0), y = std::max<int>(y16, 0);
    if (x + menu->width > screen_width) x = screen_width - menu->width;
    if (y + menu->height > screen_height) y = screen_height - menu->height;
    MLArg args[] = {{MLArgX, x}, {MLArgY, y}};
    MLSetMenu(menu, args, 2);
    return menu;
}

void MLShowPinnedMenu(MLMenu* copy) {
    if (!copy || !copy->connection->display) return;
    MLConnection* conn = copy->connection;
    Display* display = conn->display;
    if (copy->window) {
        // A window destroyed behind the toolkit's back is made again.
        XErrorHandler previous = XSetErrorHandler(MLIgnoreErrorHandler);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        const Status alive = XQueryTree(display, copy->window, &root, &parent, &children, &count);
        if (children) XFree(children);
        XSetErrorHandler(previous);
        if (!alive) {
            MLRemoveHashTable(conn->window_table, copy->window);
            copy->window = 0;
        }
    }
    if (!copy->window) {
        _MLManageObject(copy, 0);
        ml_menu_set_up_copy_window(copy);
    }
    if (!copy->window || (copy->state & MLMenuPosted)) return;
    if (copy->activate) copy->activate(copy, nullptr, 0);
    if (copy->mode || (copy->state & MLMenuLayoutNeeded)) ml_menu_layout(copy);
    // The copy is used without grabs: it stays up beside other windows.
    map_and_draw(copy);
}

void ml_menu_enter_entry(MLMenu* menu, int index, int click_posted) {
    if (index < 0 || index >= menu->entry_count || !menu->entries || !(menu->entries[index].state & MLEntrySelectable))
        return;
    ml_menu_highlight(menu, index);
    MLMenuEntry& entry = menu->entries[index];
    MLMenu* sub = entry.submenu;
    if (!(entry.state & MLEntryCascade) || !sub || sub == menu || (sub->state & MLMenuPosted)) return;
    if (!click_posted && !(menu->state & MLMenuClickPosted)) {
        // The cascade opens once the pointer has rested on the entry.
        ml_menu_stop_cascade_timer(menu);
        menu->cascade_entry = static_cast<uint8_t>(index);
        menu->cascade_timer = MLAddTimer(menu->connection, menu, 100, timer_opens_cascade);
        return;
    }
    MLPositionMenu(sub, static_cast<int16_t>(menu->x + menu->width), static_cast<int16_t>(menu->y + entry.y));
    MLShowMenu(sub, menu, menu->mode | MLMenuModeCascade);
}

void ml_menu_leave_entry(MLMenu* menu, int index) {
    if (index < 0 || index >= menu->entry_count || !menu->entries || !(menu->entries[index].state & MLEntrySelectable))
        return;
    ml_menu_unhighlight(menu, index);
    if (menu->cascade_entry == index) ml_menu_stop_cascade_timer(menu);
    MLMenuEntry& entry = menu->entries[index];
    MLMenu* sub = entry.submenu;
    if ((entry.state & MLEntryCascade) && sub && sub != menu && (sub->state & MLMenuPosted) && sub->parent == menu) {
        MLUnshowMenu(sub);
        if (menu->callback) menu->callback(menu, nullptr, MLMenuNoEntry);
    }
}

void ml_menu_stop_cascade_timer(MLMenu* menu) {
    if (menu->cascade_timer) MLRemoveTimer(menu->connection, menu->cascade_timer);
    menu->cascade_timer = nullptr;
    menu->cascade_entry = MLMenuNoEntry;
}

void _MLMenuOwnerDestroyed(MLObject* grab, MLObject* object) {
    if (!object || !is_menu(grab)) return;
    auto* innermost = static_cast<MLMenu*>(grab);
    // Only the chain's owner, or a menu of the chain that is really going.
    bool in_chain = false;
    MLMenu* m = innermost;
    for (int depth = 0; m && depth < kMaxChain; depth++, m = parent_menu(m)) {
        if (m == object) {
            in_chain = m->refcount <= 1;
            break;
        }
    }
    MLMenu* top = chain_top(innermost);
    MLObject* owner = top->parent;
    if (!in_chain && owner != object) return;
    // The owner is going: it gets no synthetic release.
    if (owner == object) top->parent = nullptr;
    ml_menu_pop_down(innermost, 1);
}
