// The inside of a new frame: the inner window that holds the client, the
// resize handles and the title bar with its buttons.
#include <X11/extensions/shape.h>
#include <cstdio>
#include <initializer_list>

#include "toolkit/menus/menu.h"
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/frame/frame_create.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// Creates the frame's child window that holds the client, inside the border and below the title;
// on a rebuild it only moves and resizes the existing one. Client sizes of zero or less become 1.
void make_inner_window(WmFrame* frame) {
    Display* display = frame->connection->display;
    const int x = frame->border_width, y = frame->border_width + wm_frame_title_offset(frame);
    const auto width = static_cast<unsigned int>(frame->client_width > 0 ? frame->client_width : 1);
    const auto height = static_cast<unsigned int>(frame->client_height > 0 ? frame->client_height : 1);
    if (frame->inner) {
        XMoveResizeWindow(display, frame->inner, x, y, width, height);
        return;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.win_gravity = NorthWestGravity;
    attributes.backing_store = NotUseful;
    // SubstructureRedirectMask routes the client's map and configure requests to the window
    // manager. The don't-propagate mask keeps key and pointer events here from reaching the frame
    // window.
    attributes.event_mask = SubstructureRedirectMask;
    attributes.do_not_propagate_mask =
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
    frame->inner =
        XCreateWindow(display, frame->window, x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixmap | CWWinGravity | CWBackingStore | CWEventMask | CWDontPropagate, &attributes);
    // Registering the inner window under the frame lets events on it be traced back to this frame.
    MLAddHashTable(&frame->connection->window_table, frame->inner, frame, WmHashTypeFrame);
}

// Makes a square title button with a glyph background. The callback is the seventh argument, so
// without a callback only the first six are passed.
MLObject* square_button(WmFrame* frame, int x, int y, int side, Pixmap glyph, MLCallbackProc callback) {
    MLArg args[] = {{MLArgX, x},
                    {MLArgY, y},
                    {MLArgWidth, side},
                    {MLArgHeight, side},
                    {MLArgBackgroundPixmap, static_cast<intptr_t>(glyph)},
                    {MLArgNoExpose, 1},
                    {MLArgCallback, reinterpret_cast<intptr_t>(callback)}};
    return MLCreateButton(frame->connection, frame, args, callback ? 7 : 6);
}

// The title bar's widgets, left to right; false when one cannot be made
// (the ones made are destroyed again).
bool make_title_widgets(WmFrame* frame) {
    // Glyphs are taken from the unfocused look here.
    const WmLook& look = wm_sinfo->unfocused;
    const int side = frame->title_height;
    const int highlight = frame->connection->common.highlightWidth;
    const bool wide_border = frame->border_width > highlight + 1;
    // On a wide border the first widget starts one pixel left of the border, and the title width
    // gets 2 extra pixels to match.
    int x = frame->border_width - (wide_border ? 1 : 0);
    const int y = frame->border_width;
    bool made = true;
    if (frame->decorations & WM_DECOR_MENU) {
        MLArg args[] = {{MLArgX, x},
                        {MLArgY, y},
                        {MLArgWidth, side},
                        {MLArgHeight, side},
                        {MLArgBackgroundPixmap, static_cast<intptr_t>(look.menu_glyph)},
                        {MLArgNoExpose, 1},
                        {MLArgMenu, reinterpret_cast<intptr_t>(frame->menu)}};
        frame->menu_button = MLCreateMenuButton(frame->connection, frame, args, 7);
        // Each later widget is tried only while every earlier one succeeded. x advances by side
        // per widget, so the pin sits at border + side when a menu button exists.
        made = made && frame->menu_button;
        x += side;
    }
    if (made && (frame->frame_flags & WM_FRAME_HAS_PUSHPIN)) {
        Pixmap pin = (frame->frame_flags & WM_FRAME_PINNED) ? look.pin_in_glyph : look.pin_out_glyph;
        frame->pin_button = square_button(frame, x, y, side, pin, wm_pin_button_cb);
        made = made && frame->pin_button;
        x += side;
    }
    if (made) {
        // With a client width of 400, side 20, 3 title buttons and a wide border the title is 400
        // - 60 + 2 = 342 wide, and never less than 1.
        const int width = frame->client_width - side * frame->title_button_count + (wide_border ? 2 : 0);
        MLArg args[] = {{MLArgX, x},         {MLArgY, y},       {MLArgWidth, width > 1 ? width : 1},
                        {MLArgHeight, side}, {MLArgExposed, 1}, {MLArgOpaque, 1}};
        // With stippleTitles set only five arguments are passed, which leaves out MLArgOpaque.
        frame->title_button = wm_move_create_button(frame, args, wm_resources.stippleTitles ? 5 : 6);
        made = made && frame->title_button;
        x += width > 1 ? width : 1;
    }
    if (made && (frame->decorations & WM_DECOR_MINIMIZE)) {
        frame->minimize_button = square_button(frame, x, y, side, look.minimize_glyph, wm_minimize_button_cb);
        made = made && frame->minimize_button;
        x += side;
    }
    if (made && (frame->decorations & WM_DECOR_MAXIMIZE)) {
        frame->maximize_button = square_button(frame, x, y, side, look.maximize_glyph, wm_maximize_button_cb);
        made = made && frame->maximize_button;
    }
    if (!made) wm_frame_destroy_titlebar(frame, 1);
    return made;
}

void realize_title_widgets(WmFrame* frame) {
    XSetWindowAttributes attributes{};
    attributes.win_gravity = NorthWestGravity;
    attributes.backing_store = WhenMapped;
    // Left-side widgets get NorthWest gravity, plus WhenMapped backing store only when the
    // backingStore resource is set. The minimize and maximize buttons get NorthEast gravity, so
    // they stay against the right edge when the frame changes width.
    const unsigned long left_mask = CWWinGravity | (wm_resources.backingStore ? CWBackingStore : 0);
    for (MLObject* widget : {frame->menu_button, frame->pin_button, frame->title_button})
        if (widget) MLManageObjectWithAttributes(widget, 0, left_mask, &attributes);
    attributes.win_gravity = NorthEastGravity;
    for (MLObject* widget : {frame->minimize_button, frame->maximize_button})
        if (widget) MLManageObjectWithAttributes(widget, 0, CWWinGravity, &attributes);
}

}  // namespace

