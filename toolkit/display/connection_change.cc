// Changing the connection's look: the codes it takes and the rebuild of the
// twelve shared GCs that every object draws with.
#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

#include "toolkit/display/connection.h"
#include "toolkit/display/connection_private.h"

namespace {

// What one call asked for; pixels default to the plain black and white.
struct LookChange {
    unsigned long foreground;
    Pixmap foreground_tile = 0;
    unsigned long bottom_shadow, top_shadow, select;
    Pixmap bottom_shadow_tile = 0, top_shadow_tile = 0, select_tile = 0;
    bool insensitive_pixel_given = false;
    unsigned long insensitive_pixel = 0;
    Pixmap insensitive_tile = 0;
    bool armed_given = false, background_fill_given = false;
    unsigned long armed = 0, background_fill = 0;
    bool fonts_given[3] = {};
    MLFontRec* fonts[3] = {};  // font, textFont, menuFont
    bool atoms_given = false;
    const Atom* atoms = nullptr;
};

Font font_id(const MLFontRec* font) { return font && font->font ? font->font->fid : 0; }

void replace_font(MLFontRec*& slot, MLFontRec* font) {
    if (font == slot) return;
    MLFreeFont(slot);
    slot = MLRefFont(font);
}

// One shared GC: made on first use, changed in place afterwards so that
// every object holding it sees the new look. Each slot gets a GC of its own:
// two slots that start out equal (select and bottom shadow, say) must not
// change each other later.
void build(MLConnection* conn, MLGCRec*& slot, unsigned long mask, XGCValues& values) {
    if (slot)
        MLChangeGC(slot, mask, &values, MLGCChangeShared);
    else
        slot = _MLNewGC(conn, conn->private_window, mask, &values, MLGCShared, -1);
}

// Foreground by pixel, or a FillTiled tile when one is given. The fill style
// is always set so that a GC once tiled draws solid again after a change.
unsigned long paint(XGCValues& values, unsigned long pixel, Pixmap tile) {
    if (tile) {
        values.tile = tile;
        values.fill_style = FillTiled;
        return GCTile | GCFillStyle;
    }
    values.foreground = pixel;
    values.fill_style = FillSolid;
    return GCForeground | GCFillStyle;
}

// Text in the pixel over a ground of this call's foreground.
void build_inverse(MLConnection* conn, MLGCRec*& slot, unsigned long pixel, unsigned long ground, Font font) {
    XGCValues v{};
    v.foreground = pixel;
    v.background = ground;
    v.font = font;
    v.fill_style = FillSolid;
    build(conn, slot, GCForeground | GCBackground | GCFont | GCFillStyle, v);
}

void set_selection_atoms(MLConnection* conn, const Atom* atoms) {
    std::fill(std::begin(conn->selection_atoms), std::end(conn->selection_atoms), 0);
    conn->selection_atom_count = 0;
    if (!atoms) return;
    for (int i = 0; i < MLMaxSelectionAtoms && atoms[i]; ++i) {
        conn->selection_atoms[i] = atoms[i];
        conn->selection_atom_count = i + 1;
    }
}

LookChange read_pairs(MLConnection* conn, const MLArg* args, int count) {
    LookChange c;
    c.foreground = c.bottom_shadow = c.select = conn->black_pixel;
    c.top_shadow = conn->white_pixel;
    for (int i = 0; i < count; ++i) {
        const intptr_t v = args[i].value;
        const auto pixel = static_cast<unsigned long>(v);
        const auto pixmap = static_cast<Pixmap>(v);
        switch (args[i].code) {
        case MLArgForeground: c.foreground = conn->foreground_pixel = pixel; break;
        case MLArgBackground:
            conn->background_pixel = conn->window_attributes.background_pixel = pixel;
            conn->window_mask |= CWBackPixel;
            break;
        case MLArgForegroundTile: c.foreground_tile = pixmap; break;
        case MLArgBackgroundTile:
            conn->background_pixmap = pixmap;
            conn->window_attributes.background_pixmap = ParentRelative;
            conn->window_mask |= CWBackPixmap;
            break;
        case MLArgBottomShadowPixel: c.bottom_shadow = pixel; break;
        case MLArgTopShadowPixel: c.top_shadow = pixel; break;
        case MLArgBottomShadowTile: c.bottom_shadow_tile = pixmap; break;
        case MLArgTopShadowTile: c.top_shadow_tile = pixmap; break;
        case MLArgFont:
            c.fonts_given[0] = true;
            c.fonts[0] = reinterpret_cast<MLFontRec*>(v);
            break;
        case MLArgTextFont:
            c.fonts_given[1] = true;
            c.fonts[1] = reinterpret_cast<MLFontRec*>(v);
            break;
        case MLArgMenuFont:
            c.fonts_given[2] = true;
            c.fonts[2] = reinterpret_cast<MLFontRec*>(v);
            break;
        case MLArgSelectPixel: c.select = pixel; break;
        case MLArgSelectTile: c.select_tile = pixmap; break;
        case MLArgInsensitivePixel:
            c.insensitive_pixel_given = true;
            c.insensitive_pixel = pixel;
            break;
        case MLArgInsensitiveTile: c.insensitive_tile = pixmap; break;
        case MLArgHighlightPixel: conn->highlight_pixel = pixel; break;
        case MLArgSolidBackground: conn->solid_background_pixel = pixel; break;
        case MLArgShadowWidth: conn->common.shadowWidth = static_cast<int16_t>(v); break;
        case MLArgSelectionAtoms:
            c.atoms_given = true;
            c.atoms = reinterpret_cast<const Atom*>(v);
            break;
        case MLArgUserData: conn->default_user_data = v; break;
        case MLArgDoubleClickTime: conn->common.doubleClickTime = static_cast<int>(v); break;
        case MLArgMenuBackingStore: conn->common.menuBackingStore = static_cast<int16_t>(v); break;
        case MLArgArmedPixel:
            c.armed_given = true;
            c.armed = pixel;
            break;
        case MLArgBackgroundFillPixel:
            c.background_fill_given = true;
            c.background_fill = pixel;
            break;
        default: break;  // other codes have no effect here
        }
    }
    return c;
}

}  // namespace

