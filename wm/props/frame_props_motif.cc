// _MOTIF_WM_HINTS and _MOTIF_WM_MESSAGES: the functions, decorations and
// input mode a client asks for, and the messages it accepts.
#include "toolkit/display/connection.h"
#include "toolkit/shell/motif_hints.h"
#include "wm/props/client_property_list.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

// Every function bit except the "all" bit 0x1.
constexpr unsigned long kAllFunctions = 0x3e;    // resize, move, minimize, maximize, close
constexpr unsigned long kAllDecorations = 0x7e;  // border ... maximize button

}  // namespace

void wm_frame_read_motif_hints(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    // Skips the property read when wm_client_lacks reports the client has no _MOTIF_WM_HINTS.
    MLMotifWmHints* hints =
        wm_client_lacks(frame->client, wm_conn->motif_wm_hints) ? nullptr : MLGetMotifWmHints(wm_conn, frame->client);
    if (hints) {
        frame->motif_flags = static_cast<unsigned long>(hints->flags);
        // The masks keep bit 0x1, which is read later as "all except these".
        frame->functions = static_cast<unsigned long>(hints->functions) & 0x3f;
        frame->decorations = static_cast<unsigned long>(hints->decorations) & 0x7f;
        frame->input_mode = static_cast<unsigned long>(hints->input_mode) & 3;
        frame->frame_flags |= WM_FRAME_HAS_MOTIF_HINTS;
        XFree(hints);
    } else {
        frame->motif_flags = frame->functions = frame->decorations = frame->input_mode = 0;
        frame->frame_flags &= ~WM_FRAME_HAS_MOTIF_HINTS;
    }

    // A field the client did not mark valid allows everything.
    if (!(frame->motif_flags & MLMotifFunctionsValid)) frame->functions = kAllFunctions;
    if (!(frame->motif_flags & MLMotifDecorationsValid)) frame->decorations = kAllDecorations;
    // With modalLenience set, every client's input mode becomes 0.
    if (!(frame->motif_flags & MLMotifInputModeValid) || wm_resources.modalLenience) frame->input_mode = 0;

    // Bit 0x1 turns the list into "all except these".
    if (frame->functions & WM_FUNC_ALL) frame->functions = ~frame->functions & kAllFunctions;
    // Relies on the colormap windows having been read, so Recolor appears only for clients that
    // list some.
    if (frame->colormap_window_count > 0) frame->functions |= WM_FUNC_RECOLOR;
    if (frame->input_mode != MLMotifSystemModal) frame->functions |= WM_FUNC_LOWER;

    if (frame->decorations & WM_DECOR_ALL) frame->decorations = ~frame->decorations & kAllDecorations;
    // Menu, minimize and maximize buttons need a title bar, and resize handles need a border, so
    // those are added even if the client left them out.
    if (frame->decorations & (WM_DECOR_MENU | WM_DECOR_MINIMIZE | WM_DECOR_MAXIMIZE))
        frame->decorations |= WM_DECOR_TITLE;
    if (frame->decorations & WM_DECOR_RESIZEH) frame->decorations |= WM_DECOR_BORDER;
}

void wm_frame_read_motif_messages(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    // The old list is freed before re-reading, and the count becomes 0 whenever the read gives
    // null.
    if (frame->motif_messages) XFree(frame->motif_messages);
    int count = 0;
    frame->motif_messages = wm_client_lacks(frame->client, wm_conn->motif_wm_messages)
                                ? nullptr
                                : MLGetMotifWmMessages(wm_conn, frame->client, &count);
    frame->motif_message_count = frame->motif_messages ? count : 0;
}
