// The menu button: a button that holds a menu and posts it below itself on
// a press, and, inside a menu bar, when the pointer enters it with a
// button held.
#include <algorithm>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"

// The menu button derives from the button class. Arguments, window init and events pass through
// its own slots before reaching the button's.
MLClassRec MLMenuButtonClassRec{&MLButtonClassRec, MLCreateMenuButton, MLPrepareMenuButton,     MLDestroyMenuButton,
                                MLMenuButtonInit,  MLSetMenuButton,    MLMenuButtonEventHandler};
MLClassRec* MLMenuButtonClassPtr = &MLMenuButtonClassRec;

namespace {

// This is any of the five pointer buttons; EnterNotify posts only when one is held during the
// crossing.
constexpr unsigned kButtonsDown = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;

void set_menu(MLMenuButton* button, MLMenu* menu) {
    // Setting the same menu again changes no count. Without this check, the release below could
    // destroy a menu held only here.
    if (button->menu == menu) return;
    MLMenu* old = button->menu;
    // The new reference is taken before the old one is dropped.
    button->menu = MLRefMenu(menu);
    // The old menu forgets this button as owner only when it is not posted. A posted menu keeps
    // its owner link.
    if (old && old->parent == button && !(old->state & MLMenuPosted)) old->parent = nullptr;
    // This release may destroy the old menu when this button held its last reference.
    MLFreeMenu(old);
}

// Takes the menu codes out of the list before the button sees it.
void take_menu_args(MLMenuButton* button, MLArg* args, int count) {
    // Each menu code is applied in turn, so the last one holds the menu. The caller's array is
    // changed in place.
    for (int i = 0; args && i < count; i++) {
        if (args[i].code != MLArgMenu) continue;
        set_menu(button, reinterpret_cast<MLMenu*>(args[i].value));
        args[i].code = MLArgConsumed;
    }
}

bool sensitive(const MLMenuButton* button) { return button->button_flags & MLButtonSensitive; }

// A button drawn released already is not drawn again: a menu that ends
// sends its owner the real release and then the synthetic one.
void draw(MLMenuButton* button, bool pressed) {
    const bool was_pressed = button->button_flags & MLButtonPressed;
    if (pressed)
        button->button_flags |= MLButtonPressed;
    else
        button->button_flags &= static_cast<uint16_t>(~(MLButtonPressed | MLButtonArmed));
    // A press always redraws; a release redraws only a button that was drawn pressed.
    if (pressed || was_pressed) MLDrawButton(button, pressed, 1);
}

// The root position of the button's bottom-left corner: from the event
// when it has one for the button's window (no round trip), else asked.
bool bottom_left_on_root(MLMenuButton* button, const XEvent* event, int* x, int* y) {
    if (event && (event->type == ButtonPress || event->type == EnterNotify) && event->xany.window == button->window &&
        event->xbutton.same_screen) {
        // For example, a press at (10, 5) in the window with root position (110, 205) on a 20-high
        // button gives a corner of (100, 220).
        const int ex = event->type == ButtonPress ? event->xbutton.x : event->xcrossing.x;
        const int ey = event->type == ButtonPress ? event->xbutton.y : event->xcrossing.y;
        const int rx = event->type == ButtonPress ? event->xbutton.x_root : event->xcrossing.x_root;
        const int ry = event->type == ButtonPress ? event->xbutton.y_root : event->xcrossing.y_root;
        *x = rx - ex;
        *y = ry - ey + button->height;
        return true;
    }
    Display* display = button->connection->display;
    Window child = 0;
    // This asks the server where the window's point (0, height) lies on the root.
    // XTranslateCoordinates returns False across screens, and then nothing is posted.
    return XTranslateCoordinates(display, button->window, RootWindow(display, DefaultScreen(display)), 0,
                                 button->height, x, y, &child);
}

void post(MLMenuButton* button, const XEvent* event) {
    MLMenu* menu = button->menu;
    // Nothing happens with no menu, a menu already posted, or a button without a window.
    if (!menu || (menu->state & MLMenuPosted) || !button->window) return;
    // The menu's window is made on first post, and a pending layout runs before its size is used.
    if (!menu->window) _MLManageObject(menu, 0);
    if (menu->state & MLMenuLayoutNeeded) ml_menu_layout(menu);
    Display* display = button->connection->display;
    int x = 0, y = 0;
    if (!bottom_left_on_root(button, event, &x, &y)) return;
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    x = std::max(x, 0);
    // A menu that would pass the right edge is pulled left: on a 1024-wide screen, x 900 with
    // width 200 becomes 824.
    if (x + menu->width > screen_width) x = screen_width - menu->width;
    // A menu that would pass the bottom opens above the button instead. A corner at y 750, a menu
    // 100 high and a button 20 high give 630, so the menu ends at the button's top.
    if (y + menu->height > screen_height) y = y - (menu->height + button->height);
    y = std::max(y, 0);
    MLArg args[] = {{MLArgX, x}, {MLArgY, y}};
    MLSetMenu(menu, args, 2);
    // The menu is posted in button mode, with this button as its owner.
    MLShowMenu(menu, button, MLMenuModeButton);
}

}  // namespace

