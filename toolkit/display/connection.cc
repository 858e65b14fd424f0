// Creation and destruction of the toolkit's display connection.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cstring>

#include "toolkit/events/events_private.h"
#include "toolkit/text/char_class.h"
#include "toolkit/display/connection.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/resources/resources.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/shell/shell_list.h"
#include "toolkit/text/translations.h"
#include "toolkit/text/translations_private.h"

namespace {

// Bucket count of the window table for the two window-manager class names tested by
// is_window_manager_class; every other class gets kDefaultBuckets.
constexpr int kWindowManagerBuckets = 256;
constexpr int kDefaultBuckets = 128;

// A null class name counts as no match, so MLCreateConnection then picks kDefaultBuckets.
bool is_window_manager_class(const char* class_name) {
    return class_name && (strcmp(class_name, "QORwm") == 0 || strcmp(class_name, "JELwm") == 0);
}

// The plain black or white of the toolkit colormap; the screen's own pixel
// when the colormap refuses the colour.
unsigned long plain_pixel(MLConnection* conn, const char* name, unsigned long fallback) {
    // Zero-initialised so that only the pixel MLAllocColor fills in is read, and only when it
    // reports success.
    XColor color{};
    return MLAllocColor(conn, conn->colormap, name, &color) ? color.pixel : fallback;
}

// Always returns true. The caller ignores the result and uses it only as the fallback arm of its
// visual choice.
bool use_root_visual(MLConnection* conn, const XVisualInfo& root) {
    conn->visual_class = root.c_class;
    conn->visual = root.visual;
    conn->depth = root.depth;
    conn->colormap = DefaultColormap(conn->display, conn->screen);
    return true;
}

// GCs and fonts go regardless of the references still held on them.
void free_gc_list(MLGCRec** list) {
    // Each entry's count is forced to one so that MLFreeGC treats the call as the last reference,
    // whatever objects still hold.
    while (*list) {
        (*list)->refcount = 1;
        MLFreeGC(*list);
    }
}

// The records behind these slots were released with the shared and private lists just before.
// Nulling the slots keeps the connection from pointing at them.
void forget_shared_gcs(MLConnection* conn) {
    MLGCRec** slots[] = {&conn->text_gc,
                         &conn->insensitive_text_gc,
                         &conn->fixed_text_gc,
                         &conn->fixed_inverse_gc,
                         &conn->highlight_text_gc,
                         &conn->menu_text_gc,
                         &conn->insensitive_menu_text_gc,
                         &conn->bottom_shadow_gc,
                         &conn->select_gc,
                         &conn->top_shadow_gc,
                         &conn->armed_fill_gc,
                         &conn->background_fill_gc,
                         &conn->default_gc};
    for (MLGCRec** slot : slots) *slot = nullptr;
}

// Server resources of a display the caller keeps open: what the toolkit
// made on it goes with the connection.
void free_server_resources(MLConnection* conn) {
    Display* display = conn->display;
    // The same pixmap can sit in several colour sets. The inner loop frees each distinct non-zero
    // pixmap once: if normal and active share one background pixmap, only the first occurrence is
    // freed.
    Pixmap pixmaps[] = {conn->normal_colors.background_pixmap,     conn->normal_colors.select_pixmap,
                        conn->active_colors.background_pixmap,     conn->active_colors.select_pixmap,
                        conn->foreground_colors.background_pixmap, conn->foreground_colors.select_pixmap};
    for (size_t i = 0; i < std::size(pixmaps); ++i) {
        bool seen = false;
        for (size_t j = 0; j < i; ++j) seen = seen || pixmaps[j] == pixmaps[i];
        if (pixmaps[i] && !seen) XFreePixmap(display, pixmaps[i]);
    }
    // Cursors are freed only here. A display the toolkit opened itself is closed instead, which
    // takes its resources with it.
    for (Cursor cursor : conn->cursors)
        if (cursor) XFreeCursor(display, cursor);
    for (MLBitmapSlot& slot : conn->bitmaps) {
        if (slot.cursor) XFreeCursor(display, slot.cursor);
        // A mask equal to its bitmap is one pixmap. It is freed only through the bitmap on the
        // next line.
        if (slot.mask && slot.mask != slot.bitmap) XFreePixmap(display, slot.mask);
        if (slot.bitmap) XFreePixmap(display, slot.bitmap);
    }
    if (conn->private_window) XDestroyWindow(display, conn->private_window);
    // The caller's display stays open, so the frees are flushed now rather than waiting for the
    // caller's next request.
    XFlush(display);
}

}  // namespace

