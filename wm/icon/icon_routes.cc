// Where frames, property reading and the dispatcher reach icons. These
// entries stay seams so that their callers can be tested alone.
#include "wm/dispatch/routes.h"
#include "wm/frame/frame.h"
#include "wm/frame/frame_hooks.h"
#include "wm/icon/icon.h"

void wm_icon_install_routes() {
    wm_frame_hooks.iconify = [](WmFrame* frame) { wm_iconify(frame); };
    wm_frame_hooks.deiconify = wm_deiconify;
    wm_frame_hooks.icon_set_decorations = wm_icon_set_decorations;
    wm_frame_hooks.icon_unset_decorations = wm_icon_unset_decorations;
    wm_frame_hooks.icon_set_name = wm_icon_set_name;
    wm_routes.icon_class = &wmIconClassRec;
    wm_routes.icon_label = [](MLObject* icon) -> const char* {
        const WmIconObject* object = wm_icon_of(icon);
        return object ? object->name : nullptr;
    };
    wm_routes.icon_dispatch_icon_window = wm_icon_dispatch_icon_window;
}
