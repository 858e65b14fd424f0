/*
 * Defines the single global table of frame hooks, value-initialized at startup.
 */
#include "wm/frame_hooks.h"

WmFrameHooks wm_frame_hooks{};