MLConnection* MLCreateConnection(const char* display_name, Display* display, const char* name, const char* class_name,
                                 const char* const* lines) {
    // An application name that is already set wins over the name passed here.
    if (!app_get_name()) app_set_name(name);
    auto* conn = static_cast<MLConnection*>(MemCalloc(sizeof(MLConnection)));
    if (!conn) return nullptr;
    // The hook is in place before any event can be read, so dispatch goes to _MLDispatchEvent
    // unless it is replaced later.
    conn->keyboard_grab_window = None;
    conn->dispatch_hook = _MLDispatchEvent;

    // A display the caller passes in is used as it is and never closed here. One opened here is
    // marked close-on-exec, so child processes do not inherit the X connection.
    if (display) {
        conn->display = display;
    } else if ((conn->display = XOpenDisplay(display_name))) {
        conn->owns_display = 1;
        fcntl(ConnectionNumber(conn->display), F_SETFD, FD_CLOEXEC);
    } else {
        // The display is still null here, so MLDestroyConnection skips every display step and
        // frees only the record and its non-display state.
        MLDestroyConnection(conn);
        return nullptr;
    }
    display = conn->display;
    conn->screen = DefaultScreen(display);

    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(DefaultVisual(display, conn->screen));
    wanted.screen = conn->screen;
    int count = 0;
    // The query matches the screen's default visual by ID and screen. Fewer than one match is
    // treated like a failed query and ends the creation.
    XVisualInfo* root_visual = XGetVisualInfo(display, VisualIDMask | VisualScreenMask, &wanted, &count);
    if (!root_visual || count < 1) {
        if (root_visual) XFree(root_visual);
        MLDestroyConnection(conn);
        return nullptr;
    }
    // Deep screens use the shared 8-bit toolkit colormap where the server
    // offers such a visual, and the screen's own visual otherwise.
    if (root_visual->depth <= 8 || !ml_setup_toolkit_colormap(conn)) use_root_visual(conn, *root_visual);
    XFree(root_visual);

    // Every toolkit window, the private window included, is created in the colormap chosen above.
    conn->window_attributes.colormap = conn->colormap;
    conn->window_mask |= CWColormap;
    conn->private_window =
        XCreateWindow(display, RootWindow(display, conn->screen), 0, 0, 1, 1, 0, conn->depth, InputOutput, conn->visual,
                      CWBackPixel | CWBorderPixel | CWColormap, &conn->window_attributes);

    // These must exist before ml_set_connection_defaults, which copies them into the background,
    // foreground and shadow pixels.
    conn->black_pixel = plain_pixel(conn, "black", BlackPixel(display, conn->screen));
    conn->white_pixel = plain_pixel(conn, "white", WhitePixel(display, conn->screen));

    // Queries the metrics of the font behind the screen's default GC through its GContext, so no
    // font name has to be known.
    XFontStruct* info = XQueryFont(display, XGContextFromGC(DefaultGC(display, conn->screen)));
    if (!info) {
        MLDestroyConnection(conn);
        return nullptr;
    }
    // A zero fid is what makes MLFreeFont release this entry with XFreeFontInfo instead of
    // XFreeFont.
    info->fid = 0;  // font info only, never loaded by name
    if (!(conn->default_font = MLCreateFont(conn, nullptr, info))) {
        // MLCreateFont did not take the info when it failed, so it is freed here.
        XFreeFontInfo(nullptr, info, 1);
        MLDestroyConnection(conn);
        return nullptr;
    }

    MLInitResources(conn, name, class_name, lines);
    ml_set_connection_defaults(conn);
    // The default GC is drawn on private_window, so it comes after that window. A null GC or a
    // null hash table ends the creation.
    if (!ml_create_default_gc(conn) ||
        !(conn->window_table =
              MLCreateHashTable(is_window_manager_class(class_name) ? kWindowManagerBuckets : kDefaultBuckets))) {
        MLDestroyConnection(conn);
        return nullptr;
    }

    char target_name[] = "TARGETS";
    char delete_name[] = "WM_DELETE_WINDOW";
    char* atom_names[] = {target_name, delete_name};
    Atom atoms[2] = {};
    // Both atoms are interned in a single request.
    XInternAtoms(display, atom_names, 2, False, atoms);
    conn->targets = atoms[0];
    conn->wm_delete_window = atoms[1];
    long open_max = sysconf(_SC_OPEN_MAX);
    // sysconf returns -1 when the limit is indeterminate, which clamps to 1. A limit above
    // FD_SETSIZE is capped because fd_set holds no more descriptors. Example: 65536 becomes
    // FD_SETSIZE.
    conn->fd_limit = static_cast<int>(std::clamp<long>(open_max, 1, FD_SETSIZE));
    return conn;
}

