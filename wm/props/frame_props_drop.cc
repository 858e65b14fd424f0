// Drag-and-drop interest: the client names the window and site that take
// drops; the window manager repeats the first usable site on the frame and
// icon windows, so that a drop on the decoration reaches the client.
#include <X11/Xatom.h>

#include "toolkit/display/connection.h"
#include "wm/props/client_property_list.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

constexpr long SiteTakesDrops = 0x4;  // the client wants drops forwarded to this site
constexpr long SiteForwarded = 0x8;   // our copy: the site lives on another window
constexpr long AreaRectangles = 0;
constexpr long AreaWindows = 1;
constexpr long SiteHeaderWords = 5;  // window, site, flags, area type, count

void write_interest(Display* display, Window window, const WmDropSite& drop, int width, int height) {
    const long words[11] = {0,
                            1,
                            static_cast<long>(drop.window),
                            drop.site,
                            (drop.flags & ~SiteTakesDrops) | SiteForwarded,
                            AreaRectangles,
                            1,
                            0,
                            0,
                            width,
                            height};
    Atom atom = wm_atoms[WM_ATOM_SUN_DRAGDROP_INTEREST];
    XChangeProperty(display, window, atom, atom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(words),
                    11);
}

Window icon_window(const WmFrame* frame) { return frame->icon ? frame->icon->window : None; }

// The first site of the interest that takes drops, or null. Every word a
// site declares must lie inside what was read; a site running past the end
// or of an unknown area type ends the walk.
const long* find_drop_site(const long* items, unsigned long count) {
    if (count < 2 || items[0] != 0) return nullptr;
    const long sites = items[1];
    unsigned long at = 2;
    for (long i = 0; i < sites; ++i) {
        if (count - at < SiteHeaderWords) return nullptr;
        const long* site = items + at;
        const long area_type = site[3];
        const long area_count = site[4];
        if (area_type != AreaRectangles && area_type != AreaWindows) return nullptr;
        if (area_count < 0) return nullptr;
        const unsigned long left = count - at - SiteHeaderWords;
        const unsigned long per_area = area_type == AreaRectangles ? 4 : 1;
        if (static_cast<unsigned long>(area_count) > left / per_area) return nullptr;
        if (site[2] & SiteTakesDrops) return site;
        at += SiteHeaderWords + static_cast<unsigned long>(area_count) * per_area;
    }
    return nullptr;
}

}  // namespace

void wm_frame_write_sunddi(WmFrame* frame, int on_frame, int on_icon) {
    if (!frame || !wm_conn || !(frame->frame_flags & WM_FRAME_DROP_INTEREST)) return;
    Display* display = wm_conn->display;
    if (on_frame && frame->window) write_interest(display, frame->window, frame->drop, frame->width, frame->height);
    if (on_icon && icon_window(frame))
        write_interest(display, icon_window(frame), frame->drop, frame->icon->width, frame->icon->height);
}

void wm_frame_read_drop_interest(WmFrame* frame, int deleted) {
    if (!frame || !wm_conn) return;
    Display* display = wm_conn->display;
    const Atom atom = wm_atoms[WM_ATOM_SUN_DRAGDROP_INTEREST];
    if (deleted) {
        if (frame->window) XDeleteProperty(display, frame->window, atom);
        if (icon_window(frame)) XDeleteProperty(display, icon_window(frame), atom);
        frame->frame_flags &= ~WM_FRAME_DROP_INTEREST;
        return;
    }
    unsigned long count = 0;
    unsigned char* data = wm_read_client_property(display, frame->client, atom, 1000, atom, 32, &count);
    if (!data) return;
    if (const long* site = find_drop_site(reinterpret_cast<const long*>(data), count)) {
        frame->frame_flags |= WM_FRAME_DROP_INTEREST;
        frame->drop = {static_cast<Window>(site[0]), site[1], site[2]};
        wm_frame_write_sunddi(frame, 1, 1);
    }
    XFree(data);
}
