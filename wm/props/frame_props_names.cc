// The client's names (WM_NAME, WM_CLASS, WM_ICON_NAME) and the title the
// frame shows for them.
#include <X11/Xatom.h>
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "wm/props/client_property_list.h"
#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

void free_name(char** name)
{
    if (*name) XFree(*name);
    *name = nullptr;
}

bool filled(const char* text) { return text && *text; }

const char* choose_title(const WmFrame* frame)
{
    if (frame->wm_name && (*frame->wm_name || wm_resources.ignoreBlankNames)) return frame->wm_name;
    if (filled(frame->instance_name)) return frame->instance_name;
    if (filled(frame->class_name)) return frame->class_name;
    if (filled(frame->icon_name)) return frame->icon_name;
    return "*****";
}

}  // namespace

// The title never points at a name that was just freed: it is chosen again
// from the names read here.
void wm_frame_read_names(WmFrame* frame)
{
    if (!frame || !wm_conn) return;
    Display* display = wm_conn->display;
    free_name(&frame->wm_name);
    free_name(&frame->instance_name);
    free_name(&frame->class_name);
    free_name(&frame->icon_name);
    const Window client = frame->client;
    if (wm_client_lacks(client, XA_WM_NAME) || !XFetchName(display, client, &frame->wm_name)) frame->wm_name = nullptr;
    XClassHint hint{};
    if (!wm_client_lacks(client, XA_WM_CLASS) && XGetClassHint(display, client, &hint)) {
        frame->instance_name = hint.res_name;
        frame->class_name = hint.res_class;
    }
    if (wm_client_lacks(client, XA_WM_ICON_NAME) || !XGetIconName(display, client, &frame->icon_name))
        frame->icon_name = nullptr;
    wm_frame_set_title(frame);
}

void wm_frame_set_title(WmFrame* frame)
{
    if (!frame) return;
    frame->title = choose_title(frame);
    if (!frame->title_button) return;
    MLArg arg{MLArgLabel, reinterpret_cast<intptr_t>(frame->title)};
    MLSetButton(frame->title_button, &arg, 1);
}
