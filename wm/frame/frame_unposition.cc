// Giving a client back to the root: the frame's gravity correction undone,
// so the client sits where it would without a frame, with its own border
// width, window gravity and save-under.
#include "toolkit/display/connection.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/lifecycle/wm.h"

// Internal frames are left alone. For others: stop listening to the client, unmap the frame,
// restore the client's own border width and, when reposition is set, reparent the client to the
// root with its gravity and save-under. The client leaves the save set last.
void wm_frame_unposition_client(WmFrame* frame, int reposition, int map, int unmap) {
    if (!frame || !wm_conn || (frame->frame_flags & WM_FRAME_INTERNAL)) return;
    Display* display = wm_conn->display;
    const Window client = frame->client;

    const int outline_hidden = wm_dynamics_temporary_control(0);
    XSelectInput(display, client, NoEventMask);
    XUnmapWindow(display, frame->window);
    if (unmap) XUnmapWindow(display, client);

    const int own_border = frame->client_border_width;
    if (own_border != 0) XSetWindowBorderWidth(display, client, own_border);

    if (reposition) {
        int x_offset, y_offset;
        wm_frame_get_gravity_offsets(frame, &x_offset, &y_offset);
        const int change = frame->border_width - own_border;
        // An offset of -1 adds nothing, while an offset of 1 adds the border change twice. Frame
        // border 5 and client border 1 with offset 1 give x + 8.
        const int x = frame->x + change * (x_offset + 1);
        int y = frame->y + change * (y_offset + 1);
        // The title offset is added unless the vertical offset is -1.
        if (y_offset != -1) y += wm_frame_title_offset(frame);
        XReparentWindow(display, client, RootWindow(display, wm_conn->screen), x, y);

        XSetWindowAttributes attributes{};
        unsigned long mask = CWWinGravity;
        attributes.win_gravity = frame->client_gravity;
        if (frame->frame_flags & WM_FRAME_SAVE_UNDER) {
            attributes.save_under = True;
            mask |= CWSaveUnder;
        }
        XChangeWindowAttributes(display, client, mask, &attributes);
    }
    if (map) XMapWindow(display, client);

    if (outline_hidden) wm_dynamics_temporary_control(1);
    XRemoveFromSaveSet(display, client);
}
