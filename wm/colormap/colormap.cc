// Colormap records, their registration and release, and the installing of
// the colormaps that belong to the focused frame. Nothing is installed on a
// monochrome screen.
#include "wm/colormap/colormap.h"

#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/runtime/runtime.h"
#include "wm/focus/focus_objects.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/lifecycle/wm.h"
#include "wm/screen/screen.h"

CmapWin* wm_root_cmw;

namespace {

// The record last passed to wm_cmap_install_one; it is cleared when that record is unregistered.
CmapWin* last_installed;
// The request serial of the last XInstallColormap, used to tell apart ColormapNotify events caused
// by earlier requests.
unsigned long install_serial;

bool colour_screen() { return wm_conn && wm_sinfo && !wm_sinfo->monochrome; }

// Without screen info the value is taken as 1, which turns off the several-colormap paths.
int min_maps() { return wm_sinfo && wm_sinfo->screen ? MinCmapsOfScreen(wm_sinfo->screen) : 1; }

bool has_list(const WmFrame* frame) { return frame->colormap_windows && frame->colormap_window_count > 0; }

// Position 0 is the client window, position p list entry p - 1; a position
// past the list is taken as the client window.
Window current_window(const WmFrame* frame) {
    const int index = frame->colormap_index;
    // Example: with a list of 3, index 2 gives colormap_windows[1]; an index of 0, a negative
    // index, an index of 4 or a missing list gives the client.
    if (index <= 0 || !has_list(frame) || index > frame->colormap_window_count) return frame->client;
    return frame->colormap_windows[index - 1];
}

// The frame whose colormaps count for this one: its group leader's when the
// client asked for the group's colormap and lists no windows of its own.
WmFrame* colormap_frame(WmFrame* frame) {
    // The leader is used only when all of these hold: the group-colormap flag is set, the frame
    // has no list of its own, and it has a window-group hint. A group window that is not a frame
    // in the table falls back to the frame itself.
    if (!(frame->frame_flags & WM_FRAME_GROUP_COLORMAP) || has_list(frame) || !frame->wm_hints ||
        !(frame->wm_hints->flags & WindowGroupHint))
        return frame;
    int tag = -1;
    void* leader = MLLookupHashTable(wm_conn->window_table, frame->wm_hints->window_group, &tag);
    return leader && tag == WmHashTypeFrame ? static_cast<WmFrame*>(leader) : frame;
}

}  // namespace

CmapWin* wm_cmap_lookup(Window window) {
    if (!window || !wm_cmw_table) return nullptr;
    int tag = -1;
    void* record = MLLookupHashTable(wm_cmw_table, window, &tag);
    return record && tag == WmHashTypeCmapWin ? static_cast<CmapWin*>(record) : nullptr;
}

CmapWin* wm_colormap_register_window(Window window, Colormap colormap, int select_input) {
    if (!wm_conn || !wm_cmw_table || !window) return nullptr;
    // Registering a window that is already known only raises its count; the colormap and
    // select_input arguments are then ignored.
    if (CmapWin* known = wm_cmap_lookup(window)) {
        ++known->reference_count;
        return known;
    }
    // A window already in the connection's window table belongs to the window manager itself and
    // gets no record.
    if (MLLookupHashTable(wm_conn->window_table, window, nullptr)) return nullptr;
    Display* display = wm_conn->display;
    if (!colormap) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return nullptr;
        colormap = attributes.colormap;
    }
    auto* record = static_cast<CmapWin*>(MemCalloc(sizeof(CmapWin)));
    if (!record) {
        std::fprintf(stderr, "wm:  unable to allocate %d bytes for CmapWin\n", static_cast<int>(sizeof(CmapWin)));
        return nullptr;
    }
    record->window = window;
    record->colormap = colormap;
    record->reference_count = 1;
    // XSelectInput replaces this client's whole event mask on the window; ColormapChangeMask is
    // what brings the ColormapNotify events that wm_colormap_handle_event reads.
    if (select_input) XSelectInput(display, window, ColormapChangeMask | PropertyChangeMask);
    MLAddHashTable(&wm_cmw_table, window, record, WmHashTypeCmapWin);
    return record;
}

int wm_colormap_register_root(Window window) {
    if (!wm_conn || !wm_cmw_table || !window) return 0;
    // The private window is the connection's own, so it is entered directly.
    if (CmapWin* known = wm_cmap_lookup(window)) {
        wm_root_cmw = known;
    } else {
        wm_root_cmw = static_cast<CmapWin*>(MemCalloc(sizeof(CmapWin)));
        if (!wm_root_cmw) {
            std::fprintf(stderr, "wm:  unable to allocate %d bytes for CmapWin\n", static_cast<int>(sizeof(CmapWin)));
            return 0;
        }
        wm_root_cmw->window = window;
        wm_root_cmw->colormap = wm_conn->colormap;
        wm_root_cmw->reference_count = 1;
        MLAddHashTable(&wm_cmw_table, window, wm_root_cmw, WmHashTypeCmapWin);
    }
    return 1;
}

