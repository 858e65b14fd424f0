/*
 * Defines the one shared hook table, zero-initialized so every entry starts empty.
 */
#include "wm/frame/frame_hooks.h"

WmFrameHooks wm_frame_hooks{};
