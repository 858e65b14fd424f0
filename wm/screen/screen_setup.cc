// Screen set-up: the root's event selection, looks, cursors, grids, the
// default window menu, the window manager's own windows and root
// properties, adoption of the windows already mapped, and the start-up
// marker that ends start-up once every event the set-up caused is handled.
#include <X11/Xatom.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/events/events.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/runtime.h"
#include "wm/icon/icon.h"
#include "wm/iconbox/iconbox.h"
#include "wm/dynamics/dynamics.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/colormap/colormap.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/winmenu/winmenu.h"

// Created in wm_init_screens before wm_init_screen runs; a null table aborts start-up.
MLHashTable* wm_cmw_table;

namespace {

// Resize, move, minimize, maximize, close and lower.
constexpr unsigned long kDefaultMenuFunctions = 0xbe;

// One-bit roots draw with tiles; tests may force the answer through the
// toolkit's screen-facts seam.
bool monochrome_root(const WmScreen* screen) {
    // A non-negative forced value wins: 0 means one-bit, anything else colour; a negative one
    // defers to the real root depth.
    if (ml_forced_colour_screen >= 0) return ml_forced_colour_screen == 0;
    return DefaultDepthOfScreen(screen->screen) <= 1;
}

long root_event_mask(const WmScreen* screen) {
    // Only one client at a time may select SubstructureRedirectMask on the root; colormap changes
    // are followed only on colour roots, and crossings only when focus does not follow clicks.
    long mask = SubstructureRedirectMask | ButtonPressMask;
    if (!screen->monochrome) mask |= ColormapChangeMask;
    if (wm_resources.keyboardFocusPolicy != WM_FOCUS_CLICK) mask |= EnterWindowMask;
    return mask;
}

int text_width(const MLFontRec* font, const char* text) {
    // Without a loaded font every text measures 0, leaving the feedback only the padding wide.
    if (!font || !font->font) return 0;
    return XTextWidth(font->font, text, static_cast<int>(std::strlen(text)));
}

// The feedback of moves and resizes: wide enough for the largest size or
// position text, centred on the screen.
void size_feedback(WmScreen* screen) {
    const MLFontRec* font = wm_conn->common.font;
    char size_text[64], position_text[64];
    // 99990 stands for the widest values the feedback can show, so the window never has to grow
    // during a move or resize.
    std::snprintf(size_text, sizeof size_text, "%d x %d", 99990, 99990);
    std::snprintf(position_text, sizeof position_text, "( %d , %d )", 99990, 99990);
    // Example: resize border 5 gives pad 2 * 7 = 14 pixels added to both dimensions.
    int pad = 2 * (static_cast<int>(wm_resources.resizeBorderWidth) + 2);
    int width = std::max(text_width(font, size_text), text_width(font, position_text)) + pad;
    int height = wm_font_height(font) + pad;
    // Clamped into 1..0xffff because the fields are uint16_t and a window needs a non-zero size.
    width = std::clamp(width, 1, 0xffff);
    height = std::clamp(height, 1, 0xffff);
    screen->feedback_width = static_cast<uint16_t>(width);
    screen->feedback_height = static_cast<uint16_t>(height);
    // Centring example: a 200-wide feedback on a 1280-wide screen gives x = (1280 - 200 + 1) / 2 =
    // 540.
    screen->feedback_x = static_cast<int16_t>((WidthOfScreen(screen->screen) - width + 1) / 2);
    screen->feedback_y = static_cast<int16_t>((HeightOfScreen(screen->screen) - height + 1) / 2);
}

}  // namespace

int wm_create_default_menu(WmScreen* screen) {
    // Cleared so no window menu counts as posted before the default menu exists.
    screen->posted_window_menu = nullptr;
    return wm_menu_make_screen_default(screen, kDefaultMenuFunctions);
}

int wm_init_screen(WmScreen* screen, int argc, char** argv) {
    Display* display = wm_conn->display;
    screen->screen = ScreenOfDisplay(display, wm_conn->screen);
    screen->root = RootWindowOfScreen(screen->screen);
    screen->frames_first = screen->frames_last = nullptr;
    screen->focus_owner = nullptr;
    // Decided before the event mask is built, because root_event_mask reads it.
    screen->monochrome = monochrome_root(screen) ? 1 : 0;
    if (!screen->monochrome) wm_resources.highlightDark = 1;

    XSelectInput(display, screen->root, root_event_mask(screen));

    if (!wm_colormap_register_root(wm_conn->private_window)) return 0;
    wm_colormap_install(nullptr);

    // Looks and cursors come before the windows: the named window takes its background from the
    // focused look and the popup takes the normal cursor.
    if (!wm_init_look(screen)) return 0;
    wm_init_cursors(screen);
    if (!wm_init_icon_grid(screen)) return 0;

    int max_width = 0, max_height = 0;
    wm_max_maximized_size(wm_resources.maximumMaximumGeometry, &max_width, &max_height);
    screen->max_maximized_width = static_cast<int16_t>(max_width);
    screen->max_maximized_height = static_cast<int16_t>(max_height);

    wm_init_placement_grid(screen);
    if (!wm_create_default_menu(screen)) return 0;

    // Must precede wm_create_screen_windows, which sizes and places the named window from the
    // feedback fields.
    size_feedback(screen);
    if (!wm_create_screen_windows(screen, argc, argv)) return 0;
    // Runs after the windows exist because the properties name wm_window.
    wm_publish_root_properties(screen);
    XMapWindow(display, screen->wm_window);

    // A failed icon box is reported but does not fail the set-up.
    if (wm_resources.useIconBox && !wm_iconbox_create(screen))
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_NOMEM, "wm", "icon box");
    return 1;
}

int wm_init_screens(int argc, char** argv) {
    wm_cursor_font_failed = 0;
    // MemCalloc zeroes the record, so every pointer, window and count not set later starts as
    // null, None or 0.
    wm_sinfo = static_cast<WmScreen*>(MemCalloc(sizeof(WmScreen)));
    if (!wm_sinfo) return 0;
    wm_cmw_table = MLCreateHashTable(0);
    if (!wm_cmw_table) return 0;
    if (!wm_intern_atoms()) return 0;
    // Any failure of the set-up is reported with the out-of-memory message, whatever its cause.
    if (!wm_init_screen(wm_sinfo, argc, argv)) {
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_NOMEM, "wm", "screen description");
        return 0;
    }
    wm_dynamics_init();
    wm_icon_cancel();
    wm_grab_keys();
    wm_grab_buttons();
    // Adoption runs after keys and buttons are grabbed, so adopted frames already fall under those
    // grabs.
    if (!wm_adopt_windows(wm_sinfo)) return 0;
    wm_send_startup_marker(wm_sinfo);
    return 1;
}

void wm_send_startup_marker(WmScreen* screen) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = screen->wm_window;
    event.xclient.message_type = XA_NOTICE;
    event.xclient.format = 8;
    // With an empty event mask XSendEvent delivers to the client that created wm_window, that is,
    // to this window manager itself, behind every event the set-up caused.
    XSendEvent(wm_conn->display, screen->wm_window, False, 0, &event);
}
