// The GC cache: shared read-only GCs reused by equal requests, private
// writable ones never shared.
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/display/connection_private.h"
#include "toolkit/runtime/runtime.h"

namespace {

// Every component compared when a shared GC is looked for (all but the clip
// mask and the dash list).
constexpr unsigned long kComparedMask = GCFunction | GCPlaneMask | GCForeground | GCBackground | GCLineWidth |
                                        GCLineStyle | GCCapStyle | GCJoinStyle | GCFillStyle | GCFillRule | GCTile |
                                        GCStipple | GCTileStipXOrigin | GCTileStipYOrigin | GCFont | GCSubwindowMode |
                                        GCGraphicsExposures | GCClipXOrigin | GCClipYOrigin | GCDashOffset | GCArcMode;

// The protocol's initial GC values.
XGCValues x_defaults() {
    // Starts from a zero-filled struct, so the fields set nowhere below (clip mask, dashes) stay
    // 0. Those fields are outside kComparedMask, so their values never affect a lookup.
    XGCValues v{};
    v.function = GXcopy;
    v.plane_mask = ~0UL;
    v.foreground = 0;
    v.background = 1;
    v.line_width = 0;
    v.line_style = LineSolid;
    v.cap_style = CapButt;
    v.join_style = JoinMiter;
    v.fill_style = FillSolid;
    v.fill_rule = EvenOddRule;
    v.arc_mode = ArcPieSlice;
    v.tile = ~0UL;
    v.stipple = ~0UL;
    v.ts_x_origin = 0;
    v.ts_y_origin = 0;
    v.font = ~0UL;
    v.subwindow_mode = ClipByChildren;
    v.graphics_exposures = True;
    v.clip_x_origin = 0;
    v.clip_y_origin = 0;
    v.dash_offset = 0;
    return v;
}

// The value of every compared component: given where the mask names it,
// else the default.
XGCValues effective(unsigned long mask, const XGCValues& given) {
    // Both sides of a comparison go through here, so a component a GC never had set compares as
    // its protocol default. Example: a cached mask without GCForeground turns any read-back
    // foreground into 0. A request without GCForeground also gets 0, so the two match.
    XGCValues v = x_defaults();
#define TAKE(bit, field) \
    if (mask & (bit)) v.field = given.field
    TAKE(GCFunction, function);
    TAKE(GCPlaneMask, plane_mask);
    TAKE(GCForeground, foreground);
    TAKE(GCBackground, background);
    TAKE(GCLineWidth, line_width);
    TAKE(GCLineStyle, line_style);
    TAKE(GCCapStyle, cap_style);
    TAKE(GCJoinStyle, join_style);
    TAKE(GCFillStyle, fill_style);
    TAKE(GCFillRule, fill_rule);
    TAKE(GCArcMode, arc_mode);
    TAKE(GCTile, tile);
    TAKE(GCStipple, stipple);
    TAKE(GCTileStipXOrigin, ts_x_origin);
    TAKE(GCTileStipYOrigin, ts_y_origin);
    TAKE(GCFont, font);
    TAKE(GCSubwindowMode, subwindow_mode);
    TAKE(GCGraphicsExposures, graphics_exposures);
    TAKE(GCClipXOrigin, clip_x_origin);
    TAKE(GCClipYOrigin, clip_y_origin);
    TAKE(GCDashOffset, dash_offset);
#undef TAKE
    return v;
}

// Compares exactly the components of kComparedMask. Clip mask and dash list are ignored, so two
// GCs that differ only there count as equal.
bool same_values(const XGCValues& a, const XGCValues& b) {
    return a.function == b.function && a.plane_mask == b.plane_mask && a.foreground == b.foreground &&
           a.background == b.background && a.line_width == b.line_width && a.line_style == b.line_style &&
           a.cap_style == b.cap_style && a.join_style == b.join_style && a.fill_style == b.fill_style &&
           a.fill_rule == b.fill_rule && a.arc_mode == b.arc_mode && a.tile == b.tile && a.stipple == b.stipple &&
           a.ts_x_origin == b.ts_x_origin && a.ts_y_origin == b.ts_y_origin && a.font == b.font &&
           a.subwindow_mode == b.subwindow_mode && a.graphics_exposures == b.graphics_exposures &&
           a.clip_x_origin == b.clip_x_origin && a.clip_y_origin == b.clip_y_origin && a.dash_offset == b.dash_offset;
}

GC screen_default_gc(MLConnection* conn) { return DefaultGC(conn->display, conn->screen); }

// The font a GC gets when asked for font 0: the screen default GC's font.
Font default_font_value(MLConnection* conn) {
    XGCValues v;
    // On a failed read this gives ~0UL, the same value x_defaults puts in font, so font 0 then
    // compares like an unset font.
    if (!XGetGCValues(conn->display, screen_default_gc(conn), GCFont, &v)) return ~0UL;
    return v.font;
}

// Changes a GC; a font of 0 means the screen default GC's font.
void apply_values(MLConnection* conn, GC gc, unsigned long mask, XGCValues* values) {
    // A font of 0 cannot go to XChangeGC, so that bit is dropped from the mask and the font is
    // copied from the screen default GC afterwards. Example: with GCForeground|GCFont and font 0,
    // XChangeGC gets only GCForeground. With GCFont alone, plain is 0 and XChangeGC is skipped.
    bool default_font = (mask & GCFont) && values && values->font == 0;
    unsigned long plain = default_font ? mask & ~GCFont : mask;
    if (plain) XChangeGC(conn->display, gc, plain, values);
    if (default_font) XCopyGC(conn->display, screen_default_gc(conn), GCFont, gc);
}

bool matches(MLConnection* conn, const MLGCRec* cached, unsigned long mask, const XGCValues& wanted) {
    XGCValues current;
    // Reads the cached GC's real state back from Xlib. A failed read counts as no match, so the
    // caller makes a new GC instead.
    if (!XGetGCValues(conn->display, cached->gc, kComparedMask, &current)) return false;
    return same_values(effective(cached->mask, current), effective(mask, wanted));
}

// The root and private window are answered locally; any other drawable costs an XGetGeometry round
// trip. -1 means the query failed, and both GC creators then return null.
int drawable_depth(MLConnection* conn, Drawable drawable) {
    Display* display = conn->display;
    if (drawable == RootWindow(display, conn->screen)) return DefaultDepth(display, conn->screen);
    // The private window's depth is known; asking the server would cost a round trip.
    if (drawable && drawable == conn->private_window)
        return conn->depth ? conn->depth : DefaultDepth(display, conn->screen);
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth)) return -1;
    return static_cast<int>(depth);
}