int ml_set_connection_defaults(MLConnection* conn) {
    conn->background_pixel = conn->white_pixel;
    conn->solid_background_pixel = conn->white_pixel;
    conn->highlight_pixel = conn->white_pixel;
    conn->foreground_pixel = conn->black_pixel;
    MLCommonResources& common = conn->common;
    common.shadowWidth = 2;
    // Keeps the highlight at least as wide as the shadow, and never under 2.
    common.highlightWidth = std::max(common.shadowWidth, 2);
    common.menuBackingStore = 1;
    common.menuDelay = 100;
    common.scrollbarWidth = 15;
    common.doubleClickTime = 500;
    Screen* screen = ScreenOfDisplay(conn->display, conn->screen);
    int millimetres = HeightMMOfScreen(screen);
    // Pixel height over millimetre height, turned into dots per inch and rounded. Example: 1080
    // pixels over 286 mm gives 1080 × 25.4 / 286 ≈ 95.9, plus 0.5, truncated to 96. A screen that
    // reports 0 mm gets a resolution of 0, so MLGetDefaultFont skips any row with a min_dpi above
    // 0.
    conn->resolution = millimetres > 0 ? static_cast<int>(HeightOfScreen(screen) * 25.4 / millimetres + 0.5) : 0;
    for (MLColorSet* set : {&conn->normal_colors, &conn->foreground_colors, &conn->active_colors}) {
        // MLNoPixel marks the base colour as not yet allocated.
        set->base = MLNoPixel;
        set->bottom_shadow = conn->black_pixel;
        set->top_shadow = conn->white_pixel;
        set->background_pixmap = 0;
    }
    std::fill(std::begin(conn->selection_atoms), std::end(conn->selection_atoms), 0);
    // PRIMARY is the only selection atom until MLChangeConnection replaces the list.
    conn->selection_atoms[0] = XA_PRIMARY;
    conn->selection_atom_count = 1;
    MLSetCharacterClass(conn, nullptr);
    return 1;
}

MLGCRec* ml_create_default_gc(MLConnection* conn) {
    XGCValues values{};
    values.fill_style = FillStippled;
    values.graphics_exposures = False;
    // A private GC, so callers may change it freely. Graphics exposures are off, so copies with it
    // raise no exposure events.
    conn->default_gc = MLCreateGC(conn, conn->private_window, GCFillStyle | GCGraphicsExposures, &values, MLGCPrivate);
    return conn->default_gc;
}

void MLDestroyConnection(MLConnection* conn) {
    if (!conn) return;
    if (conn->display) {
        // Shells are unmapped while the window table is still in place. The table is then detached
        // from the connection before it is freed.
        MLUnmapShells(conn);
        MLHashTable* table = conn->window_table;
        conn->window_table = nullptr;
        MLFreeHashTable(table);
        free_gc_list(&conn->shared_gcs);
        free_gc_list(&conn->private_gcs);
        forget_shared_gcs(conn);
        // Every cached font goes regardless of holders. Each pass frees the current list head.
        while (conn->fonts) {
            conn->fonts->refcount = 1;
            MLFreeFont(conn->fonts);
        }
        conn->default_font = nullptr;
        // These pointed at font records that were just freed.
        conn->common.font = conn->common.textFont = conn->common.menuFont = nullptr;
        // A display the caller handed in stays open for the caller.
        if (conn->owns_display)
            XCloseDisplay(conn->display);
        else
            free_server_resources(conn);
        conn->display = nullptr;
    }
    // This and the steps below run even when creation failed before a display existed.
    _MLFreeSelectionState(conn);
    _MLFreeEventSources(conn);
    _MLFreeActions(conn);
    MLFreeTranslations(conn);
    if (conn->modifier_map) XFreeModifiermap(conn->modifier_map);
    if (conn->keysyms) XFree(conn->keysyms);
    MemFree(conn);
}

MLConnection* MLCreateSimpleConnection(int argc, char** argv, const char* display_name, Display* display,
                                       const char* name, const char* class_name, const char* const* lines,
                                       unsigned long override_mask, const char* const* overrides,
                                       unsigned long wanted_mask, MLArg* args, int count) {
    app_register(app_get_name(), argc, argv);
    if (!name) name = app_get_name();
    MLConnection* conn = MLCreateConnection(display_name, display, name, class_name, lines);
    if (!conn) {
        // XDisplayName reports the name that was actually tried, which resolves a null name
        // through the DISPLAY variable.
        msg_print(msg_UI, 0, MSG_UI_NOCONN, XDisplayName(display_name));
        return nullptr;
    }
    // Resource reading and common setup both need a live connection. Either failure discards the
    // whole connection.
    if (!MLGetCommonResources(conn, override_mask, overrides, wanted_mask) || !MLCommonSetup(conn, args, count)) {
        msg_print(msg_UI, 0, MSG_UI_INITCONN);
        MLDestroyConnection(conn);
        return nullptr;
    }
    return conn;
}
