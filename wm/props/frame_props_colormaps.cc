// The windows a client lists in WM_COLORMAP_WINDOWS: which colormaps to
// install for it, in its order, and the Recolor step through them.
#include <algorithm>
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/runtime/runtime.h"
#include "wm/props/icccm_readers.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/colormap/colormap.h"

namespace {

bool colour_screen() { return wm_conn && wm_sinfo && !wm_sinfo->monochrome; }

// Position 0 is the client window, position p list entry p - 1.
Window window_at(const WmFrame* frame, int position) {
    return position == 0 ? frame->client : frame->colormap_windows[position - 1];
}

// The root would lose the window manager's own event selection if its input
// were selected for colormap tracking; it is never a client's to list.
int register_window(Window window) {
    if (window == wm_sinfo->root) return 0;
    return wm_colormap_register_window(window, None, 1) != nullptr;
}

}  // namespace

void wm_frame_free_colormap_windows(WmFrame* frame) {
    if (!frame) return;
    if (colour_screen())
        for (int i = 0; i < frame->colormap_window_count; ++i)
            if (frame->colormap_windows[i]) wm_colormap_unregister_window(frame->colormap_windows[i], 1, 0);
    if (frame->colormap_windows) XFree(frame->colormap_windows);
    frame->colormap_windows = nullptr;
    frame->colormap_window_count = 0;
    frame->colormap_index = 0;
}

void wm_frame_read_colormap_windows(WmFrame* frame) {
    if (!frame || !colour_screen() || (frame->frame_flags & WM_FRAME_INTERNAL)) return;
    const bool had_list = frame->colormap_windows != nullptr;
    wm_frame_free_colormap_windows(frame);
    Window* list = nullptr;
    int count = 0;
    if (!wm_read_window_list(wm_conn->display, frame->client, wm_atoms[WM_ATOM_WM_COLORMAP_WINDOWS], &list, &count)) {
        if (list) XFree(list);
        list = nullptr;
        count = 0;
    }
    // The list is stored with a 16-bit count.
    count = std::min(count, 32766);
    if (list)
        frame->functions |= WM_FUNC_RECOLOR;
    else
        frame->functions &= ~WM_FUNC_RECOLOR;
    if (frame->menu && had_list != (list != nullptr)) std::fputs("wm:  unable to rebuild menu\n", stderr);
    if (count > 0 && std::find(list, list + count, frame->client) == list + count) {
        // Xlib's lists come from malloc, so growing one keeps XFree right for it.
        if (auto* grown = static_cast<Window*>(MemRealloc(list, (count + 1) * sizeof(Window)))) {
            list = grown;
            list[count++] = frame->client;
        }
    }
    frame->colormap_windows = list;
    frame->colormap_window_count = static_cast<int16_t>(count);
    frame->colormap_index = 0;
    for (int i = 0; i < count; ++i) {
        if (register_window(list[i])) continue;
        std::fprintf(stderr, "wm:  unable to register colormap window 0x%lx\n", list[i]);
        list[i] = None;
    }
}

void* wm_frame_next_colormap_window(WmFrame* frame) {
    if (!frame || !colour_screen()) return nullptr;
    const int count = frame->colormap_windows ? frame->colormap_window_count : 0;
    if (frame->colormap_index < 0 || frame->colormap_index > count) frame->colormap_index = 0;
    const int index = frame->colormap_index;
    const CmapWin* current = wm_cmap_lookup(window_at(frame, index));
    const Colormap current_colormap = current ? current->colormap : None;
    // Once round the client window and its list, ending where it started,
    // so that stepping keeps cycling through every colormap.
    for (int step = 1; step <= count + 1; ++step) {
        const int position = (index + step) % (count + 1);
        CmapWin* record = wm_cmap_lookup(window_at(frame, position));
        if (record && (record->colormap != current_colormap || position == index)) {
            frame->colormap_index = static_cast<int16_t>(position);
            return record;
        }
    }
    std::fprintf(stderr, "wm:  cmapwin for client 0x%lx \"%s\" missing\n", frame->client,
                 frame->title ? frame->title : "");
    return nullptr;
}
