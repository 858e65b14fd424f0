// Screen set-up steps run inside the test against a private server: the
// adoption of windows present at start-up, with frame creation recorded
// (and refused for one client) through its test seam, the looks' background
// exchange and glyph pixels, and the cursors with and without the cursor
// font.
#include "tests/wm/wm_in_process.h"

#include <X11/Xutil.h>
#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "wm/screen/looks.h"

namespace {

using namespace wm_in_process;

std::vector<Window> framed;
Window failing_client = None;
WmFrame* const kMadeFrame = reinterpret_cast<WmFrame*>(0x1000);

WmFrame* record_frame(Window client, XWMHints* hints, XWindowAttributes* attributes, int internal) {
    EXPECT_NE(attributes, nullptr);
    EXPECT_EQ(internal, 0);
    framed.push_back(client);
    if (client == failing_client) return nullptr;
    if (hints) XFree(hints);  // a made frame owns the hints
    return kMadeFrame;
}

class ScreenInProcess : public WmInProcess {
protected:
    Window top_level(bool map = true, bool override_redirect = false) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = override_redirect;
        Window window = XCreateWindow(display, screen->root, 20, 20, 50, 40, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &attributes);
        if (map) XMapWindow(display, window);
        return window;
    }
    void name_icon_window(Window client, Window icon) {
        XWMHints hints{};
        hints.flags = IconWindowHint;
        hints.icon_window = icon;
        XSetWMHints(display, client, &hints);
    }
    // The looks need the common look and the window manager's settings.
    void read_resources() {
        setenv("HOME", "/nonexistent", 1);
        unsetenv("XENVIRONMENT");
        ASSERT_EQ(wm_init_resources(), 1);
        ASSERT_TRUE(MLCommonWMSetup(wm_conn, nullptr, 0));
    }
    int map_state(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        return attributes.map_state;
    }
};

TEST_F(ScreenInProcess, AdoptionFramesClientsBottomFirstAndUnmapsTheirIconWindows) {
    Window plain = top_level();
    Window icon = top_level();
    Window client = top_level();
    name_icon_window(client, icon);
    Window menu = top_level(true, true);
    Window hidden = top_level(false);
    Window refused = top_level();
    XSync(display, False);
    framed.clear();
    failing_client = refused;
    wm_frame_create_test_seam(record_frame);

    testing::internal::CaptureStderr();
    EXPECT_EQ(wm_adopt_windows(screen), 1);
    XSync(display, False);
    std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_EQ(framed, (std::vector<Window>{plain, client, refused}));
    EXPECT_EQ(map_state(icon), IsUnmapped);
    EXPECT_EQ(map_state(menu), IsViewable);
    EXPECT_EQ(map_state(hidden), IsUnmapped);
    EXPECT_EQ(map_state(refused), IsViewable);  // shown unframed
    EXPECT_NE(messages.find("out of memory for window frame"), std::string::npos) << messages;
}

// The root's children are counted in 16 bits in the server's reply: with
// more than 65,535 of them adoption still reads them all and frames the
// client made last.
TEST_F(ScreenInProcess, AdoptionReadsARootOfMoreThan65535Children) {
    for (int i = 0; i < 65536; ++i) top_level(false);
    Window client = top_level();
    XSync(display, False);
    framed.clear();
    failing_client = None;
    wm_frame_create_test_seam(record_frame);
    EXPECT_EQ(wm_adopt_windows(screen), 1);
    EXPECT_EQ(framed, (std::vector<Window>{client}));
}

TEST_F(ScreenInProcess, ClientsCannotHaveTheWindowManagersWindowsUnmapped) {
    XMapWindow(display, screen->wm_window);
    Window client = top_level();
    name_icon_window(client, screen->wm_window);
    XSync(display, False);
    framed.clear();
    failing_client = None;
    wm_frame_create_test_seam(record_frame);
    EXPECT_EQ(wm_adopt_windows(screen), 1);
    XSync(display, False);
    EXPECT_EQ(map_state(screen->wm_window), IsViewable);
    EXPECT_EQ(framed, std::vector<Window>{client});
}

struct LookCase {
    int monochrome;
    long highlight_dark;
    bool exchanged;
};

class LooksInProcess : public ScreenInProcess, public testing::WithParamInterface<LookCase> {};

TEST_P(LooksInProcess, BackgroundsExchangeOnlyOnMonochromeWithHighlightDark) {
    read_resources();
    screen->monochrome = static_cast<int16_t>(GetParam().monochrome);
    wm_resources.highlightDark = GetParam().highlight_dark;
    ASSERT_EQ(wm_init_look(screen), 1);
    Pixmap normal = wm_conn->normal_colors.background_pixmap;
    Pixmap active = wm_conn->active_colors.background_pixmap;
    ASSERT_NE(normal, active);
    EXPECT_EQ(screen->unfocused.background_pixmap, GetParam().exchanged ? active : normal);
    EXPECT_EQ(screen->focused.background_pixmap, GetParam().exchanged ? normal : active);
    EXPECT_EQ(screen->unfocused.text_pixel, wm_conn->black_pixel);
    EXPECT_EQ(screen->focused.text_pixel, wm_conn->white_pixel);
    EXPECT_EQ(screen->focused.top_shadow_pixel, wm_conn->active_colors.top_shadow);
    EXPECT_EQ(screen->unfocused.bottom_shadow_pixel, wm_conn->normal_colors.bottom_shadow);
}

