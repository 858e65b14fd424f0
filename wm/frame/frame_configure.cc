// A managed client asking to move, resize, restack or change its border,
// and a client changing its shape.
#include <X11/extensions/shape.h>
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/stacking/stacking.h"

namespace {

// There are two paths. A system-modal frame is always placed at the top, or just under the last
// system-modal frame. Any other frame follows the requested mode, with a sibling only when that
// sibling is a managed frame.
void restack(WmFrame* frame, const XConfigureRequestEvent* request) {
    Display* display = frame->connection->display;
    WmScreen* screen = wm_sinfo;
    XWindowChanges changes{};
    if (frame->input_mode == MLMotifSystemModal) {
        unsigned int mask = CWStackMode;
        changes.stack_mode = Above;
        // Placing a frame under system_modal_last keeps it beneath the newest system-modal frame
        // rather than above it. With no other system-modal frame, Above puts it on top.
        const bool sibling = screen->system_modal_last && screen->system_modal_last != frame;
        if (sibling) {
            changes.sibling = screen->system_modal_last->window;
            changes.stack_mode = Below;
            mask |= CWSibling;
        }
        XConfigureWindow(display, frame->window, mask, &changes);
        wm_window_stack_above(frame);
        // The blocker window is kept just below the first system-modal frame. This is done only
        // for a non-iconic frame that was stacked relative to another system-modal one.
        if (frame->state != WM_STATE_ICONIC && sibling && screen->system_modal_first) {
            XWindowChanges blocker{};
            blocker.sibling = screen->system_modal_first->window;
            blocker.stack_mode = Below;
            XConfigureWindow(display, screen->blocker, CWSibling | CWStackMode, &blocker);
        }
        return;
    }
    Window sibling = None;
    // request->above names a client window. Only a frame record, tagged WmHashTypeFrame, maps to a
    // frame window. Any other window leaves the sibling as None, and the mode then applies against
    // all siblings.
    if (request->value_mask & CWSibling) {
        int tag = -1;
        void* record = MLLookupHashTable(frame->connection->window_table, request->above, &tag);
        if (record && tag == WmHashTypeFrame) sibling = static_cast<WmFrame*>(record)->window;
    }
    const int mode = request->detail;
    // While any system-modal frame exists, a request to go up is passed to wm_window_raise instead
    // of being configured directly.
    if ((mode == Above || mode == TopIf || mode == Opposite) && screen->system_modal_first) {
        wm_window_raise(frame);
        return;
    }
    changes.stack_mode = mode;
    changes.sibling = sibling;
    // CWSibling is set only when a managed sibling was found, since None cannot be sent as a
    // sibling.
    XConfigureWindow(display, frame->window, CWStackMode | (sibling ? CWSibling : 0u), &changes);
    wm_window_stack_above(frame);
}

}  // namespace