MLGCRec** list_of(MLGCRec* gc) {
    // The mode picks the connection list holding the record. MLFreeGC relies on the mode being
    // unchanged since creation to find the right list when unlinking.
    return gc->mode == MLGCShared ? &gc->connection->shared_gcs : &gc->connection->private_gcs;
}

}  // namespace

MLGCRec* _MLNewGC(MLConnection* conn, Drawable drawable, unsigned long mask, XGCValues* values, int mode, int depth) {
    // A negative depth means the caller did not know it, so it is computed here. Depth is stored
    // in a uint8_t.
    if (depth < 0 && (depth = drawable_depth(conn, drawable)) < 0) return nullptr;
    auto* rec = static_cast<MLGCRec*>(MemCalloc(sizeof(MLGCRec)));
    if (!rec) return nullptr;
    // Same font-0 handling as apply_values: the font is left out of creation and copied from the
    // screen default GC.
    bool default_font = (mask & GCFont) && values && values->font == 0;
    rec->gc = XCreateGC(conn->display, drawable, default_font ? mask & ~GCFont : mask, values);
    if (!rec->gc) {
        MemFree(rec);
        return nullptr;
    }
    if (default_font) XCopyGC(conn->display, screen_default_gc(conn), GCFont, rec->gc);
    rec->refcount = 1;
    // Records which components were set explicitly. Shared lookup requires this mask to cover the
    // request's mask, and effective() treats unset bits as defaults.
    rec->mask = mask;
    rec->mode = static_cast<uint8_t>(mode);
    rec->depth = static_cast<uint8_t>(depth);
    rec->connection = conn;
    MLGCRec** list = list_of(rec);
    // New records go to the list head, so the newest shared GC is tried first by MLCreateGC.
    rec->next = *list;
    *list = rec;
    return rec;
}