INSTANTIATE_TEST_SUITE_P(Screens, LooksInProcess,
                         testing::Values(LookCase{1, 0, false}, LookCase{1, 1, true}, LookCase{0, 0, false},
                                         LookCase{0, 1, false}));

unsigned long pixel_at(Display* display, Pixmap pixmap, int size, int x, int y) {
    XImage* image =
        XGetImage(display, pixmap, 0, 0, static_cast<unsigned>(size), static_cast<unsigned>(size), AllPlanes, ZPixmap);
    EXPECT_NE(image, nullptr);
    if (!image) return ~0UL;
    unsigned long pixel = XGetPixel(image, x, y);
    XDestroyImage(image);
    return pixel;
}

// The glyphs read back: an outer raised bevel, the bar and squares in the
// look's shadows, and the pins' two patterns in their own colours.
TEST_F(ScreenInProcess, GlyphsAreDrawnInTheLooksColours) {
    read_resources();
    ASSERT_EQ(wm_init_look(screen), 1);
    // The default font, 10-point bold helvetica at 100 dpi (ascent 13,
    // descent 3), and the window manager's shadow width 1: glyphs of 18.
    ASSERT_EQ(wm_conn->common.shadowWidth, 1);
    const int size = 18;
    for (WmLook* look : {&screen->unfocused, &screen->focused}) {
        ASSERT_NE(look->top_shadow_pixel, look->bottom_shadow_pixel);
        unsigned long top = look->top_shadow_pixel, bottom = look->bottom_shadow_pixel;
        for (Pixmap glyph : {look->menu_glyph, look->minimize_glyph, look->restore_glyph, look->maximize_glyph,
                             look->pin_in_glyph, look->pin_out_glyph}) {
            ASSERT_NE(glyph, None);
            EXPECT_EQ(pixel_at(display, glyph, size, 0, 0), top);
            EXPECT_EQ(pixel_at(display, glyph, size, size - 1, size - 1), bottom);
        }
        // The maximize square is raised, the restore square sunk.
        // The square inset by the shadow and 2: from (3, 3).
        EXPECT_EQ(pixel_at(display, look->maximize_glyph, size, 3, 3), top);
        EXPECT_EQ(pixel_at(display, look->restore_glyph, size, 3, 3), bottom);
        // The bar inset by 4 on each side, 2 x shadow + 2 high, centred: 10x4 at (4, 7).
        EXPECT_EQ(pixel_at(display, look->menu_glyph, size, 4, 7), top);
        EXPECT_EQ(pixel_at(display, look->menu_glyph, size, 13, 10), bottom);
        // Pin in, second pattern row: fill bits 3-10, outline bits 3-5 and 9-10;
        // the 11-pixel pattern centred at (3, 3).
        const int at = 3;
        EXPECT_EQ(pixel_at(display, look->pin_in_glyph, size, at + 7, at + 1), top);
        EXPECT_EQ(pixel_at(display, look->pin_in_glyph, size, at + 4, at + 1), bottom);
    }
}

TEST_F(ScreenInProcess, CursorsAreMadeFromTheCursorFont) {
    wm_cursor_font_failed = 0;
    wm_init_cursors(screen);
    for (Cursor cursor : screen->cursors) EXPECT_NE(cursor, None);
    EXPECT_EQ(wm_cursor_font_failed, 0);
}

// A font path without the cursor font: the window manager runs with no
// cursors of its own.
TEST_F(ScreenInProcess, WithoutTheCursorFontEveryCursorIsNone) {
    int count = 0;
    char** saved = XGetFontPath(display, &count);
    ASSERT_NE(saved, nullptr);
    char dir_template[] = "/tmp/qor-nofont-XXXXXX";
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    std::string dir = dir_template;
    std::ofstream(dir + "/fonts.dir") << "0\n";
    char* path[] = {dir.data()};
    XSetFontPath(display, path, 1);
    XSync(display, False);
    wm_cursor_font_failed = 0;
    wm_init_cursors(screen);
    XSetFontPath(display, saved, count);
    XFreeFontPath(saved);
    XSync(display, False);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(wm_cursor_font_failed, 1);
    for (Cursor cursor : screen->cursors) EXPECT_EQ(cursor, None);
    for (Cursor cursor : wm_conn->cursors) EXPECT_EQ(cursor, None);
}

}  // namespace