void wm_frame_handle_configure_request(WmFrame* frame, XConfigureRequestEvent* request) {
    // Requests are ignored while this frame is the object wm_dynamics_object returns.
    if (wm_dynamics_object() == frame) return;
    if (request->value_mask & CWStackMode) restack(frame, request);

    // The frame's current geometry is the start, so any field missing from value_mask keeps its
    // value.
    int x = frame->x, y = frame->y, width = frame->width, height = frame->height;
    int gx = 0, gy = 0;
    wm_frame_get_gravity_offsets(frame, &gx, &gy);
    int border = frame->border_width;
    // A new client border changes the frame only under WM_FRAME_KEEP_BORDER. The shift follows
    // gravity. For d = 3: west gravity (gx = -1) leaves x alone, center (gx = 0) moves x by -3,
    // and east (gx = 1) moves x by -6, while the frame grows 6 wider.
    if ((request->value_mask & CWBorderWidth) && request->border_width >= 0) {
        const int b = request->border_width;
        if (b != frame->client_border_width && (frame->frame_flags & WM_FRAME_KEEP_BORDER)) {
            const int d = b - frame->client_border_width;
            x -= (gx + 1) * d;
            y -= (gy + 1) * d;
            border = b;
            XSizeHints& hints = frame->size_hints;
            // The size limits are refitted to the new border. The maximum shrinks by 2d before
            // fitting, and the minimum is refitted as it stands.
            int max_w = hints.max_width - 2 * d, max_h = hints.max_height - 2 * d;
            wm_frame_fix_client_size(frame, max_w, max_h, &hints.max_width, &hints.max_height, 1);
            wm_frame_fix_client_size(frame, hints.min_width, hints.min_height, &hints.min_width, &hints.min_height, 1);
            width += 2 * d;
            height += 2 * d;
        }
        // The requested border is recorded even when the frame keeps its own, so later x and y
        // conversions use it.
        frame->client_border_width = static_cast<int16_t>(b);
    }
    const int title_offset = wm_frame_title_offset(frame);
    // The client gives its outer position, and the frame position is found from it. For example, x
    // = 100 with a client border of 2 and a frame border of 5 gives a frame x of 97.
    if (request->value_mask & CWX) x = request->x + frame->client_border_width - border;
    if (request->value_mask & CWY) {
        y = request->y + frame->client_border_width - border;
        // The title offset is subtracted unless the gravity is north and reconfigureLenience is
        // off. In that case the frame top, not the client, lands at the requested y.
        if (wm_resources.reconfigureLenience || gy != -1) y -= title_offset;
    }
    if (request->value_mask & CWWidth) width = request->width + 2 * border;
    // The frame height is the client height plus two borders, the footer and the title offset.
    if (request->value_mask & CWHeight) height = request->height + 2 * border + frame->footer_height + title_offset;
    // The last argument is 0 under sizeLenience and 1 otherwise.
    wm_frame_set_size(frame, 0, frame->size_hints.win_gravity, x, y, width, height, border,
                      wm_resources.sizeLenience ? 0 : 1);
    // Logs only when the size after wm_frame_set_size differs from the size the client asked for.
    if ((wm_verbose || wm_monitor_clients) &&
        (((request->value_mask & CWWidth) && request->width != frame->client_width) ||
         ((request->value_mask & CWHeight) && request->height != frame->client_height))) {
        std::printf("wm:  \"%s\" window size %dx%d configed to %dx%d\n", frame->title ? frame->title : "",
                    request->width, request->height, frame->client_width, frame->client_height);
        std::fflush(stdout);
    }
}

void wm_frame_handle_shape(WmFrame* frame, XEvent* event) {
    auto* shape = reinterpret_cast<XShapeEvent*>(event);
    // Only bounding-shape changes are handled; clip-shape events are ignored.
    if (shape->kind != ShapeBounding) return;
    Display* display = frame->connection->display;
    // The grab holds the shape changes together. The server is ungrabbed only if this call was the
    // one that grabbed it.
    const int grabbed = wm_test_and_grab_server();
    if (shape->shaped) {
        // The first time a frame becomes shaped, its title bar goes and its border is set to 0
        // through a made-up border request. KEEP_BORDER is forced on for that request so the
        // change is honoured, and the flag's earlier value is put back afterwards.
        if (!(frame->frame_flags & WM_FRAME_SHAPED)) {
            if (frame->title_height) {
                wm_frame_destroy_titlebar(frame, 1);
                frame->title_height = 0;
                XConfigureRequestEvent border_only{};
                border_only.window = frame->client;
                border_only.value_mask = CWBorderWidth;
                border_only.border_width = 0;
                const uint32_t saved = frame->frame_flags;
                frame->frame_flags |= WM_FRAME_KEEP_BORDER;
                wm_frame_handle_configure_request(frame, &border_only);
                frame->frame_flags = (frame->frame_flags & ~WM_FRAME_KEEP_BORDER) | (saved & WM_FRAME_KEEP_BORDER);
            }
            XShapeCombineMask(display, frame->window, ShapeClip, 0, 0, None, ShapeSet);
            XShapeCombineMask(display, frame->inner, ShapeClip, 0, 0, None, ShapeSet);
        }
        // Both the frame and inner windows copy the client's bounding shape on every shaped event.
        XShapeCombineShape(display, frame->window, ShapeBounding, 0, 0, frame->client, ShapeBounding, ShapeSet);
        XShapeCombineShape(display, frame->inner, ShapeBounding, 0, 0, frame->client, ShapeBounding, ShapeSet);
        frame->frame_flags |= WM_FRAME_SHAPED;
    } else {
        // An unshaped client clears both bounding and clip masks on both windows.
        XShapeCombineMask(display, frame->window, ShapeBounding, 0, 0, None, ShapeSet);
        XShapeCombineMask(display, frame->inner, ShapeBounding, 0, 0, None, ShapeSet);
        XShapeCombineMask(display, frame->window, ShapeClip, 0, 0, None, ShapeSet);
        XShapeCombineMask(display, frame->inner, ShapeClip, 0, 0, None, ShapeSet);
    }
    if (grabbed) wm_ungrab_server();
}
