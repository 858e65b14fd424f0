// Built-in bitmaps and cursors on a real server: sizes, the per-connection
// cache, lookup by name, drawing through the mask, and the default cursors
// (made once, freed when destroyed, a missing cursor font survived).
#include "tests/toolkit/drawing_fixture.h"

#include <X11/Xlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/drawing/builtin_bitmaps.h"
#include "toolkit/runtime/runtime.h"

namespace {

using namespace drawtest;

// Expected properties of one built-in bitmap; masked false means the bitmap is its own mask.
struct Row {
    const char* name;
    int width, height;
    bool masked;
    int hot_x, hot_y;
};

// Rows are in the library table's order, so a row's position is its bitmap index; the first test
// checks that the count matches MLBuiltinBitmapCount.
const Row kRows[] = {
    {"xlogo", 48, 48, false, 0, 0},       {"qorlogo", 48, 48, true, 0, 0},
    {"info", 48, 48, true, 0, 0},         {"question", 48, 48, true, 0, 0},
    {"warning", 48, 48, true, 0, 0},      {"error", 48, 48, true, 0, 0},
    {"smallnoentry", 16, 16, true, 7, 7}, {"lock", 48, 48, true, 0, 0},
    {"terminal", 48, 48, true, 0, 0},     {"iconbox", 48, 48, true, 0, 0},
    {"console", 48, 48, true, 0, 0},      {"stats", 48, 48, true, 0, 0},
    {"loginchooser", 48, 48, true, 0, 0}, {"terminalchooser", 48, 48, true, 0, 0},
};

// Rows are padded to whole bytes and bit 0 of a byte is the leftmost pixel: for width 48 each row
// takes 6 bytes, so pixel (9, 2) is bit 1 of byte 2 x 6 + 1 = 13.
bool bit(const unsigned char* bits, int width, int x, int y) {
    return bits[y * ((width + 7) / 8) + x / 8] & (1u << (x % 8));
}

class Bitmaps : public DrawingServer {
protected:
    // UseOEMMode is a global that one test turns on; resetting it here keeps it from reaching
    // later tests.
    void TearDown() override {
        UseOEMMode = 0;
        DrawingServer::TearDown();
    }
    // The size and depth the server gives a pixmap; 0x0 when it is not one.
    std::string geometry_of(Drawable drawable) {
        // The trap turns the error from a freed or unknown drawable into the "0x0" result instead
        // of a test failure.
        qortest::ErrorTrap trap(display());
        Window root;
        int x, y;
        unsigned w = 0, h = 0, border, depth = 0;
        if (!XGetGeometry(display(), drawable, &root, &x, &y, &w, &h, &border, &depth) || trap.sync()) return "0x0";
        return std::to_string(w) + "x" + std::to_string(h) + "/" + std::to_string(depth);
    }
    // Whether the server still knows the cursor: using it fails once freed.
    bool cursor_exists(Cursor cursor) {
        // The throwaway 1x1 window is made before the trap, so only the cursor definition is
        // judged by it; the window goes either way.
        Window window = XCreateSimpleWindow(display(), RootWindow(display(), 0), 0, 0, 1, 1, 0, 0, 0);
        qortest::ErrorTrap trap(display());
        XDefineCursor(display(), window, cursor);
        bool ok = trap.sync() == 0;
        XDestroyWindow(display(), window);
        return ok;
    }
};

TEST_F(Bitmaps, EveryBitmapHasItsSizeMaskAndHotSpot) {
    // Checked first so the loop below can index kRows by bitmap number.
    ASSERT_EQ(std::size(kRows), static_cast<size_t>(MLBuiltinBitmapCount));
    for (int i = 0; i < MLBuiltinBitmapCount; i++) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(ml_builtin_bitmaps[i].name, row.name);
        MLBitmapSlot* slot = MLGetBuiltinBitmap(conn.get(), i);
        ASSERT_NE(slot, nullptr);
        // Both the bitmap and its mask are expected as depth-1 pixmaps of the row's size.
        const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height) + "/1";
        EXPECT_EQ(slot->width, row.width);
        EXPECT_EQ(slot->height, row.height);
        EXPECT_EQ(geometry_of(slot->bitmap), size);
        EXPECT_EQ(geometry_of(slot->mask), size);
        // An unmasked bitmap uses itself as its mask, for the server pixmap and for the bit data
        // alike.
        EXPECT_EQ(slot->mask == slot->bitmap, !row.masked);
        EXPECT_EQ(slot->mask_bits == slot->bits, !row.masked);
        EXPECT_EQ(slot->hot_x, row.hot_x);
        EXPECT_EQ(slot->hot_y, row.hot_y);
        // Fetching a bitmap makes no cursor; only MLGetBuiltinBitmapCursor does.
        EXPECT_EQ(slot->cursor, 0u);
        // A picture, not a blank: some ink, and with a mask, ink only
        // where the mask is.
        int ink = 0;
        for (int y = 0; y < row.height; y++)
            for (int x = 0; x < row.width; x++) {
                const bool inked = bit(slot->bits, row.width, x, y);
                ink += inked;
                if (row.masked && inked) {
                    ASSERT_TRUE(bit(slot->mask_bits, row.width, x, y)) << x << "," << y;
                }
            }
        // At least one set bit and at least one clear bit.
        EXPECT_GT(ink, 0);
        EXPECT_LT(ink, row.width * row.height);
    }
}