bool ml_in_menu_bar(const MLObject* object) {
    return object && object->parent && _MLIsSubclass(object->parent, MLMenuBarClassPtr);
}

MLObject* MLCreateMenuButton(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    auto* button = static_cast<MLMenuButton*>(MemCalloc(sizeof(MLMenuButton)));
    if (!button) return nullptr;
    _MLPrepareBaseObject(button, conn, &MLMenuButtonClassRec, parent);
    MLPrepareMenuButton(button, args, count);
    _MLNotifyChildHandler(button, MLChildCreated);
    return button;
}

MLObject* MLCreateSimpleMenuButton(MLObject* parent, MLArg* args, int count, MLMenuEntry* changes, int entry_count,
                                   const char* label) {
    if (!parent || !parent->connection) return nullptr;
    // The menu starts with one reference, its creator's, and is already managed.
    MLMenu* menu = MLCreateSimpleMenu(parent->connection, args, count, changes, entry_count);
    if (!menu) return nullptr;
    MLArg button_args[] = {{MLArgLabel, reinterpret_cast<intptr_t>(label)},
                           {MLArgMenu, reinterpret_cast<intptr_t>(menu)}};
    // The button takes a second reference through set_menu.
    MLObject* button = MLCreateMenuButton(parent->connection, parent, button_args, 2);
    // The button holds the only reference from here on.
    MLFreeMenu(menu);
    return button;
}

int MLPrepareMenuButton(MLObject* object, MLArg* args, int count) {
    auto* button = static_cast<MLMenuButton*>(object);
    // This is cleared before the arguments are read, so set_menu compares against no menu.
    button->menu = nullptr;
    if (ml_in_menu_bar(button)) {
        const MLObject* previous = button->prev_sibling;
        if (previous) {
            // In a bar, buttons line up left to right, each starting where its previous sibling
            // ends.
            button->x = static_cast<int16_t>(previous->x + previous->width);
            button->y = previous->y;
        } else {
            // The first button is inset by twice the bar's shadow width: a shadow of 2 puts it at
            // (4, 4).
            button->x = button->y = static_cast<int16_t>(2 * button->parent->shadow_width);
        }
        // Position codes are consumed, so the bar's layout wins over the caller's.
        for (int i = 0; args && i < count; i++)
            if (args[i].code == MLArgX || args[i].code == MLArgY) args[i].code = MLArgConsumed;
    }
    take_menu_args(button, args, count);
    return MLPrepareButton(button, args, count);
}

int MLSetMenuButton(MLObject* object, MLArg* args, int count) {
    auto* button = static_cast<MLMenuButton*>(object);
    take_menu_args(button, args, count);
    return MLSetButton(button, args, count);
}

int MLDestroyMenuButton(MLObject* object, int destroy_window) {
    auto* button = static_cast<MLMenuButton*>(object);
    if (MLMenu* menu = button->menu) {
        // The menu forgets its owner only if the owner is this button.
        if (menu->parent == button) menu->parent = nullptr;
        button->menu = nullptr;
        MLFreeMenu(menu);
    }
    return MLDestroyButton(button, destroy_window);
}

