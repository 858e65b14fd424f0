// The font cache: reference-counted font records shared by name, and the
// choice of default fonts.
#include <cstdio>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/resources/resources.h"
#include "toolkit/runtime/runtime.h"

// Rows are tried in order by MLGetDefaultFont. The first row needs a screen of at least 90 dpi.
// Rows with a non-zero fixed value are the only ones tried when a fixed-width font is wanted.
const MLDefaultFont ml_default_fonts[6] = {
    {"-adobe-helvetica-bold-r-normal--*-100-*-*-p-*-iso8859-1", 0, 90},
    {"-adobe-helvetica-bold-r-normal--*-120-*-*-p-*-iso8859-1", 0, 0},
    {"variable", 0, 0},
    {"8x13", 1, 0},
    {"9x15bold", 1, 0},
    {"fixed", 1, 0},
};

namespace {

// Matches names without regard to case. Comparing lengths first keeps one name from matching as a
// prefix of another. Entries made from font info are skipped because their name is empty.
MLFontRec* find_by_name(MLConnection* conn, const char* name) {
    size_t length = strlen(name);
    for (MLFontRec* font = conn->fonts; font; font = font->next)
        if (!font->from_info && strlen(font->name) == length &&
            strncmpnocase(font->name, name, static_cast<int>(length)) == 0)
            return font;
    return nullptr;
}

// A font counts as fixed-width when its narrowest and widest glyphs match, for example 8 and 8 for
// 8x13.
bool is_fixed_width(const MLFontRec* font) {
    return font->font && font->font->min_bounds.width == font->font->max_bounds.width;
}

}  // namespace

// Three paths, taken when no info is given. A null name returns a new reference to the default
// font. A cached name returns a new reference to that entry. Otherwise the font is loaded from the
// server. Info given by the caller always makes a new entry, never a lookup.
MLFontRec* MLCreateFont(MLConnection* conn, const char* name, XFontStruct* info) {
    if (!conn) return nullptr;
    XFontStruct* loaded = nullptr;
    if (!info) {
        if (!name) return MLRefFont(conn->default_font);
        if (MLFontRec* cached = find_by_name(conn, name)) return MLRefFont(cached);
        if (!conn->display || !(loaded = XLoadQueryFont(conn->display, name))) return nullptr;
    }
    // On a failed allocation the loaded font is released, but caller-supplied info is left to the
    // caller.
    auto* font = static_cast<MLFontRec*>(MemCalloc(sizeof(MLFontRec)));
    char* copy = font ? stralloc(name ? name : "") : nullptr;
    if (!copy) {
        MemFree(font);
        if (loaded) XFreeFont(conn->display, loaded);
        return nullptr;
    }
    font->refcount = 1;
    font->name = copy;
    font->font = info ? info : loaded;
    font->from_info = info != nullptr;
    font->connection = conn;
    // New entries go to the head of the list, with one reference owned by the caller.
    font->next = conn->fonts;
    conn->fonts = font;
    return font;
}

MLFontRec* MLRefFont(MLFontRec* font) {
    if (font) font->refcount++;
    return font;
}

void MLFreeFont(MLFontRec* font) {
    if (!font) return;
    // A count below one is only reported. The record is left untouched.
    if (font->refcount < 1) {
        fprintf(stderr, "ml:  bogus font refcnt %d on object 0x%lx\n", font->refcount,
                reinterpret_cast<unsigned long>(font));
        return;
    }
    if (font->refcount > 1) {
        font->refcount--;
        return;
    }
    MLConnection* conn = font->connection;
    for (MLFontRec** link = &conn->fonts; *link; link = &(*link)->next) {
        if (*link == font) {
            *link = font->next;
            break;
        }
    }
    // Once the default font's last reference goes, the connection has no default font until one is
    // set again.
    if (conn->default_font == font) conn->default_font = nullptr;
    if (font->font) {
        // A font with a server font ID and a live display is unloaded. Info-only fonts, with fid
        // 0, free only their client-side structure.
        if (font->font->fid && conn->display)
            XFreeFont(conn->display, font->font);
        else
            XFreeFontInfo(nullptr, font->font, 1);
    }
    MemFree(font->name);
    MemFree(font);
}

// Falls back from common.font to textFont, then to the default font, when there is no common font
// or a fixed-width one is wanted and it is proportional. The result carries a new reference that
// the caller must free.
MLFontRec* MLGetExistingFont(MLConnection* conn, int fixed) {
    MLFontRec* font = conn->common.font;
    if (!font || (fixed && !is_fixed_width(font)))
        font = conn->common.textFont ? conn->common.textFont : conn->default_font;
    return MLRefFont(font);
}

MLFontRec* MLGetDefaultFont(MLConnection* conn, int fallback, int fixed) {
    for (const MLDefaultFont& row : ml_default_fonts) {
        // Example: a fixed-width request at 72 dpi skips the first three rows and tries "8x13"
        // first. The first row that converts is returned.
        if (conn->resolution < row.min_dpi || (fixed && !row.fixed)) continue;
        MLFontRec* font = nullptr;
        if (MLCvtFont(conn, row.name, &font) && font) return font;
    }
    // When no row converts, a non-zero fallback returns a referenced existing font. Otherwise the
    // result is null.
    return fallback ? MLGetExistingFont(conn, fixed) : nullptr;
}
