// Which modifier holds a given key, from the connection's keyboard maps.
#include "toolkit/display/connection.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

unsigned int wm_keysym_modifier_of(MLConnection* conn, KeySym first, KeySym second) {
    if (!conn || !conn->modifier_map || !conn->keysyms || conn->keysyms_per_keycode < 1) return 0;
    const XModifierKeymap* map = conn->modifier_map;
    for (int modifier = ShiftMapIndex; modifier <= Mod5MapIndex; ++modifier) {
        for (int key = 0; key < map->max_keypermod; ++key) {
            int keycode = map->modifiermap[modifier * map->max_keypermod + key];
            if (keycode == 0 || keycode < conn->min_keycode || keycode > conn->max_keycode) continue;
            // The unshifted keysym: the first column of the keycode's row.
            KeySym unshifted = conn->keysyms[(keycode - conn->min_keycode) * conn->keysyms_per_keycode];
            if (unshifted != NoSymbol && (unshifted == first || unshifted == second)) return 1u << modifier;
        }
    }
    return 0;
}

unsigned int wm_keysym_modifier(KeySym first, KeySym second) {
    return wm_keysym_modifier_of(wm_conn, first, second);
}
