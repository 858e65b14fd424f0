// Modifier names, key texts, console key sequences and the modifier test by
// name.
#include <cstring>
#include <strings.h>

#include "toolkit/runtime/messages.h"
#include "toolkit/text/translation_names.h"
#include "toolkit/text/translations.h"

// ml_modifier_by_name finds rows by exact name. The console parser takes the first row whose name
// begins the given name, so for it the order of rows decides the result.
const MLModifierName ml_modifier_names[22] = {
    {"None", 0},         {"Shift", 0x1},     {"s", 0x1},         {"Lock", 0x2},      {"l", 0x2},
    {"Ctrl", 0x4},       {"c", 0x4},         {"Meta", 0x8},      {"m", 0x8},         {"Alt", 0x8},
    {"a", 0x8},          {"Mod1", 0x8},      {"Mod2", 0x10},     {"Mod3", 0x20},     {"Mod4", 0x40},
    {"Mod5", 0x80},      {"Button1", 0x100}, {"Button2", 0x200}, {"Button3", 0x400}, {"Button4", 0x800},
    {"Button5", 0x1000}, {"Any", MLModAny},
};

// Each mask appears once here, in bit order, with no short aliases, so printing gives one name per
// bit.
const MLModifierName ml_printable_modifiers[14] = {
    {"None", 0},        {"Shift", 0x1},     {"Lock", 0x2},      {"Ctrl", 0x4},       {"Mod1", 0x8},
    {"Mod2", 0x10},     {"Mod3", 0x20},     {"Mod4", 0x40},     {"Mod5", 0x80},      {"Button1", 0x100},
    {"Button2", 0x200}, {"Button3", 0x400}, {"Button4", 0x800}, {"Button5", 0x1000},
};

namespace {

// Keysyms are 29-bit values; larger numbers stop here.
constexpr KeySym kKeysymCap = 0x1fffffff;

// Text starting with 0x is read as hex, any other text starting with 0 as octal, and the rest as
// decimal. "08" gives 0 because 8 is not below base 8.
KeySym number_of(const char* text) {
    int base = 10;
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
        p += 1;
    }
    KeySym value = 0;
    for (; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            return 0;  // any other character makes the number 0
        if (digit >= base) return 0;
        // The value is clamped before value*base+digit could pass kKeysymCap, so a long digit run
        // ends at the cap.
        value = value > (kKeysymCap - digit) / base ? kKeysymCap : value * base + digit;
    }
    return value;
}

bool is_name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

// The length must equal the name's length, so "Shif" or "Shift " is unknown.
bool ml_modifier_by_name(const char* name, size_t length, uint16_t* mask) {
    for (const MLModifierName& row : ml_modifier_names) {
        if (strlen(row.name) == length && strncmp(row.name, name, length) == 0) {
            *mask = row.mask;
            return true;
        }
    }
    return false;
}

void ml_translation_error(const char* error, const char* detail) {
    msg_print(msg_UI, MSG_NO_PROGRAM, MSG_UI_BADTRANSLATION, error, detail ? detail : "");
}

bool ml_key_text_to_keysym(const char* text, size_t length, KeySym* keysym) {
    // The text is cut to MLKeyTextMax characters and terminated, so XStringToKeysym is given a C
    // string.
    char copy[MLKeyTextMax + 1];
    if (length > MLKeyTextMax) length = MLKeyTextMax;
    memcpy(copy, text, length);
    copy[length] = 0;
    const unsigned char first = static_cast<unsigned char>(copy[0]);
    // A single printable ASCII character is its own keysym ("a" gives 97, "5" gives 53). A longer
    // text that starts with a digit is a number ("0x41" gives 65, "12" gives 12).
    if (length == 1 && first >= 32 && first <= 126) {
        *keysym = first;
    } else if (first >= '0' && first <= '9') {
        *keysym = number_of(copy);
    } else {
        const KeySym named = XStringToKeysym(copy);
        if (named == NoSymbol) {
            ml_translation_error("Bogus keysym name: ", copy);
            return false;
        }
        *keysym = named;
    }
    return true;
}

// Reads text such as "Ctrl-Shift-a". Each name followed by '-' is a modifier whose mask is OR'd
// into *modifiers, and the last name is the key. Returns 1 on success and 0 on error.
int MLParseConsoleKeySequence(const char* text, KeySym* keysym, unsigned int* modifiers) {
    if (!text || !keysym || !modifiers) return 0;
    *modifiers = 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    for (;;) {
        const char* name = p;
        while (is_name_char(*p)) ++p;
        const size_t length = static_cast<size_t>(p - name);
        // An empty name, as in "-x" or a trailing "Ctrl-", reports the whole text.
        if (length == 0) {
            ml_translation_error(text, "");
            return 0;
        }
        // *modifiers keeps the bits already OR'd even when the key text fails.
        if (*p != '-') return ml_key_text_to_keysym(name, length, keysym) ? 1 : 0;
        // A modifier: the first row whose whole name begins the given name.
        const MLModifierName* found = nullptr;
        // The match is case-insensitive and only the row's length is compared, so "ctrl" and
        // "Ctrlx" both take Ctrl. "super" is taken by the row "s" and gets mask 0x1.
        for (const MLModifierName& row : ml_modifier_names) {
            if (strncasecmp(name, row.name, strlen(row.name)) == 0) {
                found = &row;
                break;
            }
        }
        if (!found) {
            char copy[MLKeyTextMax + 1];
            const size_t n = length > MLKeyTextMax ? MLKeyTextMax : length;
            memcpy(copy, name, n);
            copy[n] = 0;
            ml_translation_error("Unrecognized modifier", copy);
            return 0;
        }
        *modifiers |= found->mask;
        ++p;  // the "-"
    }
}

// Skips leading blanks and one '~', then needs an exact modifier name; trailing blanks make it
// unknown and give 0. For "~Ctrl", an entry with negated_modifiers 0x4 gives 4.
unsigned int MLIsModifier(MLTranslation* entry, const char* text) {
    if (!entry || !text) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    bool negated = false;
    if (*text == '~') {
        negated = true;
        ++text;
    }
    uint16_t mask = 0;
    if (!ml_modifier_by_name(text, strlen(text), &mask)) return 0;
    return mask & (negated ? entry->negated_modifiers : entry->modifiers);
}
