// The window manager's resource converters: modifier names, keyboard focus
// policy, icon placement and icon direction; which modifier holds a key.
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "wm/resources/resources.h"

namespace {

template <size_t N>
const MLSymbol* lookup(const MLSymbol (&rows)[N], const char* text) {
    return MLLookupSymbol(rows, static_cast<int>(N), text);
}

// Alt: the modifier holding an Alt key, else the one holding a Meta key;
// Meta the other way round. Keyboards often put only one of the two on a key.
unsigned int alt_mask(MLConnection* conn) {
    unsigned int mask = wm_keysym_modifier_of(conn, XK_Alt_L, XK_Alt_R);
    return mask ? mask : wm_keysym_modifier_of(conn, XK_Meta_L, XK_Meta_R);
}

unsigned int meta_mask(MLConnection* conn) {
    unsigned int mask = wm_keysym_modifier_of(conn, XK_Meta_L, XK_Meta_R);
    return mask ? mask : wm_keysym_modifier_of(conn, XK_Alt_L, XK_Alt_R);
}

unsigned int modifier_word_mask(MLConnection* conn, const char* word) {
    if (const MLSymbol* row = lookup(wm_modifier_symbols, word)) return static_cast<unsigned int>(row->value);
    if (strcmpnocase(word, "alt") == 0) return alt_mask(conn);
    if (strcmpnocase(word, "meta") == 0) return meta_mask(conn);
    return 0;  // an unknown word adds nothing
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int wm_cvt_modifier(MLConnection* conn, const char* text, void* destination) {
    constexpr size_t word_max = 99;  // longer words are looked up by their first 99 characters
    unsigned int mask = 0;
    for (const char* p = text ? text : ""; *p;) {
        p += std::strspn(p, " \t|");
        size_t length = std::strcspn(p, " \t|");
        if (length == 0) break;
        char word[word_max + 1];
        size_t kept = std::min(length, word_max);
        std::memcpy(word, p, kept);
        word[kept] = '\0';
        p += length;
        mask |= modifier_word_mask(conn, word);
    }
    *static_cast<long*>(destination) = mask;
    return mask != 0;
}

int wm_cvt_focus_policy(MLConnection*, const char* text, void* destination) {
    const MLSymbol* row = lookup(wm_focus_policy_symbols, text);
    *static_cast<long*>(destination) = row ? row->value : long{WM_FOCUS_POINTER};
    return row != nullptr;
}

int wm_cvt_icon_placement(MLConnection*, const char* text, void* destination) {
    if (!text) return 0;
    const char* p = text;
    if (*p == '"') ++p;
    char letters[3] = {};
    for (int word = 0; word < 2; ++word) {
        while (is_blank(*p)) ++p;
        if (*p == '\0') return 0;  // fewer than two words
        letters[word] = *p;
        while (*p && !is_blank(*p)) ++p;
    }
    const MLSymbol* row = lookup(wm_icon_placement_symbols, letters);
    if (!row) return 0;
    *static_cast<long*>(destination) = row->value;
    return 1;
}

int wm_cvt_icon_direction(MLConnection*, const char* text, void* destination) {
    const MLSymbol* row = lookup(wm_icon_direction_symbols, text);
    if (!row) return 0;
    *static_cast<long*>(destination) = row->value;
    return 1;
}

// Which modifier holds a given key, from the connection's keyboard maps.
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
