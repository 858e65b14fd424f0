// The label class, and the font and GC set-up it shares with buttons.
#include <algorithm>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/object/object_private.h"
#include "toolkit/widgets/label.h"
#include "toolkit/runtime/runtime.h"

MLClassRec MLLabelClassRec{nullptr,     MLCreateLabel, MLPrepareLabel,     MLDestroyLabel,
                           MLLabelInit, MLSetLabel,    MLLabelEventHandler};

namespace {

// The connection's common font wins over its default font.
MLFontRec* connection_font(MLConnection* conn) { return conn->common.font ? conn->common.font : conn->default_font; }

// A shared GC like base but drawing in font; a new reference on base when
// the server refuses it.
MLGCRec* gc_in_font(MLConnection* conn, MLGCRec* base, MLFontRec* font, bool with_tile) {
    // Without a base GC or a display, the result is just another reference on the base.
    if (!base || !conn->display) return MLRefGC(base);
    XGCValues values{};
    unsigned long mask = GCForeground | GCBackground;
    // Tile and fill style are copied only when asked and when the base GC has a tile.
    if (with_tile && (base->mask & GCTile)) mask |= GCTile | GCFillStyle;
    if (!XGetGCValues(conn->display, base->gc, mask, &values)) return MLRefGC(base);
    // A font record without a loaded font gives font id 0.
    values.font = font && font->font ? font->font->fid : 0;
    MLGCRec* made = MLCreateGC(conn, conn->private_window, mask | GCFont, &values, MLGCShared);
    return made ? made : MLRefGC(base);
}

// The new GC is stored before the old one is freed.
void replace_gc(MLGCRec** field, MLGCRec* made) {
    MLGCRec* old = *field;
    *field = made;
    MLFreeGC(old);
}

// Empty text is stored as null, so empty and missing labels compare equal.
char* copy_text(const char* text) { return text && *text ? stralloc(text) : nullptr; }

bool same_text(const char* a, const char* b) { return (!a && !b) || (a && b && strcmp(a, b) == 0); }

// Gives 0 for a missing font, missing text or no length.
int text_width(const MLFontRec* font, const char* text, int length) {
    return font && font->font && text && length > 0 ? XTextWidth(font->font, text, length) : 0;
}

void set_flag(unsigned long& flags, unsigned long bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

}  // namespace

// Fills only empty slots, each with a new reference that ml_drop_text_look gives back.
void ml_take_text_look(MLConnection* conn, MLFontRec** font, MLGCRec** text_gc, MLGCRec** insensitive_gc) {
    if (!*font) *font = MLRefFont(connection_font(conn));
    if (!*text_gc) *text_gc = MLRefGC(conn->text_gc);
    if (!*insensitive_gc) *insensitive_gc = MLRefGC(conn->insensitive_text_gc);
}

// Frees all three references and clears the fields, so a second drop finds nulls.
void ml_drop_text_look(MLFontRec** font, MLGCRec** text_gc, MLGCRec** insensitive_gc) {
    MLFreeFont(*font);
    MLFreeGC(*text_gc);
    MLFreeGC(*insensitive_gc);
    *font = nullptr;
    *text_gc = *insensitive_gc = nullptr;
}

void MLLabelButtonFixFontAndGCs(MLConnection* conn, MLFontRec* font, MLFontRec** font_field, MLGCRec** text_gc,
                                MLGCRec** insensitive_gc, MLGCRec* base_text, MLGCRec* base_insensitive) {
    if (!conn || !font_field) return;
    MLFontRec* old = *font_field;
    *font_field = MLRefFont(font);
    MLFreeFont(old);
    // Both GCs are rebuilt in the new font, from the given bases or else the connection's text
    // GCs.
    if (text_gc) replace_gc(text_gc, gc_in_font(conn, base_text ? base_text : conn->text_gc, font, false));
    if (insensitive_gc)
        replace_gc(insensitive_gc,
                   gc_in_font(conn, base_insensitive ? base_insensitive : conn->insensitive_text_gc, font, true));
}

MLObject* MLCreateLabel(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    auto* label = static_cast<MLLabel*>(MemCalloc(sizeof(MLLabel)));
    if (!label) return nullptr;
    _MLPrepareBaseObject(label, conn, &MLLabelClassRec, parent);
    MLPrepareLabel(label, args, count);
    _MLNotifyChildHandler(label, MLChildCreated);
    return label;
}

int MLPrepareLabel(MLObject* object, MLArg* args, int count) {
    auto* label = static_cast<MLLabel*>(object);
    MLConnection* conn = label->connection;
    // Defaults before the arguments, which may change them.
    label->label_flags = MLLabelSensitive | MLLabelCentred;
    label->shadow_width = 0;
    ml_take_text_look(conn, &label->font, &label->text_gc, &label->insensitive_gc);
    return MLSetLabel(label, args, count);
}

int MLDestroyLabel(MLObject* object, int) {
    auto* label = static_cast<MLLabel*>(object);
    MemFree(label->text);
    label->text = nullptr;
    ml_drop_text_look(&label->font, &label->text_gc, &label->insensitive_gc);
    return 1;
}

int MLSetLabel(MLObject* object, MLArg* args, int count) {
    auto* label = static_cast<MLLabel*>(object);
    MLConnection* conn = label->connection;
    // Scanned before the base arguments are applied.
    const int default_size = MLScanSetDefaultSizeArgs(label, args, count);
    const int16_t old_width = label->width, old_height = label->height;
    MLSetBaseArgs(label, args, count);
    // Any size change from the base arguments also counts as a change that needs redrawing.
    bool resize = label->width != old_width || label->height != old_height;
    bool changed = resize, new_text = false, asked_placement = false;
    MLFontRec* font = nullptr;
    for (int i = 0; args && i < count; i++) {
        const intptr_t value = args[i].value;
        switch (args[i].code) {
        case MLArgLabel: {
            const char* text = reinterpret_cast<const char*>(value);
            // An empty string is treated as no text.
            if (text && !*text) text = nullptr;
            if (!same_text(text, label->text)) {
                MemFree(label->text);
                label->text = copy_text(text);
                label->length =
                    static_cast<int16_t>(std::min<size_t>(label->text ? strlen(label->text) : 0, INT16_MAX));
                new_text = changed = true;
            }
            break;
        }
        case MLArgLabelFont:
            // A zero value returns to the connection's font.
            font = value ? reinterpret_cast<MLFontRec*>(value) : connection_font(conn);
            changed = true;
            break;
        case MLArgBackgroundPixmap:
            label->background_pixmap = static_cast<Pixmap>(value);
            if (label->window && conn->display)
                XSetWindowBackgroundPixmap(conn->display, label->window, label->background_pixmap);
            changed = true;
            break;
        case MLArgSensitive:
            // Compares the two as booleans, so only a real change in sensitivity redraws.
            if (!(label->label_flags & MLLabelSensitive) != !value) {
                set_flag(label->label_flags, MLLabelSensitive, value != 0);
                changed = true;
            }
            break;
        case MLArgCentred:
            set_flag(label->label_flags, MLLabelCentred, value != 0);
            // Only turning centring on triggers the size computation below.
            asked_placement |= value != 0;
            changed = true;
            break;
        case MLArgTitleLines:
            // Title lines set and clear the centred bit together with the title bit.
            set_flag(label->label_flags, MLLabelCentred | MLLabelTitleLines, value != 0);
            asked_placement |= value != 0;
            changed = true;
            break;
        // Codes not handled here skip the marking below and stay for other handlers.
        default: continue;
        }
        args[i].code = MLArgConsumed;
    }
    // The font is fixed before measuring so the size and text position use the new font.
    if (font)
        MLLabelButtonFixFontAndGCs(conn, font, &label->font, &label->text_gc, &label->insensitive_gc, nullptr, nullptr);
    if (resize || new_text || font || asked_placement) {
        MLComputeLabelSize(label, label->font, label->text, label->length, 0, 0, label->shadow_width, default_size,
                           &label->label_x, &label->label_y, nullptr, nullptr);
        // A label that is not centred draws its text from x = 0.
        if (!(label->label_flags & MLLabelCentred)) label->label_x = 0;
    }
    if (changed) _MLExposeObject(label);
    return 1;
}

int MLLabelInit(MLObject* object, int map) {
    auto* label = static_cast<MLLabel*>(object);
    MLConnection* conn = label->connection;
    XSetWindowAttributes attributes = conn->window_attributes;
    unsigned long mask = conn->window_mask;
    // Keeps the connection's event mask when one is set, and always adds exposure.
    attributes.event_mask = ((mask & CWEventMask) ? attributes.event_mask : 0) | ExposureMask;
    mask |= CWEventMask;
    if (label->background_pixmap) {
        // A background pixmap replaces the background pixel.
        mask = (mask | CWBackPixmap) & ~CWBackPixel;
        attributes.background_pixmap = label->background_pixmap;
    }
    _MLCreateWindow(label, mask, &attributes, 0, map);
    return 1;
}

int MLLabelEventHandler(MLObject* object, XEvent* event) {
    // Only the last Expose of a series (count 0) is handled; earlier ones are ignored.
    if (!object || !event || event->type != Expose || event->xexpose.count != 0) return 0;
    auto* label = static_cast<MLLabel*>(object);
    MLConnection* conn = label->connection;
    // Without a font or a window there is nothing to draw, but the event still counts as consumed.
    if (!label->font || !label->font->font || !label->window || !conn->display) return 1;
    const XFontStruct* info = label->font->font;
    const bool title = label->label_flags & MLLabelTitleLines;
    const bool has_text = label->text && label->length > 0;
    const int text_start = label->label_x;
    const int text_end = text_start + text_width(label->font, label->text, label->length);
    const int blank = text_width(label->font, " ", 1);
    const int exposed_start = event->xexpose.x, exposed_end = event->xexpose.x + event->xexpose.width;
    // Centres the 2-pixel line on the text; for example, ascent 11 and descent 3 give (3 - 11 - 2)
    // / 2 = -5, five pixels above the baseline.
    const int line_y = label->label_y + (info->max_bounds.descent - info->max_bounds.ascent - 2) / 2;

    if (exposed_start < text_start && title && has_text) {
        const int width = text_start - blank - 2;
        if (width > 0) MLDrawLine(label, 1, 0, line_y, width, 2, conn->bottom_shadow_gc, conn->top_shadow_gc);
    }
    if (has_text && exposed_start < text_end && text_start < exposed_end) {
        const MLGCRec* gc = (label->label_flags & MLLabelSensitive) ? label->text_gc : label->insensitive_gc;
        if (gc)
            XDrawString(conn->display, label->window, gc->gc, label->label_x, label->label_y, label->text,
                        label->length);
    }
    if (exposed_end > text_end && title) {
        // Without text the title line runs from 0 across the full width; with text 60 wide at x
        // 40, it starts at 100 + 4 + 2 = 106.
        const int start = has_text ? text_end + blank + 2 : 0;
        if (label->width > start)
            MLDrawLine(label, 1, start, line_y, label->width - start, 2, conn->bottom_shadow_gc, conn->top_shadow_gc);
    }
    return 1;
}

// Matches MLDialogueLabelProc and is usable as the label callback of MLCreateSimpleDialogue.
MLObject* MLDialogueInsertLabel(MLObject* dialogue, int x, int y, const char* text) {
    if (!dialogue || !dialogue->connection) return nullptr;
    // Static, so the layout pointer passed below stays valid after this function returns.
    static const MLLayoutRec kFixed{};
    MLArg pairs[] = {{MLArgX, x},
                     {MLArgY, y},
                     {MLArgWidth, 0},
                     {MLArgHeight, 0},
                     {MLArgLabel, reinterpret_cast<intptr_t>(text ? text : "")},
                     {MLArgLayout, reinterpret_cast<intptr_t>(&kFixed)}};
    return MLCreateLabel(dialogue->connection, dialogue, pairs, 6);
}