MLGCRec* MLCreateGC(MLConnection* conn, Drawable drawable, unsigned long mask, XGCValues* values, int mode) {
    if (mode != MLGCShared && mode != MLGCPrivate) return nullptr;
    if (!conn || !conn->display) return nullptr;
    int depth = drawable_depth(conn, drawable);
    if (depth < 0) return nullptr;
    // values may be null; the zero struct is used only for comparison. Font 0 is resolved to the
    // real default font, because a cached GC made with font 0 reports the copied font, not 0.
    XGCValues given = values ? *values : XGCValues{};
    if ((mask & GCFont) && given.font == 0) given.font = default_font_value(conn);
    if (mode == MLGCShared) {
        for (MLGCRec* gc = conn->shared_gcs; gc; gc = gc->next)
            if (gc->depth == depth && (gc->mask & mask) == mask && matches(conn, gc, mask, given)) return MLRefGC(gc);
    }
    // Passes the caller's values, with font 0 intact, so _MLNewGC does its own default-font copy.
    return _MLNewGC(conn, drawable, mask, values, mode, depth);
}

MLGCRec* MLChangeGC(MLGCRec* gc, unsigned long mask, XGCValues* values, int flags) {
    if (!gc) return gc;
    // A shared GC may be held by other callers, so it is left unchanged unless MLGCChangeShared is
    // passed. The mask only grows, never shrinks.
    if (gc->mode == MLGCShared && !(flags & MLGCChangeShared)) return gc;
    gc->mask |= mask;
    apply_values(gc->connection, gc->gc, mask, values);
    return gc;
}

void MLCopyGC(MLGCRec* source, unsigned long mask, MLGCRec* destination, int flags) {
    if (!source || !destination) return;
    // Same guard as MLChangeGC. The display is taken from the destination's connection.
    if (destination->mode == MLGCShared && !(flags & MLGCChangeShared)) return;
    destination->mask |= mask;
    XCopyGC(destination->connection->display, source->gc, mask, destination->gc);
}

MLGCRec* MLRefGC(MLGCRec* gc) {
    // Null passes through unchanged, so results of MLCreateGC can be chained without a check.
    if (gc) gc->refcount++;
    return gc;
}

void MLFreeGC(MLGCRec* gc) {
    if (!gc) return;
    // A count below 1 is reported and the record is left alone rather than freed twice.
    if (gc->refcount < 1) {
        fprintf(stderr, "ml:  bogus gc refcnt %d on object 0x%lx\n", gc->refcount, reinterpret_cast<unsigned long>(gc));
        return;
    }
    if (gc->refcount > 1) {
        gc->refcount--;
        return;
    }
    // Only the last reference unlinks the record from its list and releases it.
    for (MLGCRec** link = list_of(gc); *link; link = &(*link)->next) {
        if (*link == gc) {
            *link = gc->next;
            break;
        }
    }
    // A null display skips XFreeGC, but the record's memory is still freed.
    if (gc->connection->display) XFreeGC(gc->connection->display, gc->gc);
    MemFree(gc);
}

void MLReplaceGC(MLGCRec** field, MLGCRec* wanted) {
    MLGCRec* old = *field;
    *field = MLRefGC(wanted);
    MLFreeGC(old);
}
