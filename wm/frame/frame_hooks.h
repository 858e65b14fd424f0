// What frames ask of the modules that own icons and drags. Each module fills its entries when it
// starts; an empty entry is a module not present, and the step it stands for
// is passed over (a frame then simply has no icon, no window menu, no focus
// ring place...). Nothing here is answered with a made-up result.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

struct MLMenu;
struct MLObject;
struct LaunchMenu;
struct WmExtraMenuRow;
struct WmFrame;
struct WmMenuMap;

// Bends a proposed geometry of a dragged object in place.
using WmSnapProc = int (*)(MLObject* object, int16_t* x, int16_t* y, int16_t* width, int16_t* height);

struct WmFrameHooks {
    // Icons.
    void (*iconify)(WmFrame* frame);
    void (*deiconify)(WmFrame* frame);
    void (*icon_set_decorations)(WmFrame* frame);
    void (*icon_unset_decorations)(WmFrame* frame);
    void (*icon_set_name)(MLObject* icon);
    // Drags.
    MLObject* (*dynamics_object)();
    // Pointer drags of frames and icons: the press that arms one, with the
    // callback that bends each proposed geometry; its motion; its release.
    void (*move_begin)(MLObject* object, XEvent* event, WmSnapProc snap);
    void (*move_adjust)(MLObject* object, XEvent* event);
    void (*move_end)(MLObject* object, XEvent* event);
};

extern WmFrameHooks wm_frame_hooks;
