// Moving and resizing a frame together with its client, and the clip of the
// footer text that follows the frame's size.
#include <algorithm>
#include <initializer_list>

#include "toolkit/object/object_private.h"
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "wm/lifecycle/server_time.h"
#include "wm/dynamics/dynamics.h"
#include "wm/dispatch/dispatch.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"

namespace {

// Clamps to the signed 16-bit range that the frame's coordinate fields hold, so 40000 becomes
// 32767 instead of wrapping round to a negative position.
int16_t to_position(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// Sizes never drop below 1 because X rejects a window of zero width or height; a client width of
// 10 - 2 * 8 = -6 becomes 1.
int16_t to_size(int value) { return static_cast<int16_t>(std::clamp(value, 1, 32767)); }

// The old geometry is what the frame returns to: from normal or iconic the
// whole of it, from maximized only the place it was maximized at.
void remember_old_geometry(WmFrame* frame) {
    if (frame->state == WM_STATE_NORMAL || frame->state == WM_STATE_ICONIC) {
        frame->restore_x = frame->x;
        frame->restore_y = frame->y;
        frame->restore_width = frame->width;
        frame->restore_height = frame->height;
    } else if (frame->state == WM_STATE_MAXIMIZED) {
        frame->maximized_x = frame->x;
        frame->maximized_y = frame->y;
    }
}

// A frame placed from the cascade table gives its entry up once it moves.
void free_cascade_entry(const WmFrame* frame) {
    const int slot = frame->cascade_slot;
    // Only while it still holds it: another frame may have taken it since.
    if (slot >= 0 && wm_sinfo && wm_sinfo->cascade && slot < wm_sinfo->cascade_count &&
        wm_sinfo->cascade[slot].in_use == reinterpret_cast<long>(frame))
        wm_sinfo->cascade[slot].in_use = 0;
}

// The client's parent and the title widgets follow a new border width.
void follow_border_change(WmFrame* frame, int change) {
    Display* display = wm_conn->display;
    const int border = frame->border_width;
    // When underFlashGuard is set, the client itself is moved inside the frame; otherwise the
    // inner window that holds it is moved. Either way it lands at (border, border + title offset).
    Window parent = wm_resources.underFlashGuard ? frame->client : frame->inner;
    if (parent) XMoveWindow(display, parent, border, border + wm_frame_title_offset(frame));
    // A frame with no title bar has no title widgets to shift.
    if (!frame->title_height) return;
    for (MLObject* widget :
         {frame->menu_button, frame->pin_button, frame->title_button, frame->minimize_button, frame->maximize_button}) {
        // Each widget moves by the border change on both axes. A border going from 4 to 6 shifts
        // every button right and down by 2, so it keeps its place against the new inner edge.
        if (widget) _MLConfigureObject(widget, MLGeometryX | MLGeometryY, widget->x + change, widget->y + change, 0, 0);
    }
}

// Everything laid out along the frame's size: handles, the title's width,
// the footer clip, the drop interest; a maximized frame is no longer so.
void follow_size_change(WmFrame* frame) {
    wm_resize_configure_handles(frame, 0);
    if (frame->title_button) {
        // The title button spans the client width less one square per title button. With a client
        // width of 400, a title height of 20 and 3 buttons it gets 340, plus 2 on a wide border.
        int width = frame->client_width - frame->title_height * frame->title_button_count;
        if (frame->border_width > wm_conn->common.highlightWidth + 1) width += 2;
        MLArg args[] = {{MLArgWidth, std::max(width, 1)}};
        MLSetButton(frame->title_button, args, 1);
    }
    if (frame->state == WM_STATE_MAXIMIZED) wm_window_set_state(frame, WM_STATE_NORMAL);
    wm_frame_clip_footer(frame);
    wm_frame_write_sunddi(frame, 1, 0);
}

}  // namespace

// Works out the final geometry first, since gravity and screen confinement may rewrite the
// requested x, y, width and height. Under a server grab it then resizes the client, sends the
// client a synthetic ConfigureNotify and configures the frame window, raising it only when raise
// is set. After that it stores the new fields and updates the border and size dependents.
void wm_frame_set_size(WmFrame* frame, int raise, int gravity, int x, int y, int width, int height, int border_width,
                       int increments) {
    if (!frame || !wm_conn) return;
    Display* display = wm_conn->display;

    // Any move or resize resets the pending close sequence, so the close count starts again.
    wm_frame_cancel_close();
    // Hides the dynamics outline while windows change; it is shown again at the end only if this
    // call hid it.
    const int outline_hidden = wm_dynamics_temporary_control(0);
    const int old_border = frame->border_width;
    // The new border is stored first because the title offset and the client geometry below are
    // derived from it.
    frame->border_width = static_cast<int16_t>(std::clamp(border_width, 0, 32767));

    if (gravity != WM_GRAVITY_AS_GIVEN)
        wm_frame_fix_position_and_size(frame, gravity, &x, &y, &width, &height, increments);
    // Confinement applies only when keepWithinScreen is set and wm_frame_get_wm_state returns zero
    // for this frame.
    if (wm_resources.keepWithinScreen && !wm_frame_get_wm_state(frame, nullptr, nullptr))
        wm_frame_confine_to_screen(frame, &x, &y, &width, &height);

    const int16_t new_x = to_position(x), new_y = to_position(y);
    const int16_t new_width = to_size(width), new_height = to_size(height);
    const int border = frame->border_width;
    const int title = wm_frame_title_offset(frame);
    // The client sits inside the border and below the title. A frame at (100, 50) with border 5
    // and title offset 20 puts the client at (105, 75).
    const int16_t client_x = to_position(new_x + border);
    const int16_t client_y = to_position(new_y + border + title);
    const int16_t client_width = to_size(new_width - 2 * border);
    // Height loses both borders, the title and the footer: 300 - 10 - 20 - 16 = 254.
    const int16_t client_height = to_size(new_height - 2 * border - title - frame->footer_height);
    const bool resized = new_width != frame->width || new_height != frame->height;
    const bool moved = new_x != frame->x || new_y != frame->y;

    // The server is released below only when this call took the grab, so an outer grab is left in
    // place.
    const int ungrab = wm_test_and_grab_server();
    XResizeWindow(display, frame->client, client_width, client_height);
    const int own_border = frame->client_border_width;
    // The reported corner is the client's outer corner, so its own border width is subtracted from
    // the client origin.
    wm_send_synthetic_configure(frame->client, client_x - own_border, client_y - own_border, client_width,
                                client_height, own_border, frame->window);
    if (moved) free_cascade_entry(frame);
    XWindowChanges changes{};
    changes.x = new_x;
    changes.y = new_y;
    changes.width = new_width;
    changes.height = new_height;
    changes.stack_mode = Above;
    XConfigureWindow(display, frame->window, CWX | CWY | CWWidth | CWHeight | (raise ? CWStackMode : 0), &changes);
    if (ungrab) wm_ungrab_server();
    if (frame->inner) XResizeWindow(display, frame->inner, client_width, client_height);

    // This must run before the fields below are overwritten, because it copies the current
    // geometry.
    remember_old_geometry(frame);
    frame->x = new_x;
    frame->y = new_y;
    frame->width = new_width;
    frame->height = new_height;
    frame->client_x = client_x;
    frame->client_y = client_y;
    frame->client_width = client_width;
    frame->client_height = client_height;

    if (border != old_border) follow_border_change(frame, border - old_border);
    // follow_size_change reads client_width, so it can only run after the stored fields are
    // updated.
    if (resized) follow_size_change(frame);

    if (outline_hidden) wm_dynamics_temporary_control(1);
    XFlush(display);
}

// Confines footer drawing to a band across the bottom, inside the border and inset on each side by
// the font height plus the border. With width 300, font height 14 and border 5 the band starts at
// x 19 and is 262 wide; a frame narrower than both insets gets width 0.
void wm_frame_clip_footer(WmFrame* frame) {
    if (!frame || !frame->footer_gc || !wm_conn) return;
    const int inset = wm_font_height(wm_conn->common.font) + frame->border_width;
    XRectangle area;
    area.x = static_cast<short>(inset);
    area.y = static_cast<short>(frame->height - frame->border_width - frame->footer_height);
    area.width = static_cast<unsigned short>(std::max(frame->width - 2 * inset, 0));
    area.height = static_cast<unsigned short>(std::max<int>(frame->footer_height, 0));
    XSetClipRectangles(wm_conn->display, frame->footer_gc->gc, 0, 0, &area, 1, YXBanded);
}
