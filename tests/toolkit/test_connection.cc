// The display connection on private servers of depth 24 and 8: creation,
// the toolkit colormap, the window table size, destruction, and the change
// operation that builds the shared look.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>

#include <cerrno>
#include <vector>

#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object.h"

namespace {

// Tests for the toolkit connection API, run against private X servers of depth 24 and 8, that
// check each result through plain Xlib queries on the same display. The fixtures supply connect()
// and server->open(). Each test builds a connection, may apply MLChangeConnection argument lists,
// then reads back GC values, window geometry, root properties or descriptor flags.
// toolkit_colormap_property reads the root-window property that ml_setup_toolkit_colormap fills,
// without creating its atom, so tests can also prove the property is absent. In the change tests
// the order of calls matters, since later checks compare against state the earlier changes left.
constexpr const char* kColormapProperty = "_QOR_TOOLKIT_COLORMAP";

// The colormap the root property names, or 0 (the atom is not created).
Colormap toolkit_colormap_property(Display* display) {
    // Passing True for only_if_exists returns None instead of interning the atom, so querying
    // never makes the atom appear; the None check on the depth-24 screen relies on that.
    Atom property = XInternAtom(display, kColormapProperty, True);
    if (property == None) return 0;
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    Colormap colormap = 0;
    // Asks for one item at offset 0 without deleting; format-32 data comes back from Xlib as an
    // array of long, hence the cast. A wrong type, a missing property or any count other than 1
    // leaves colormap at 0.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        type == XA_COLORMAP && items == 1)
        colormap = static_cast<Colormap>(reinterpret_cast<long*>(data)[0]);
    // Xlib may return a buffer even when the type or count does not match, so it is freed whenever
    // it is non-null, not only on the success path.
    if (data) XFree(data);
    return colormap;
}

using DeepScreen = ToolkitServer<24>;
using EightBitScreen = ToolkitServer<8>;

TEST_F(DeepScreen, CreationFillsTheRecord) {
    ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    Display* display = conn->display;
    // No 8-bit PseudoColor visual here: the screen's own visual and colormap.
    EXPECT_EQ(conn->depth, 24);
    EXPECT_EQ(conn->visual, DefaultVisual(display, conn->screen));
    EXPECT_EQ(conn->visual_class, TrueColor);
    EXPECT_EQ(conn->colormap, DefaultColormap(display, conn->screen));
    // On a 24-bit screen creation must neither set the property nor intern its atom, so both the
    // value and the atom are checked.
    EXPECT_EQ(toolkit_colormap_property(display), 0u);
    EXPECT_EQ(XInternAtom(display, kColormapProperty, True), None);
    EXPECT_TRUE(conn->window_mask & CWColormap);
    EXPECT_EQ(conn->window_attributes.colormap, conn->colormap);

    Window root;
    int x, y;
    unsigned width, height, border, depth;
    // The private window is a 1x1 window at the connection's depth, read back here through the
    // server rather than the record.
    ASSERT_TRUE(XGetGeometry(display, conn->private_window, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(height, 1u);
    EXPECT_EQ(depth, 24u);

    EXPECT_EQ(conn->black_pixel, BlackPixel(display, conn->screen));
    EXPECT_EQ(conn->white_pixel, WhitePixel(display, conn->screen));
    ASSERT_NE(conn->default_font, nullptr);
    EXPECT_STREQ(conn->default_font->name, "");
    EXPECT_EQ(conn->default_font->font->fid, 0u);
    ASSERT_NE(conn->default_gc, nullptr);
    EXPECT_EQ(conn->default_gc->mode, MLGCPrivate);
    XGCValues values;
    // Only the two fields named in the mask are fetched; the rest of values stays unset and is not
    // checked.
    ASSERT_TRUE(XGetGCValues(display, conn->default_gc->gc, GCFillStyle | GCGraphicsExposures, &values));
    EXPECT_EQ(values.fill_style, FillStippled);
    EXPECT_FALSE(values.graphics_exposures);

    EXPECT_EQ(conn->targets, XInternAtom(display, "TARGETS", True));
    EXPECT_EQ(conn->wm_delete_window, XInternAtom(display, "WM_DELETE_WINDOW", True));
    EXPECT_GT(conn->fd_limit, 0);
    EXPECT_LE(conn->fd_limit, FD_SETSIZE);
    EXPECT_EQ(conn->dispatch_hook, _MLDispatchEvent);

    // Defaults.
    EXPECT_EQ(conn->resolution, 100);  // 480 pixels on the server's 122 mm
    EXPECT_EQ(conn->common.shadowWidth, 2);
    EXPECT_EQ(conn->common.highlightWidth, 2);
    EXPECT_EQ(conn->common.menuDelay, 100);
    EXPECT_EQ(conn->common.doubleClickTime, 500);
    EXPECT_EQ(conn->common.scrollbarWidth, 15);
    EXPECT_EQ(conn->common.menuBackingStore, 1);
    EXPECT_EQ(conn->background_pixel, conn->white_pixel);
    EXPECT_EQ(conn->foreground_pixel, conn->black_pixel);
    EXPECT_EQ(conn->normal_colors.base, MLNoPixel);
    EXPECT_EQ(conn->active_colors.top_shadow, conn->white_pixel);
    EXPECT_EQ(conn->selection_atom_count, 1);
    EXPECT_EQ(conn->selection_atoms[0], XA_PRIMARY);
    EXPECT_EQ(conn->char_classes['a'], 48);
}

TEST_F(DeepScreen, WindowTableSizeFollowsTheClassExactly) {
    struct Case {
        const char* class_name;
        uint32_t buckets;
    } cases[] = {{"QORwm", 256}, {"JELwm", 256}, {"QORWM", 128}, {"qorwm", 128}, {"QORwm2", 128}, {nullptr, 128}};
    qortest::DisplayPtr display = server->open();
    for (const Case& c : cases) {
        // The display is passed in, so every connection in the loop shares one display; each
        // record is freed by ConnectionPtr at the end of its iteration.
        ConnectionPtr conn(MLCreateConnection(nullptr, display.get(), "tktest", c.class_name, nullptr));
        ASSERT_NE(conn, nullptr);
        ASSERT_NE(conn->window_table, nullptr);
        EXPECT_EQ(conn->window_table->bucket_count, c.buckets) << (c.class_name ? c.class_name : "(null)");
    }
}

TEST_F(DeepScreen, DestroyClosesOnlyADisplayItOpened) {
    qortest::DisplayPtr display = server->open();
    MLConnection* borrowed = MLCreateConnection(nullptr, display.get(), "tktest", "QORtest", nullptr);
    ASSERT_NE(borrowed, nullptr);
    Window private_window = borrowed->private_window;
    // The display was borrowed, so destroying must remove the private window but leave the display
    // open for the caller.
    MLDestroyConnection(borrowed);
    // The caller's display still works, without the toolkit's window.
    ErrorTrap trap(display.get());
    XWindowAttributes attributes;
    // The window is gone, so this request must raise exactly one X error, caught by the trap
    // instead of the default handler.
    XGetWindowAttributes(display.get(), private_window, &attributes);
    EXPECT_EQ(trap.caught(), 1);

    MLConnection* owned = MLCreateConnection(server->display_name().c_str(), nullptr, "tktest", "QORtest", nullptr);
    ASSERT_NE(owned, nullptr);
    int fd = ConnectionNumber(owned->display);
    // A display opened by the toolkit has its socket marked close-on-exec.
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    MLDestroyConnection(owned);
    // errno is cleared so the EBADF check reflects this fcntl call and not a value left from
    // earlier.
    errno = 0;
    // After destroy the toolkit's own display is closed, so its descriptor is no longer valid.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(DeepScreen, NoServerGivesNoConnection) {
    // No server listens on display 4095, so creation fails as a whole and returns null.
    EXPECT_EQ(MLCreateConnection(":4095", nullptr, "tktest", "QORtest", nullptr), nullptr);
}

TEST_F(DeepScreen, SelectionAtomsCode) {
    ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    Atom three[] = {XA_PRIMARY, XA_SECONDARY, XA_CUT_BUFFER0, 0};
    Atom first_zero[] = {0, XA_PRIMARY, 0};
    Atom six[] = {1, 2, 3, 4, 5, 6, 0};
    struct Case {
        const Atom* list;
        int count;
        // Lists are zero-terminated; a null list or a leading zero gives count 0 with all slots
        // cleared, and the six-atom list is cut to its first five.
        Atom stored[MLMaxSelectionAtoms];
    } cases[] = {
        {three, 3, {XA_PRIMARY, XA_SECONDARY, XA_CUT_BUFFER0, 0, 0}},
        {nullptr, 0, {}},
        {first_zero, 0, {}},
        {six, 5, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // Filling the count and slots with junk first proves each call rewrites every slot,
        // trailing ones included, not just the atoms it copies.
        conn->selection_atom_count = 9;
        std::fill(std::begin(conn->selection_atoms), std::end(conn->selection_atoms), 77);
        MLArg args[] = {{MLArgSelectionAtoms, reinterpret_cast<intptr_t>(c.list)}};
        // MLChangeConnection returns the connection it was given.
        EXPECT_EQ(MLChangeConnection(conn.get(), args, 1), conn.get());
        EXPECT_EQ(conn->selection_atom_count, c.count);
        for (int i = 0; i < MLMaxSelectionAtoms; ++i) EXPECT_EQ(conn->selection_atoms[i], c.stored[i]) << i;
    }
}

XGCValues values_of(MLConnection* conn, MLGCRec* gc) {
    // Zero-initialised so that a failed query yields zeros; the Status from XGetGCValues is not
    // checked.
    XGCValues v{};
    XGetGCValues(conn->display, gc->gc, GCForeground | GCBackground | GCFillStyle | GCFont, &v);
    return v;
}

// The connection's shared GCs, in a fixed order.
std::vector<MLGCRec*> shared_gcs(MLConnection* conn) {
    // The order is fixed so the records from two calls can be compared index by index.
    return {conn->text_gc,
            conn->insensitive_text_gc,
            conn->fixed_text_gc,
            conn->fixed_inverse_gc,
            conn->highlight_text_gc,
            conn->menu_text_gc,
            conn->insensitive_menu_text_gc,
            conn->bottom_shadow_gc,
            conn->select_gc,
            conn->top_shadow_gc,
            conn->armed_fill_gc,
            conn->background_fill_gc};
}

TEST_F(DeepScreen, ChangeBuildsTheSharedGCsAndChangesThemInPlace) {
    ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    Display* display = conn->display;
    int user_data = 0;
    // The last entry uses the unknown tag 999; the test expects it to raise no X error and not to
    // stop the entries before it from taking effect.
    MLArg first[] = {{MLArgForeground, 0x123456},
                     {MLArgBackground, 0x00ff00},
                     {MLArgHighlightPixel, 0x0000ff},
                     {MLArgSolidBackground, 0xabcdef},
                     {MLArgShadowWidth, 3},
                     {MLArgUserData, reinterpret_cast<intptr_t>(&user_data)},
                     {MLArgDoubleClickTime, 250},
                     {MLArgMenuBackingStore, 0},
                     {999, 5}};
    // The trap stays active for the rest of the test, so the final check covers all three changes.
    ErrorTrap trap(display);
    MLChangeConnection(conn.get(), first, static_cast<int>(std::size(first)));
    EXPECT_EQ(trap.caught(), 0);
    std::vector<MLGCRec*> gcs = shared_gcs(conn.get());
    for (MLGCRec* gc : gcs) {
        ASSERT_NE(gc, nullptr);
        // The first change creates every shared GC, and each is marked shared rather than private.
        EXPECT_EQ(gc->mode, MLGCShared);
    }
    EXPECT_EQ(conn->foreground_pixel, 0x123456u);
    EXPECT_EQ(conn->background_pixel, 0x00ff00u);
    EXPECT_TRUE(conn->window_mask & CWBackPixel);
    EXPECT_EQ(conn->window_attributes.background_pixel, 0x00ff00u);
    EXPECT_EQ(conn->common.shadowWidth, 3);
    EXPECT_EQ(conn->default_user_data, reinterpret_cast<intptr_t>(&user_data));
    EXPECT_EQ(conn->common.doubleClickTime, 250);
    EXPECT_EQ(conn->common.menuBackingStore, 0);

    XGCValues text = values_of(conn.get(), conn->text_gc);
    EXPECT_EQ(text.foreground, 0x123456u);
    EXPECT_EQ(text.background, 0x00ff00u);
    XGCValues inverse = values_of(conn.get(), conn->fixed_inverse_gc);
    // The inverse GC swaps roles: its foreground comes from the solid background, 0xabcdef, and
    // its background from the foreground, 0x123456.
    EXPECT_EQ(inverse.foreground, 0xabcdefu);
    EXPECT_EQ(inverse.background, 0x123456u);
    EXPECT_EQ(values_of(conn.get(), conn->highlight_text_gc).foreground, 0x0000ffu);
    EXPECT_EQ(values_of(conn.get(), conn->bottom_shadow_gc).foreground, conn->black_pixel);
    EXPECT_EQ(values_of(conn.get(), conn->top_shadow_gc).foreground, conn->white_pixel);
    // With no insensitive pixel given, insensitive text is drawn with a tiled fill.
    EXPECT_EQ(values_of(conn.get(), conn->insensitive_text_gc).fill_style, FillTiled);
    // No background pattern yet: the background fill is solid.
    XGCValues fill = values_of(conn.get(), conn->background_fill_gc);
    EXPECT_EQ(fill.fill_style, FillSolid);
    EXPECT_EQ(fill.foreground, 0x00ff00u);

    // A second change: same records, new values; the foreground falls back
    // to black when not given again, and a tile given once does not stick.
    Pixmap tile = XCreatePixmap(display, conn->private_window, 2, 2, 24);
    // No foreground is passed here, so the GCs fall back to black while the stored
    // foreground_pixel stays as set by the first call.
    MLArg tiled[] = {{MLArgForegroundTile, static_cast<intptr_t>(tile)},
                     {MLArgInsensitivePixel, 0x777777},
                     {MLArgBackgroundFillPixel, 0x111111},
                     {MLArgBottomShadowPixel, 0x222222}};
    MLChangeConnection(conn.get(), tiled, static_cast<int>(std::size(tiled)));
    std::vector<MLGCRec*> again = shared_gcs(conn.get());
    // The second change must update the existing records in place; pointer identity is checked,
    // not just the values.
    for (size_t i = 0; i < gcs.size(); ++i) EXPECT_EQ(gcs[i], again[i]) << i;
    EXPECT_EQ(values_of(conn.get(), conn->text_gc).fill_style, FillTiled);
    EXPECT_EQ(values_of(conn.get(), conn->fixed_inverse_gc).background, conn->black_pixel);
    XGCValues insensitive = values_of(conn.get(), conn->insensitive_text_gc);
    // Once an insensitive pixel is given, the insensitive text GC switches from the tiled fill to
    // a solid fill in that pixel.
    EXPECT_EQ(insensitive.fill_style, FillSolid);
    EXPECT_EQ(insensitive.foreground, 0x777777u);
    EXPECT_EQ(values_of(conn.get(), conn->background_fill_gc).foreground, 0x111111u);
    EXPECT_EQ(values_of(conn.get(), conn->bottom_shadow_gc).foreground, 0x222222u);
    EXPECT_EQ(conn->foreground_pixel, 0x123456u);  // stored by the first call, untouched

    MLArg plain[] = {{MLArgSelectPixel, 0x333333}};
    // Without MLArgForegroundTile this time, the text GC goes back to a solid fill in black, so
    // the tile from the previous call is not kept.
    MLChangeConnection(conn.get(), plain, 1);
    XGCValues text_again = values_of(conn.get(), conn->text_gc);
    EXPECT_EQ(text_again.fill_style, FillSolid);
    EXPECT_EQ(text_again.foreground, conn->black_pixel);
    EXPECT_EQ(values_of(conn.get(), conn->select_gc).foreground, 0x333333u);
    EXPECT_EQ(trap.caught(), 0);
    // The pixmap belongs to the test; it is freed only after the last change has been checked.
    XFreePixmap(display, tile);
}

TEST_F(DeepScreen, ChangeTakesFontReferences) {
    ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    MLFontRec* font = MLCreateFont(conn.get(), "fixed", nullptr);
    ASSERT_NE(font, nullptr);
    MLArg args[] = {{MLArgFont, reinterpret_cast<intptr_t>(font)}, {MLArgTextFont, reinterpret_cast<intptr_t>(font)}};
    MLChangeConnection(conn.get(), args, 2);
    // One reference from MLCreateFont, plus one each for MLArgFont and MLArgTextFont, makes 3.
    EXPECT_EQ(font->refcount, 3);
    MLChangeConnection(conn.get(), args, 2);  // the same record again: no new reference
    EXPECT_EQ(font->refcount, 3);
    EXPECT_EQ(values_of(conn.get(), conn->text_gc).font, font->font->fid);
    MLArg clear[] = {{MLArgFont, 0}};
    MLChangeConnection(conn.get(), clear, 1);
    // Clearing MLArgFont drops only its own reference; the text-font slot still holds the record,
    // so the count falls to 2.
    EXPECT_EQ(font->refcount, 2);
    EXPECT_EQ(conn->common.font, nullptr);
    // Releases the reference from MLCreateFont; the text-font reference stays with the connection
    // until it is destroyed.
    MLFreeFont(font);
}

TEST_F(EightBitScreen, CreationUsesTheScreensVisualAndLeavesThePropertyAlone) {
    ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->depth, 8);
    EXPECT_EQ(conn->visual, DefaultVisual(conn->display, conn->screen));
    EXPECT_EQ(conn->colormap, DefaultColormap(conn->display, conn->screen));
    // Plain creation on an 8-bit screen does not call the toolkit colormap setup, so its atom is
    // never interned.
    EXPECT_EQ(XInternAtom(conn->display, kColormapProperty, True), None);
}

TEST_F(EightBitScreen, ToolkitColormapIsCreatedOnceAndShared) {
    qortest::DisplayPtr first_display = server->open();
    qortest::DisplayPtr second_display = server->open();
    // Zero-initialised records with only the display set are enough for ml_setup_toolkit_colormap,
    // which fills depth, visual class and colormap itself.
    MLConnection first{}, second{};
    first.display = first_display.get();
    second.display = second_display.get();
    ASSERT_EQ(ml_setup_toolkit_colormap(&first), 1);
    EXPECT_EQ(first.depth, 8);
    EXPECT_EQ(first.visual_class, PseudoColor);
    ASSERT_NE(first.colormap, 0u);
    EXPECT_EQ(toolkit_colormap_property(first.display), first.colormap);

    ASSERT_EQ(ml_setup_toolkit_colormap(&second), 1);
    // The second client on another display finds the root property and reuses that colormap rather
    // than making its own.
    EXPECT_EQ(second.colormap, first.colormap);

    // The colormap outlives every client that used or made it.
    Colormap shared = first.colormap;
    // Both clients are closed before the check, so the colormap must survive the close of the
    // client that created it.
    first_display.reset();
    second_display.reset();
    qortest::DisplayPtr later = server->open();
    EXPECT_EQ(toolkit_colormap_property(later.get()), shared);
    XColor color{};
    // Parsing and allocating a color on it from a new client shows the colormap is still a live
    // server resource, not just a stale ID left in the property.
    EXPECT_TRUE(XParseColor(later.get(), shared, "red", &color));
    EXPECT_TRUE(XAllocColor(later.get(), shared, &color));
}

}  // namespace