TEST_F(Bitmaps, SlotsAreMadeOnceAndIndexesOutsideTheTableHaveNone) {
    // With 14 bitmaps, 14 is one past the last valid index; a null connection also yields no slot.
    for (int index : {-1, 14, 1000}) EXPECT_EQ(MLGetBuiltinBitmap(conn.get(), index), nullptr) << index;
    EXPECT_EQ(MLGetBuiltinBitmap(nullptr, 2), nullptr);
    MLBitmapSlot* first = MLGetBuiltinBitmap(conn.get(), MLBitmapWarning);
    ASSERT_NE(first, nullptr);
    const Pixmap bitmap = first->bitmap, mask = first->mask;
    MLBitmapSlot* again = MLGetBuiltinBitmap(conn.get(), MLBitmapWarning);
    // The same slot and the same pixmaps come back: slots are filled once per connection and
    // cached.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->bitmap, bitmap);
    EXPECT_EQ(again->mask, mask);
}

TEST_F(Bitmaps, OemModeServesTheInformationSymbolForTheLogo) {
    // In OEM mode the logo request returns the info slot, and the logo's own slot never gets a
    // pixmap.
    UseOEMMode = 1;
    EXPECT_EQ(MLGetBuiltinBitmap(conn.get(), MLBitmapQorLogo), MLGetBuiltinBitmap(conn.get(), MLBitmapInfo));
    EXPECT_EQ(conn->bitmaps[MLBitmapQorLogo].bitmap, 0u);
}

TEST_F(Bitmaps, CursorsAreMadeOnceWithTheHotSpot) {
    // Indexes outside the table give cursor 0, as they give no slot.
    EXPECT_EQ(MLGetBuiltinBitmapCursor(conn.get(), 14), 0u);
    EXPECT_EQ(MLGetBuiltinBitmapCursor(conn.get(), -1), 0u);
    // One unmasked bitmap and one with a hot spot of (7, 7); each cursor is stored in its slot and
    // returned again on the next call.
    for (int index : {MLBitmapXLogo, MLBitmapSmallNoEntry}) {
        SCOPED_TRACE(index);
        Cursor cursor = MLGetBuiltinBitmapCursor(conn.get(), index);
        ASSERT_NE(cursor, 0u);
        EXPECT_TRUE(cursor_exists(cursor));
        EXPECT_EQ(MLGetBuiltinBitmapCursor(conn.get(), index), cursor);
        EXPECT_EQ(conn->bitmaps[index].cursor, cursor);
    }
}

