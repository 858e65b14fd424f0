// The pinned copy of a tear-off menu: a top-level window the window manager
// frames itself, with a title, a close function and the lower function.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/menus/menu.h"
#include "toolkit/menus/menu_look.h"
#include "toolkit/object/object_private.h"
#include "toolkit/shell/motif_hints.h"
#include "wm/frame/frame.h"
#include "wm/launcher/lmenu.h"
#include "wm/lifecycle/wm.h"
#include "wm/screen/screen.h"

namespace {

// Functions and decorations of a pinned copy's frame: move, close and
// lower; border, title and menu button.
constexpr long kPinnedFunctions = 0xa4;
constexpr long kPinnedDecorations = 0x1a;

// Existence is decided by whether XQueryTree succeeds; the returned child list is freed at once
// because only the success counts.
bool window_exists(Display* display, Window window) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!window || !XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    return true;
}

// The window's parent, or None.
Window parent_of(Display* display, Window window, Window* root) {
    Window parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    return parent;
}

// The frame that holds a window, found in the window table.
WmFrame* frame_window(MLConnection* conn, Window window) {
    int tag = -1;
    auto* object = static_cast<MLObject*>(MLLookupHashTable(conn->window_table, window, &tag));
    // Only an object entry whose class is the frame class or a subclass of it counts; any other
    // table entry gives null.
    if (!object || tag != MLHashTypeObject || !_MLIsSubclass(object, wmFrameClassPtr)) return nullptr;
    return static_cast<WmFrame*>(object);
}

void frame_new_copy(MLMenu* copy, const XButtonEvent* press) {
    MLMenu* master = copy->master;
    Display* display = copy->connection->display;
    // Called only for a copy that is still a direct child of the root; it is placed at the press
    // point.
    MLPositionMenu(copy, static_cast<int16_t>(press->x_root), static_cast<int16_t>(press->y_root));
    MLMenuMetrics metrics = ml_menu_metrics(master);
    // The copy is as wide as the master and as tall as the master minus one text line (ascent plus
    // descent) and 4 pixels. Each size is kept at least 1, because X rejects zero sizes.
    int height = master->height - (metrics.ascent + metrics.descent + 4);
    XWindowChanges changes{};
    changes.width = master->width > 0 ? master->width : 1;
    changes.height = height > 0 ? height : 1;
    XConfigureWindow(display, copy->window, CWWidth | CWHeight, &changes);
    MLMotifWmHints hints{MLMotifFunctionsValid | MLMotifDecorationsValid, kPinnedFunctions, kPinnedDecorations, 0};
    MLSetMotifWmHints(copy->connection, copy->window, &hints);
    // The copy's position is recorded only when framing succeeds.
    if (WmFrame* frame = wm_frame_create(copy->window, nullptr, nullptr, 1)) ll_note_pinned_menu_position(copy, frame);
    // Once its copy is framed, the master stops being the screen's posted window menu.
    if (wm_sinfo && wm_sinfo->posted_window_menu == master) wm_sinfo->posted_window_menu = nullptr;
}

}  // namespace

void ll_set_pinned_menu_hints(MLMenu* copy) {
    if (!copy || !copy->window) return;
    Display* display = copy->connection->display;
    // These are raw property layouts: WM_NORMAL_HINTS takes 18 longs and WM_HINTS takes 9.
    // Everything except the flags, the input field and the initial state stays zero.
    long size_hints[18] = {USPosition | USSize};
    XChangeProperty(display, copy->window, XA_WM_NORMAL_HINTS, XA_WM_SIZE_HINTS, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(size_hints), 18);
    long wm_hints[9] = {InputHint | StateHint, True, NormalState};
    XChangeProperty(display, copy->window, XA_WM_HINTS, XA_WM_HINTS, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(wm_hints), 9);
    XSelectInput(display, copy->window,
                 ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | ButtonMotionMask |
                     ExposureMask | StructureNotifyMask | PropertyChangeMask);
}

MLObject* wm_pinmenu_cb(MLObject* object, XEvent* event, intptr_t) {
    auto* copy = static_cast<MLMenu*>(object);
    // Nothing happens for a copy that is still posted as a menu, one without a master, or a call
    // without an event.
    if (!copy || !copy->master || !event || (copy->state & MLMenuPosted)) return object;
    Display* display = copy->connection->display;
    // A copy whose window is gone is managed again. The window's name is set from the master's pin
    // title only on this path.
    if (!window_exists(display, copy->window)) {
        _MLManageObject(copy, 0);
        if (!copy->window) return object;
        XStoreName(display, copy->window, copy->master->pin_title ? copy->master->pin_title : "");
    }
    Window root = None;
    Window parent = parent_of(display, copy->window, &root);
    if (parent == None) return object;
    // A parent equal to the root means the copy is not framed yet.
    if (parent == root) {
        frame_new_copy(copy, &event->xbutton);
        return object;
    }
    // Framed already: the frame is the copy's top-level ancestor.
    Window top = parent;
    // The walk stops at the child of the root, or after 8 levels.
    for (int depth = 0; depth < 8; ++depth) {
        Window above = parent_of(display, top, &root);
        if (above == None || above == root) break;
        top = above;
    }
    // A framed copy is moved through its frame, keeping the frame's size and border, and the
    // copy's recorded position is then updated.
    if (WmFrame* frame = frame_window(copy->connection, top)) {
        wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, event->xbutton.x_root, event->xbutton.y_root, frame->width,
                          frame->height, frame->border_width, 0);
        ll_note_pinned_menu_position(copy, frame);
        return object;
    }
    // A top-level window that is not a frame is moved directly to the press point.
    XWindowChanges changes{};
    changes.x = event->xbutton.x_root;
    changes.y = event->xbutton.y_root;
    XConfigureWindow(display, top, CWX | CWY, &changes);
    return object;
}

void ll_note_pinned_menu_position(MLMenu* copy, const WmFrame* frame) {
    // Set on the record only: the window itself stays where its frame holds it.
    copy->x = frame->client_x;
    copy->y = frame->client_y;
}
