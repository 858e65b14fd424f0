// Building the icon box at screen set-up: its shell, pane, scroll bars and
// icon area, its window menu with Pack Icons, its size hints in cells from
// "iconBoxGeometry", its frame and root icon, and the key that packs it.
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <initializer_list>

#include "launcher/screens.h"
#include "toolkit/display/connection.h"
#include "toolkit/drawing/builtin_bitmaps.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/scrolling/pane.h"
#include "toolkit/scrolling/scroll_bar.h"
#include "toolkit/shell/shell.h"
#include "toolkit/widgets/stub.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/iconbox/iconbox.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/winmenu/winmenu.h"

namespace {

constexpr const char* kDefaultGeometry = "6x1+0-0";  // six cells, one row, bottom left
constexpr int kLargestSide = 2048;
// Resize, move, minimize, maximize and lower: the box is never closed.
constexpr unsigned long kBoxMenuFunctions = 0x9e;
constexpr long kBoxHintFlags = PPosition | PSize | PMinSize | PResizeInc | PBaseSize | PWinGravity;

// A pointer (object, GC or function) as an argument value.
template <typename T>
intptr_t arg(T* pointer) {
    return reinterpret_cast<intptr_t>(pointer);
}

// Takes down what was made, newest first, and clears the box's record.
void take_down(WmScreen* screen) {
    if (screen->iconbox_stub) _MLDestroyObject(screen->iconbox_stub, 1);
    if (screen->iconbox_pane) _MLDestroyObject(screen->iconbox_pane, 1);
    if (screen->iconbox_shell) _MLDestroyObject(screen->iconbox_shell, 1);
    screen->iconbox_frame = nullptr;
    screen->iconbox_shell = screen->iconbox_pane = screen->iconbox_stub = nullptr;
    // No longer the screen's: the store frees it with the rest.
    if (screen->iconbox_launch_menu) screen->iconbox_launch_menu->held = 0;
    screen->iconbox_menu = nullptr;
    screen->iconbox_launch_menu = nullptr;
    screen->iconbox_menu_map = nullptr;
    screen->iconbox_rows = screen->iconbox_columns = 0;
    screen->iconbox_scroll_callback = nullptr;
    screen->iconbox_hints = XSizeHints{};
}

bool make_objects(WmScreen* screen, int shadow) {
    MLConnection* conn = wm_conn;
    MLArg shell_args[] = {{MLArgWidth, 500},
                          {MLArgHeight, 500},
                          {MLArgEventCallback, arg(wm_iconbox_shell_event_cb)},
                          {MLArgCallback, arg(wm_iconbox_iconify)},
                          {MLArgRaiseOnClick, 0}};
    screen->iconbox_shell = MLCreateShell(conn, nullptr, shell_args, 5);
    if (!screen->iconbox_shell) return false;

    MLArg pane_args[] = {{MLArgWidth, 100},
                         {MLArgHeight, 100},
                         {MLArgX, 2},
                         {MLArgY, 2},
                         {MLArgScrollBars, 3},
                         {MLArgShadowWidth, shadow},
                         {MLArgDoubleBorder, 0},
                         {MLArgXStep, screen->grid_cell_width},
                         {MLArgYStep, screen->grid_cell_height},
                         // A sunken border in the unfocused colours.
                         {MLArgTopShadowGC, arg(screen->unfocused.bottom_gc)},
                         {MLArgBottomShadowGC, arg(screen->unfocused.top_gc)}};
    const int pane_count = screen->monochrome ? 9 : 11;
    screen->iconbox_pane = MLCreatePane(conn, screen->iconbox_shell, pane_args, pane_count);
    if (!screen->iconbox_pane) return false;

    auto* pane = static_cast<MLPane*>(screen->iconbox_pane);
    if (pane->vertical_bar) screen->iconbox_scroll_callback = static_cast<MLScrollBar*>(pane->vertical_bar)->callback;
    for (MLObject* bar : {pane->vertical_bar, pane->horizontal_bar}) {
        if (!bar) continue;
        MLArg bar_args[] = {{MLArgShadowWidth, shadow},
                            {MLArgSelectGC, arg(screen->background_fill_gc)},
                            {MLArgTopShadowGC, arg(screen->unfocused.top_gc)},
                            {MLArgBottomShadowGC, arg(screen->unfocused.bottom_gc)},
                            {MLArgCallback, arg(wm_iconbox_pane_cb)}};
        MLSetScrollBar(bar, bar_args, 5);
    }

    // No cells yet: only the margins.
    MLArg area_args[] = {{MLArgX, 0},
                         {MLArgY, 0},
                         {MLArgWidth, 6},
                         {MLArgHeight, 3},
                         {MLArgEventCallback, arg(wm_iconbox_stub_event_cb)}};
    screen->iconbox_stub = MLCreateStub(conn, screen->iconbox_pane, area_args, 5);
    return screen->iconbox_stub != nullptr;
}

// Base, minimum and increments from the pane's decoration, then position
// and size from the geometry in cells.
void make_hints(WmScreen* screen) {
    XSizeHints& hints = screen->iconbox_hints;
    MLObject* pane = screen->iconbox_pane;
    int viewport_width = 0, viewport_height = 0;
    MLGetPaneSizes(pane, &viewport_width, &viewport_height);
    hints.flags = kBoxHintFlags;
    hints.base_width = pane->width - viewport_width + 10;
    hints.base_height = pane->height - viewport_height + 7;
    hints.width_inc = screen->grid_cell_width;
    hints.height_inc = screen->grid_cell_height;
    hints.min_width = hints.base_width + hints.width_inc;
    hints.min_height = hints.base_height + hints.height_inc;

    Display* display = wm_conn->display;
    auto compute = [&](const char* user) {
        return XWMGeometry(display, wm_conn->screen, user, kDefaultGeometry, 0, &hints, &hints.x, &hints.y,
                           &hints.width, &hints.height, &hints.win_gravity);
    };
    int given = compute(wm_resources.iconBoxGeometry);
    if (hints.width > kLargestSide || hints.height > kLargestSide) {
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_BADGEOMETRY, "IconBox");
        given = compute(nullptr);
    }
    if (given & (XValue | YValue)) hints.flags |= USPosition;
    if (given & (WidthValue | HeightValue)) hints.flags |= USSize;
}