// Builds the inner window, its shape and the resize handles, then the title widgets. If those
// fail, it removes the title and its decorations, shrinks the frame by the title offset and loops
// again. With title_height now 0 the next pass always breaks, so there are at most two passes.
void wm_frame_build_inside(WmFrame* frame) {
    for (;;) {
        make_inner_window(frame);
        if (frame->frame_flags & WM_FRAME_SHAPED) {
            Display* display = frame->connection->display;
            // A shaped client lends its bounding shape to both the frame and the inner window.
            XShapeCombineShape(display, frame->window, ShapeBounding, 0, 0, frame->client, ShapeBounding, ShapeSet);
            XShapeCombineShape(display, frame->inner, ShapeBounding, 0, 0, frame->client, ShapeBounding, ShapeSet);
        }
        wm_resize_configure_handles(frame, (frame->decorations & WM_DECOR_RESIZEH) ? 1 : 0);
        if (!frame->title_height || make_title_widgets(frame)) break;
        std::fprintf(stderr, "wm:  unable to allocate memory for titlebar on window 0x%lx\n", frame->client);
        int gx = 0, gy = 0;
        wm_frame_get_gravity_offsets(frame, &gx, &gy);
        // Unless the vertical gravity offset is -1, the top edge moves down by the title height
        // that is being dropped.
        if (gy != -1) frame->y = static_cast<int16_t>(frame->y + frame->title_height);
        frame->height = static_cast<int16_t>(frame->height - wm_frame_title_offset(frame));
        frame->title_height = 0;
        frame->decorations &=
            ~static_cast<unsigned long>(WM_DECOR_TITLE | WM_DECOR_MENU | WM_DECOR_MINIMIZE | WM_DECOR_MAXIMIZE);
        XResizeWindow(frame->connection->display, frame->window, static_cast<unsigned int>(frame->width),
                      static_cast<unsigned int>(frame->height));
    }
    // The title text and widget realization run only once the loop has settled whether a title bar
    // exists.
    wm_frame_set_title(frame);
    realize_title_widgets(frame);
}
