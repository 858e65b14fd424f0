// Modifier names, key texts and the error report shared by the table
// parser and the console key sequences.
#pragma once

#include <X11/Xlib.h>
#include <cstddef>
#include <cstdint>

struct MLModifierName {
    const char* name;
    uint16_t mask;
};

// The 22 names in lookup order, and the 14 printed ones in printing order.
extern const MLModifierName ml_modifier_names[22];
extern const MLModifierName ml_printable_modifiers[14];

// Longest key text or console name, and longest table line, in characters.
constexpr size_t MLKeyTextMax = 63;
constexpr size_t MLLineMax = 511;

// The mask of a modifier name looked up exactly; false when unknown.
bool ml_modifier_by_name(const char* name, size_t length, uint16_t* mask);
// Converts a key text (at most MLKeyTextMax characters are used) to a
// keysym: one printable character, a number, or a keysym name. False (and
// reported) for an unknown name.
bool ml_key_text_to_keysym(const char* text, size_t length, KeySym* keysym);
// Reports a translation syntax error: the error text and a detail.
void ml_translation_error(const char* error, const char* detail);