TEST_F(Bitmaps, NamedDataIsACopyFoundWithoutRegardToCase) {
    struct Case {
        const char* name;
        // Lookup ignores case; each name is paired with its index in the library table.
        int row;
    } cases[] = {{"WARNING", 4}, {"warning", 4}, {"SmallNoEntry", 6}, {"xlogo", 0}, {"TerminalChooser", 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char* data = nullptr;
        int width = -1, height = -1, hot_x = -1, hot_y = -1;
        ASSERT_EQ(MLGetNamedBitmapData(c.name, &data, &width, &height, &hot_x, &hot_y), 0);
        const MLBuiltinBitmap& row = ml_builtin_bitmaps[c.row];
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
        EXPECT_EQ(hot_x, row.hot_x);
        EXPECT_EQ(hot_y, row.hot_y);
        ASSERT_NE(data, nullptr);
        // The data is a separate copy, compared over (width + 7) / 8 x height bytes: 2 x 16 = 32
        // for the 16 x 16 bitmap; the caller frees it with MemFree.
        EXPECT_NE(data, row.bits);
        EXPECT_EQ(memcmp(data, row.bits, static_cast<size_t>((row.width + 7) / 8 * row.height)), 0);
        MemFree(data);
    }
}

TEST_F(Bitmaps, NamedDataRefusals) {
    unsigned char* data = nullptr;
    int width = 0, height = 0;
    // Result 1 when no bitmap has the name (null and a bare prefix included), 2 when the data
    // pointer or both size pointers are missing; one size pointer is enough for success.
    struct Case {
        const char* label;
        const char* name;
        unsigned char** data;
        int* width;
        int* height;
        int result;
    } cases[] = {
        {"unknown name", "nosuch", &data, &width, &height, 1},
        {"null name", nullptr, &data, &width, &height, 1},
        {"a prefix is not the name", "warn", &data, &width, &height, 1},
        {"no data pointer", "info", nullptr, &width, &height, 2},
        {"neither size pointer", "info", &data, nullptr, nullptr, 2},
        {"width alone will do", "info", &data, &width, nullptr, 0},
        {"height alone will do", "info", &data, nullptr, &height, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        data = nullptr;
        EXPECT_EQ(MLGetNamedBitmapData(c.name, c.data, c.width, c.height, nullptr, nullptr), c.result);
        // Data is handed back only when the call succeeds.
        EXPECT_EQ(data != nullptr, c.result == 0);
        MemFree(data);
    }
}

TEST_F(Bitmaps, ImagesAreDrawnThroughTheirMask) {
    for (int index : {MLBitmapWarning, MLBitmapXLogo}) {
        SCOPED_TRACE(index);
        MLBitmapSlot* slot = MLGetBuiltinBitmap(conn.get(), index);
        ASSERT_NE(slot, nullptr);
        // The image goes at (5, 3) on a green canvas 10 wider and 6 taller than it, so a margin of
        // untouched pixels surrounds it on every side.
        const int x = 5, y = 3;
        Drawable d = canvas(slot->width + 10, slot->height + 6, kGreen);
        EXPECT_EQ(MLDrawImageFromBitmaps(conn.get(), d, slot, x, y, 0), conn.get());
        Pixels got = pixels(d, 0, 0, slot->width + 10, slot->height + 6);
        // Only the low 24 bits are compared; ink is the connection's black pixel, paper its solid
        // background pixel.
        const unsigned long paper = conn->solid_background_pixel & 0xffffff, ink = conn->black_pixel & 0xffffff;
        // If paper were green, pixels the mask paints would look the same as pixels left
        // untouched.
        ASSERT_NE(paper, kGreen);
        for (int py = 0; py < got.height; py++)
            for (int px = 0; px < got.width; px++) {
                const int bx = px - x, by = py - y;
                unsigned long want = kGreen;
                // Inside the image a set bit gives ink; a clear bit gives paper only where a
                // separate mask has its bit set; everything else stays green, so an unmasked
                // bitmap draws its ink alone.
                if (bx >= 0 && by >= 0 && bx < slot->width && by < slot->height) {
                    if (bit(slot->bits, slot->width, bx, by))
                        want = ink;
                    else if (slot->mask != slot->bitmap && bit(slot->mask_bits, slot->width, bx, by))
                        want = paper;
                }
                ASSERT_EQ(got.at(px, py), want) << "pixel " << bx << "," << by;
            }
        // Frees the fixture's pixmap and clears the field before the next bitmap's canvas.
        XFreePixmap(display(), pixmap);
        pixmap = 0;
    }
    // A zeroed slot and a null slot both draw nothing and still return the connection.
    MLBitmapSlot empty{};
    EXPECT_EQ(MLDrawImageFromBitmaps(conn.get(), conn->private_window, &empty, 0, 0, 1), conn.get());
    EXPECT_EQ(MLDrawImageFromBitmaps(conn.get(), conn->private_window, nullptr, 0, 0, 1), conn.get());
}

TEST_F(Bitmaps, PixmapsAndCursorsGoWithTheConnection) {
    MLBitmapSlot* slot = MLGetBuiltinBitmap(conn.get(), MLBitmapLock);
    ASSERT_NE(slot, nullptr);
    const Pixmap bitmap = slot->bitmap, mask = slot->mask;
    const Cursor cursor = MLGetBuiltinBitmapCursor(conn.get(), MLBitmapLock);
    ASSERT_NE(cursor, 0u);
    // A display handed in stays open: what the connection made on it must
    // be freed by the connection.
    qortest::DisplayPtr own = server->open();
    // A second connection on a display this test opened: destroying the connection leaves that
    // display open, so any pixmap or cursor still on the server is one the connection failed to
    // free.
    MLConnection* borrowed = MLCreateConnection(nullptr, own.get(), "qortest", "QORtest", nullptr);
    ASSERT_NE(borrowed, nullptr);
    MLBitmapSlot* theirs = MLGetBuiltinBitmap(borrowed, MLBitmapLock);
    ASSERT_NE(theirs, nullptr);
    const Pixmap their_bitmap = theirs->bitmap;
    const Cursor their_cursor = MLGetBuiltinBitmapCursor(borrowed, MLBitmapLock);
    MLDestroyConnection(borrowed);
    // Makes sure the frees have reached the server before the checks run on the other display.
    XSync(own.get(), False);
    EXPECT_EQ(geometry_of(their_bitmap), "0x0");
    EXPECT_FALSE(cursor_exists(their_cursor));
    // The other connection's own are untouched.
    EXPECT_EQ(geometry_of(bitmap), "48x48/1");
    EXPECT_EQ(geometry_of(mask), "48x48/1");
    EXPECT_TRUE(cursor_exists(cursor));
}

// ---- default cursors ----------------------------------------------------------

TEST_F(Bitmaps, DefaultCursorIsTheFirstSelectedOne) {
    // Each case maps the selected cursor bits to the slot expected in conn->cursors: when several
    // are selected, the one earliest in slot order wins, as 0x1f giving slot 0 shows.
    struct Case {
        unsigned bits;
        int slot;
    } cases[] = {{MLCursorRightPtr, 0},
                 {MLCursorLeftPtr, 1},
                 {MLCursorX, 2},
                 {MLCursorXterm, 3},
                 {MLCursorWatch, 4},
                 {MLCursorLeftPtr | MLCursorWatch, 1},
                 {0x1f, 0},
                 {MLCursorXterm | MLCursorX, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        unsigned long mask = CWBackPixel;
        XSetWindowAttributes attributes{};
        // Success adds CWCursor to the mask and keeps the bits already there.
        EXPECT_EQ(MLGetDefaultCursor(conn.get(), c.bits, &mask, &attributes), 1);
        EXPECT_EQ(mask, static_cast<unsigned long>(CWBackPixel | CWCursor));
        EXPECT_EQ(attributes.cursor, conn->cursors[c.slot]);
        EXPECT_NE(attributes.cursor, 0u);
    }
    // Asking for a default cursor makes all five, and each is live on the server.
    EXPECT_TRUE(conn->cursors_created);
    for (Cursor cursor : conn->cursors) EXPECT_TRUE(cursor_exists(cursor));
}

TEST_F(Bitmaps, ACursorAlreadyInTheMaskIsKept) {
    // A cursor already named in the mask is left as it is and no default cursors are made; with no
    // cursor selected the call returns 0 and leaves the mask alone.
    unsigned long mask = CWCursor;
    XSetWindowAttributes attributes{};
    attributes.cursor = 12345;
    EXPECT_EQ(MLGetDefaultCursor(conn.get(), MLCursorLeftPtr, &mask, &attributes), 1);
    EXPECT_EQ(attributes.cursor, 12345u);
    EXPECT_FALSE(conn->cursors_created);  // nothing made for it
    mask = 0;
    EXPECT_EQ(MLGetDefaultCursor(conn.get(), 0, &mask, &attributes), 0);  // none selected
    EXPECT_EQ(mask, 0u);
}

TEST_F(Bitmaps, DestroyedDefaultCursorsAreFreedAndNotMadeAgain) {
    // A second call changes none of the five ids.
    MLCreateDefaultCursors(conn.get());
    Cursor made[5];
    std::copy(std::begin(conn->cursors), std::end(conn->cursors), made);
    MLCreateDefaultCursors(conn.get());  // made once
    EXPECT_TRUE(std::equal(std::begin(made), std::end(made), std::begin(conn->cursors)));

    // Destroying frees each cursor on the server and zeroes its slot; a later request finds no
    // cursor and does not make them again.
    MLDestroyDefaultCursors(conn.get());
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(conn->cursors[i], 0u);
        EXPECT_FALSE(cursor_exists(made[i])) << "cursor " << i << " still on the server";
    }
    unsigned long mask = 0;
    XSetWindowAttributes attributes{};
    EXPECT_EQ(MLGetDefaultCursor(conn.get(), 0x1f, &mask, &attributes), 0);
    EXPECT_EQ(conn->cursors[1], 0u);
}

// A server whose font path holds no cursor font: every font cursor fails.
// The failure is absorbed, nothing is left half made, and later windows
// simply get no cursor.
TEST_F(Bitmaps, AMissingCursorFontLeavesNoCursors) {
    // The server's font path is saved so it can be restored right after the cursors are made.
    int count = 0;
    char** saved = XGetFontPath(display(), &count);
    ASSERT_NE(saved, nullptr);
    // A font directory with no fonts at all.
    char dir_template[] = "/tmp/qor-fonts-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    std::ofstream(dir + "/fonts.dir") << "0\n";
    char* path[] = {const_cast<char*>(dir.c_str())};
    {
        qortest::ErrorTrap trap(display());
        XSetFontPath(display(), path, 1);
        ASSERT_EQ(trap.sync(), 0);
    }
    // Made while the font path holds no cursor font; the old path goes back at once and the
    // directory is removed.
    MLCreateDefaultCursors(conn.get());
    XSetFontPath(display(), saved, count);
    XFreeFontPath(saved);
    XSync(display(), False);
    std::filesystem::remove_all(dir);

    // The cursors count as created, so they are not tried again, yet every slot is 0 and a default
    // cursor request returns 0.
    EXPECT_TRUE(conn->cursors_created);
    for (Cursor cursor : conn->cursors) EXPECT_EQ(cursor, 0u);
    unsigned long mask = 0;
    XSetWindowAttributes attributes{};
    EXPECT_EQ(MLGetDefaultCursor(conn.get(), MLCursorLeftPtr, &mask, &attributes), 0);
    // The connection is still usable after the trapped errors.
    EXPECT_NE(MLGetBuiltinBitmap(conn.get(), MLBitmapInfo), nullptr);
}

}  // namespace