int MLMenuButtonInit(MLObject* object, int map) {
    MLConnection* conn = object->connection;
    const XSetWindowAttributes saved = conn->window_attributes;
    const unsigned long saved_mask = conn->window_mask;
    // The connection's defaults are widened for the duration of MLButtonInit to add crossing
    // events, which the bar hand-over needs.
    conn->window_attributes.event_mask =
        ((saved_mask & CWEventMask) ? saved.event_mask : 0) | EnterWindowMask | LeaveWindowMask;
    conn->window_mask |= CWEventMask;
    const int result = MLButtonInit(object, map);
    // The saved defaults are restored, so later objects get the connection's own mask.
    conn->window_attributes = saved;
    conn->window_mask = saved_mask;
    return result;
}

int MLMenuButtonEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    auto* button = static_cast<MLMenuButton*>(object);
    MLConnection* conn = button->connection;
    uint16_t& flags = button->button_flags;
    switch (event->type) {
    case ButtonPress:
        if (sensitive(button)) {
            const bool was_pressed = flags & MLButtonPressed;
            // Armed marks a press that began on this button; the release path reads it.
            flags |= MLButtonArmed | MLButtonPressed;
            if (!was_pressed) MLDrawButton(button, 1, 1);
            conn->last_press_time = event->xbutton.time;
            // Every posting press is where click-to-post measures from.
            conn->last_press_x = static_cast<int16_t>(event->xbutton.x_root);
            conn->last_press_y = static_cast<int16_t>(event->xbutton.y_root);
            // The press itself is passed on, so the menu's position comes from it with no round
            // trip.
            post(button, event);
        }
        return 1;
    case ButtonRelease:
        if (sensitive(button)) {
            const XButtonEvent& release = event->xbutton;
            // The release must lie within the button's own area.
            const bool inside =
                release.x >= 0 && release.x < button->width && release.y >= 0 && release.y < button->height;
            // A bar button stays drawn pressed only on an armed release over its own window with a
            // non-zero serial. Every other release draws it released and clears both flags.
            const bool keep = ml_in_menu_bar(button) && (flags & MLButtonArmed) && release.window == button->window &&
                              release.serial != 0 && inside;
            if (!keep) draw(button, false);
        }
        return 1;
    case EnterNotify: {
        // A hand-over needs a bar button not already pressed, sensitive, a normal crossing and a
        // pointer button held.
        if (!ml_in_menu_bar(button) || (flags & MLButtonPressed) || !sensitive(button) ||
            event->xcrossing.mode != NotifyNormal || !(event->xcrossing.state & kButtonsDown))
            return 1;
        // Only a posted menu hands over to this button; a modal grab does
        // not. Checked first: it costs no round trip.
        MLObject* grab = conn->grab_object;
        if (!grab || !_MLIsSubclass(grab, MLMenuClassPtr)) return 1;
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned int mask = 0;
        // The pointer is asked for again, and the button must still contain it, so a crossing
        // already left behind posts nothing.
        if (!XQueryPointer(conn->display, button->window, &root, &child, &root_x, &root_y, &x, &y, &mask) || x < 0 ||
            y < 0 || x >= button->width || y >= button->height)
            return 1;
        draw(button, true);
        MLMenu* top = static_cast<MLMenu*>(grab);
        // The walk climbs from the grabbing menu through menu parents to the top menu, taking at
        // most MLMenuMaxEntries steps.
        for (int depth = 0; depth < MLMenuMaxEntries && top->parent && _MLIsSubclass(top->parent, MLMenuClassPtr);
             depth++)
            top = static_cast<MLMenu*>(top->parent);
        // If this button's own menu is already the top one, nothing changes.
        if (top == button->menu) return 1;
        // The other bar button's menu gives way to this one's.
        if (MLObject* owner = top->parent; owner && _MLIsSubclass(owner, MLMenuButtonClassPtr))
            draw(static_cast<MLMenuButton*>(owner), false);
        // The old menu tree comes down before the new menu is posted, using the enter event for
        // its position.
        MLUnshowMenu(top);
        post(button, event);
        return 1;
    }
    // LeaveNotify is swallowed and never reaches the button class.
    case LeaveNotify: return 1;
    default: return MLButtonEventHandler(button, event);
    }
}
