// Keyword tables of the window manager's own resource values.
#include "wm/resources/resources.h"

const MLSymbol wm_modifier_symbols[13] = {
    {"shift", 1, ShiftMask}, {"lock", 1, LockMask}, {"control", 1, ControlMask}, {"mod1", 4, Mod1Mask},
    {"mod2", 4, Mod2Mask},   {"mod3", 4, Mod3Mask}, {"mod4", 4, Mod4Mask},       {"mod5", 4, Mod5Mask},
    {"m1", 2, Mod1Mask},     {"m2", 2, Mod2Mask},   {"m3", 2, Mod3Mask},         {"m4", 2, Mod4Mask},
    {"m5", 2, Mod5Mask},
};

const MLSymbol wm_focus_policy_symbols[3] = {
    {"pointer", 1, WM_FOCUS_POINTER},
    {"click", 1, WM_FOCUS_CLICK},
    {"explicit", 1, WM_FOCUS_EXPLICIT},
};

// Corner letters, the word that says the fill direction named first:
// "lt" is left top filling rows, "tl" top left filling columns.
const MLSymbol wm_icon_placement_symbols[8] = {
    {"lt", 2, 0}, {"tl", 2, 1}, {"rt", 2, 2}, {"tr", 2, 3}, {"rb", 2, 4}, {"br", 2, 5}, {"lb", 2, 6}, {"bl", 2, 7},
};

// The same eight placements as compass corner and fill direction.
const MLSymbol wm_icon_direction_symbols[8] = {
    {"nw-h", 4, 0}, {"nw-v", 4, 1}, {"ne-h", 4, 2}, {"ne-v", 4, 3},
    {"se-h", 4, 4}, {"se-v", 4, 5}, {"sw-h", 4, 6}, {"sw-v", 4, 7},
};
