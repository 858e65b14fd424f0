// The frame class: a frame is a toolkit object whose window is the frame
// window; the class makes that window, takes its events and tears it down.
#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

MLClassRec wmFrameClassRec{nullptr,          nullptr, nullptr,       wm_frame_destroy_method,
                           wm_frame_realize, nullptr, wm_frame_event};
MLClassRec* wmFrameClassPtr = &wmFrameClassRec;

// Frame creation sets the connection's window attributes for the call.
int wm_frame_realize(MLObject* frame, int map) {
    MLConnection* conn = frame->connection;
    _MLCreateWindow(frame, conn->window_mask, &conn->window_attributes, 0, map);
    return 1;
}

// The frame frees its own record.
int wm_frame_destroy_method(MLObject* frame, int destroy_window) {
    (void)destroy_window;
    wm_frame_destroy(static_cast<WmFrame*>(frame));
    return 0;
}

// Snap callback of keyboard and menu moves: the proposal bent to the hints
// and kept on the screen.
int wm_frame_gridify(MLObject* object, int16_t* x, int16_t* y, int16_t* width, int16_t* height) {
    int fx = *x, fy = *y, fw = *width, fh = *height;
    wm_frame_fix_position_and_size(static_cast<WmFrame*>(object), WM_GRAVITY_KEEP_ON_SCREEN, &fx, &fy, &fw, &fh, 1);
    *x = static_cast<int16_t>(fx);
    *y = static_cast<int16_t>(fy);
    *width = static_cast<int16_t>(fw);
    *height = static_cast<int16_t>(fh);
    return 1;
}

// Clean-up at quit and restart: every client goes back to the root where it
// would be without its frame; the icon box is only taken off the screen.
void wm_frame_release_all(WmScreen* screen) {
    for (WmFrame* frame = screen->frames_first; frame; frame = frame->next) {
        if (frame == screen->iconbox_frame) {
            if (frame->window) XUnmapWindow(frame->connection->display, frame->window);
            continue;
        }
        wm_frame_unposition_client(frame, 1, 1, 0);
        if (frame->wm_hints && (frame->wm_hints->flags & IconWindowHint)) wm_icon_unset_decorations(frame);
    }
}