MLConnection* MLChangeConnection(MLConnection* conn, MLArg* args, int count) {
    if (!conn) return conn;
    const LookChange c = read_pairs(conn, args, count);
    MLCommonResources& common = conn->common;
    if (c.fonts_given[0]) replace_font(common.font, c.fonts[0]);
    if (c.fonts_given[1]) replace_font(common.textFont, c.fonts[1]);
    if (c.fonts_given[2]) replace_font(common.menuFont, c.fonts[2]);

    const Font font = font_id(common.font), text_font = font_id(common.textFont), menu_font = font_id(common.menuFont);
    XGCValues base{};
    base.background = conn->background_pixel;
    const unsigned long text_mask = GCBackground | GCFont | paint(base, c.foreground, c.foreground_tile);
    XGCValues v;

    v = base;
    v.font = text_font;
    build(conn, conn->fixed_text_gc, text_mask, v);
    v = base;
    v.font = menu_font;
    build(conn, conn->menu_text_gc, text_mask, v);
    v = base;
    v.font = font;
    build(conn, conn->text_gc, text_mask, v);

    // Fills: a pixel when given, else a tile of the pattern (a solid fill of
    // the pixel behind it while there is no pattern yet: a GC cannot take a
    // tile of None).
    auto fill = [&](MLGCRec*& slot, bool given, unsigned long pixel, Pixmap pattern, unsigned long plain) {
        XGCValues f = base;
        f.font = font;
        unsigned long paint_mask = given ? paint(f, pixel, 0) : pattern ? paint(f, 0, pattern) : paint(f, plain, 0);
        build(conn, slot, GCBackground | GCFont | paint_mask, f);
    };
    fill(conn->background_fill_gc, c.background_fill_given, c.background_fill, conn->background_pixmap,
         conn->background_pixel);
    fill(conn->armed_fill_gc, c.armed_given, c.armed, conn->normal_colors.select_pixmap, c.select);

    // Insensitive text: a pixel, a given tile, or a grey weave of the two
    // shadow pixels made for these two GCs only.
    Pixmap weave = 0;
    Pixmap grey = c.insensitive_tile;
    if (!c.insensitive_pixel_given && !grey) {
        static const char kWeave[] = {0x01, 0x02};
        weave = XCreatePixmapFromBitmapData(
            conn->display, conn->private_window, const_cast<char*>(kWeave), 2, 2, c.bottom_shadow, c.top_shadow,
            static_cast<unsigned>(conn->depth ? conn->depth : DefaultDepth(conn->display, conn->screen)));
        grey = weave;
    }
    for (auto [slot, slot_font] :
         {std::pair{&conn->insensitive_menu_text_gc, menu_font}, std::pair{&conn->insensitive_text_gc, font}}) {
        XGCValues g = base;
        g.font = slot_font;
        unsigned long mask =
            GCBackground | GCFont | paint(g, c.insensitive_pixel, c.insensitive_pixel_given ? 0 : grey);
        build(conn, *slot, mask, g);
    }
    if (weave) XFreePixmap(conn->display, weave);

    build_inverse(conn, conn->fixed_inverse_gc, conn->solid_background_pixel, c.foreground, text_font);

    for (auto [slot, pixel, tile] : {std::tuple{&conn->bottom_shadow_gc, c.bottom_shadow, c.bottom_shadow_tile},
                                     std::tuple{&conn->select_gc, c.select, c.select_tile},
                                     std::tuple{&conn->top_shadow_gc, c.top_shadow, c.top_shadow_tile}}) {
        XGCValues s = base;
        s.font = font;
        unsigned long mask = GCBackground | GCFont | paint(s, pixel, tile);
        build(conn, *slot, mask, s);
    }

    build_inverse(conn, conn->highlight_text_gc, conn->highlight_pixel, c.foreground, font);

    if (c.atoms_given) set_selection_atoms(conn, c.atoms);
    return conn;
}