void realize(WmScreen* screen) {
    MLConnection* conn = wm_conn;
    const bool pointer_focus = wm_resources.keyboardFocusPolicy != WM_FOCUS_CLICK;
    const long default_events = (conn->window_mask & CWEventMask) ? conn->window_attributes.event_mask : 0;

    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixmap;
    attributes.background_pixmap =
        screen->monochrome ? conn->active_colors.background_pixmap : conn->normal_colors.background_pixmap;
    if (pointer_focus) {
        mask |= CWEventMask;
        attributes.event_mask = default_events | LeaveWindowMask;
    }
    MLManageObjectWithAttributes(screen->iconbox_shell, 0, mask, &attributes);
    _MLManageObject(screen->iconbox_pane, 1);

    // The icon area also hears the pointer come in: it gives the box the
    // focus under the pointer policy.
    mask = 0;
    wm_window_background(conn->display, conn->normal_colors.select_pixmap, &attributes, &mask);
    if (pointer_focus) {
        mask |= CWEventMask;
        attributes.event_mask = default_events | EnterWindowMask | LeaveWindowMask;
    }
    MLManageObjectWithAttributes(screen->iconbox_stub, 1, mask, &attributes);
}

void set_properties(WmScreen* screen) {
    XWMHints wm_hints{};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    if (MLBitmapSlot* slot = MLGetBuiltinBitmap(wm_conn, MLBitmapIconBox); slot && slot->bitmap) {
        wm_hints.flags |= IconPixmapHint | IconMaskHint;
        wm_hints.icon_pixmap = slot->bitmap;
        wm_hints.icon_mask = slot->mask;
    }
    const char* title = wm_resources.iconBoxTitle ? wm_resources.iconBoxTitle : "Icons";
    MLShellSetProperties(screen->iconbox_shell, "iconBox", "IconBox", title, nullptr, 0, nullptr,
                         &screen->iconbox_hints, &wm_hints);
}

// The box's own icon lies on the root, in the corner of the placement.
void place_own_icon(WmScreen* screen, WmFrame* frame) {
    wm_icon_create(frame);
    MLObject* icon = frame->icon;
    if (!icon) return;
    const int right = WidthOfScreen(screen->screen) - icon->width;
    const int bottom = HeightOfScreen(screen->screen) - icon->height;
    int x = 0, y = 0;
    switch (wm_resources.iconPlacement) {
    case 2:
    case 3: x = right; break;
    case 4:
    case 5:
        x = right;
        y = bottom;
        break;
    case 6:
    case 7: y = bottom; break;
    default: break;
    }
    wm_icon_move_window(icon, x, y);
}

void grab_pack_key(WmFrame* frame) {
    Display* display = wm_conn->display;
    const KeyCode key = XKeysymToKeycode(display, XK_F7);
    if (!key) return;
    const auto modifiers = static_cast<unsigned int>(wm_resources.modifier) | ShiftMask;
    XGrabKey(display, key, modifiers, frame->window, True, GrabModeAsync, GrabModeAsync);
}

}  // namespace

int wm_iconbox_create_menu(WmScreen* screen) {
    static const WmExtraMenuRow pack_row{"Pack Icons", "Shift+Alt+F7", LaunchPackIcons};
    LaunchMenu* menu = wm_menu_create_default_wmenu(kBoxMenuFunctions, &pack_row, 1, nullptr);
    if (!menu || !menu->ml_menu) return 0;
    // The screen holds it as frames hold theirs: a restart of the launcher
    // store keeps it, with its rows and its map, for the box frame.
    menu->held = 1;
    screen->iconbox_launch_menu = menu;
    screen->iconbox_menu = menu->ml_menu;
    screen->iconbox_menu_map = menu->map;  // a window menu, made with its map
    return 1;
}

int wm_iconbox_create(WmScreen* screen) {
    if (!screen || !wm_conn) return 0;
    const int shadow = wm_conn->common.shadowWidth < 2 ? 2 : wm_conn->common.shadowWidth;
    if (!make_objects(screen, shadow) || !wm_iconbox_create_menu(screen)) {
        take_down(screen);
        return 0;
    }
    make_hints(screen);
    const XSizeHints& hints = screen->iconbox_hints;
    MLArg place[] = {{MLArgX, hints.x}, {MLArgY, hints.y}, {MLArgWidth, hints.width}, {MLArgHeight, hints.height}};
    MLSetShell(screen->iconbox_shell, place, 4);
    wm_iconbox_layout(screen);
    realize(screen);
    set_properties(screen);

    WmFrame* frame = wm_frame_create(screen->iconbox_shell->window, nullptr, nullptr, 1);
    if (!frame) {
        take_down(screen);
        return 0;
    }
    screen->iconbox_frame = frame;
    place_own_icon(screen, frame);
    grab_pack_key(frame);
    return 1;
}