int wm_colormap_unregister_window(Window window, int deselect_input, int force) {
    CmapWin* record = wm_cmap_lookup(window);
    if (!record) return 0;
    // Without force, the record survives until its count reaches 0; with force, the count is
    // ignored.
    if (!force && --record->reference_count > 0) return 1;
    // Example: the root record at count 1, released without force, drops to 0 above and is
    // restored to 1 here.
    if (record == wm_root_cmw && !force) {
        record->reference_count = 1;  // the root record lives for the whole run
        return 1;
    }
    // Freeing the installed record must not leave last_installed pointing at freed memory. Unless
    // the record is the root record, the root colormap is installed in its place.
    if (record == last_installed) {
        last_installed = nullptr;
        if (record != wm_root_cmw) wm_colormap_install(nullptr);
    }
    // Input is deselected only on an unforced release.
    if (deselect_input && !force && wm_conn) XSelectInput(wm_conn->display, window, 0);
    MLRemoveHashTable(wm_cmw_table, window);
    if (record == wm_root_cmw) wm_root_cmw = nullptr;
    MemFree(record);
    return 1;
}

void wm_cmap_install_one(CmapWin* record) {
    if (!record) {
        std::fputs("wm:  attempt to install null colormap window\n", stderr);
        return;
    }
    if (!record->colormap || !wm_conn) return;
    Display* display = wm_conn->display;
    // The serial is taken just before the request, so it is the serial of XInstallColormap itself.
    last_installed = record;
    install_serial = NextRequest(display);
    XInstallColormap(display, record->colormap);
}

void wm_colormap_install(MLObject* object) {
    if (!colour_screen()) return;
    WmFrame* frame = wm_focus_as_frame(object);
    CmapWin* chosen = nullptr;
    if (frame && (frame->frame_flags & WM_FRAME_INTERNAL)) {
        chosen = wm_root_cmw;
    } else if (frame && frame->colormap_window_count > 1 && has_list(frame) && min_maps() > 1) {
        // Room for several: every listed window's colormap, the first entry
        // installed last but for the root colormap, which always goes in.
        for (int i = frame->colormap_window_count - 1; i >= 0; --i) {
            CmapWin* record = wm_cmap_lookup(frame->colormap_windows[i]);
            wm_cmap_install_one(record ? record : wm_root_cmw);
        }
        // The index is set one past the number of colormaps the screen holds at once, for example
        // 3 when MinCmapsOfScreen is 2.
        frame->colormap_index = static_cast<int16_t>(min_maps() + 1);
        wm_cmap_install_one(wm_root_cmw);
        return;
    } else if (frame) {
        WmFrame* owner = colormap_frame(frame);
        chosen = wm_cmap_lookup(current_window(owner));
        // When the current window has no record, the frame's next colormap window is tried; if
        // that also fails, the root colormap is installed.
        if (!chosen) chosen = static_cast<CmapWin*>(wm_frame_next_colormap_window(owner));
    }
    // With room for two or more colormaps, the root colormap goes in first, so the chosen colormap
    // is installed last.
    if (min_maps() > 1) wm_cmap_install_one(wm_root_cmw);
    wm_cmap_install_one(chosen ? chosen : wm_root_cmw);
}

void wm_recolor_colormap(MLObject* object) {
    WmFrame* frame = wm_focus_as_frame(object);
    if (!frame || !colour_screen()) return;
    // With a list of several windows, only the current window's colormap and then the root
    // colormap are installed again, not the whole list.
    if (frame->colormap_window_count > 1 && has_list(frame) && min_maps() > 1) {
        if (CmapWin* record = wm_cmap_lookup(current_window(frame))) wm_cmap_install_one(record);
        wm_cmap_install_one(wm_root_cmw);
        return;
    }
    wm_colormap_install(frame);
}

bool wm_cmap_is_own_install(const XColormapEvent* event) {
    return last_installed && event->window == last_installed->window;
}

bool wm_cmap_is_own_uninstall(const XColormapEvent* event) {
    // Any event whose serial is before the last install came from an earlier request.
    return event->serial < install_serial || (last_installed && event->colormap == last_installed->colormap);
}

void wm_colormap_handle_event(XEvent* event) {
    const XColormapEvent* change = &event->xcolormap;
    CmapWin* record = wm_cmap_lookup(change->window);
    if (!record) {
        std::fprintf(stderr, "wm: colormap 0x%lx%s %sinstalled on unknown window 0x%lx\n", change->colormap,
                     change->c_new ? " changed," : "", change->state == ColormapUninstalled ? "un" : "",
                     change->window);
        return;
    }
    // A new colormap on the window is recorded. If that window was the last one installed, its
    // record is installed again with the new map.
    if (change->c_new) {
        record->colormap = change->colormap;
        if (wm_cmap_is_own_install(change)) wm_cmap_install_one(record);
        return;
    }
    if (change->colormap != record->colormap)
        std::fprintf(stderr, "wm:  %sinstalled colormap 0x%lx != 0x%lx of window 0x%lx\n",
                     change->state == ColormapUninstalled ? "un" : "", change->colormap, record->colormap,
                     change->window);
    // An install notice that is not put down to the last own install (no older serial, not the
    // last installed colormap) makes the record's colormap installed again.
    if (change->state == ColormapInstalled && !wm_cmap_is_own_uninstall(change)) wm_cmap_install_one(record);
}
