// The common look: number and font fixes, the window manager's defaults,
// the colour sets on colour and monochrome screens, and the settings the
// setup hands to the connection.
#include <gtest/gtest.h>  // before the X headers, whose macros clash with it

#include "resource_util.h"
#include "toolkit/drawing/best_heights.h"
#include "toolkit/drawing/drawing_util.h"
#include "toolkit/resources/toolkit_strings.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>
#include <ostream>

namespace {

// ---- colour derivation --------------------------------------------------------

struct Rgb {
    unsigned short r, g, b;
};

// One row of the table: a base colour, the lighter flag, and the bottom shadow, select and top
// shadow expected from them.
struct BlurCase {
    Rgb base;
    int lighter;
    Rgb bottom, select, top;
};

// Lets googletest name a failing row by its base colour and flag.
void PrintTo(const BlurCase& c, std::ostream* out) {
    *out << "rgb " << c.base.r << ' ' << c.base.g << ' ' << c.base.b << (c.lighter ? " lighter" : "");
}

class BlurTargets : public testing::TestWithParam<BlurCase> {};

TEST_P(BlurTargets, HueSaturationValueRules) {
    // In every pair of rows the lighter flag changes only the top shadow; the bottom shadow and
    // select are the same either way.
    const BlurCase& c = GetParam();
    XColor base{};
    base.red = c.base.r, base.green = c.base.g, base.blue = c.base.b;
    XColor bottom{}, select{}, top{};
    // The outputs are passed as select, then bottom and top, not in the order BlurCase lists them.
    ml_blur_targets(&base, &select, c.lighter, &bottom, &top);
    // Each output is checked component by component and must carry all of DoRed, DoGreen and
    // DoBlue.
    auto expect = [](const XColor& got, Rgb want, const char* what) {
        EXPECT_EQ(got.red, want.r) << what;
        EXPECT_EQ(got.green, want.g) << what;
        EXPECT_EQ(got.blue, want.b) << what;
        EXPECT_EQ(got.flags, DoRed | DoGreen | DoBlue) << what;
    };
    expect(bottom, c.bottom, "bottom shadow");
    expect(select, c.select, "select");
    expect(top, c.top, "top shadow");
}

// The lighter top shadow of a bright colour has a value above 1: its
// components are clamped to 65535 instead of wrapping.
INSTANTIATE_TEST_SUITE_P(
    Colours, BlurTargets,
    testing::Values(
        BlurCase{{65535, 65535, 65535}, 0, {32768, 32768, 32768}, {43690, 43690, 43690}, {62914, 62914, 62914}},
        BlurCase{{65535, 65535, 65535}, 1, {32768, 32768, 32768}, {43690, 43690, 43690}, {65535, 65535, 65535}},
        BlurCase{{0, 0, 0}, 0, {0, 0, 0}, {0, 0, 0}, {62914, 62914, 62914}},
        BlurCase{{0, 0, 0}, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        BlurCase{{65535, 0, 0}, 0, {32768, 16384, 16384}, {43690, 2080, 2080}, {62914, 42152, 42152}},
        BlurCase{{65535, 0, 0}, 1, {32768, 16384, 16384}, {43690, 2080, 2080}, {65535, 50244, 50244}},
        BlurCase{{0xcccc, 0xcccc, 0xcccc}, 0, {26214, 26214, 26214}, {34952, 34952, 34952}, {62914, 62914, 62914}},
        BlurCase{{0, 0xb8b8, 0xa8a8}, 0, {11822, 23644, 22616}, {1501, 31525, 28915}, {42152, 62914, 61108}},
        BlurCase{{0, 0xb8b8, 0xa8a8}, 1, {11822, 23644, 22616}, {1501, 31525, 28915}, {36254, 54381, 52805}}));

TEST(BlurTargetsOutputs, EachOutputIsOptional) {
    XColor base{};
    base.red = base.green = base.blue = 65535;
    XColor top{};
    // Each output pointer may be null; here only the requested top shadow is filled in.
    ml_blur_targets(&base, nullptr, 0, nullptr, &top);
    EXPECT_EQ(top.red, 62914);
    // With no base there is nothing to derive, and the call must simply return.
    ml_blur_targets(nullptr, nullptr, 0, nullptr, &top);  // nothing to derive from
    // MLBlurColors is likewise called with null pointers and must return.
    MLBlurColors(nullptr, 0, &base, nullptr, 0, nullptr, nullptr);
}

// ---- on a private server ----------------------------------------------------------

class LookTest : public testing::Test {
protected:
    // Starts one 640 by 480 Xvfb at the given depth; Look24 and Look8 call this from their suite
    // setup, and TearDownTestSuite stops it.
    static void start(int depth) { server_ = std::make_unique<qortest::Xvfb>(qortest::ScreenSpec{640, 480, depth}); }
    static void TearDownTestSuite() { server_.reset(); }

    // Opens a connection whose resources come from the given lines; each test or case gets a fresh
    // one, so lines never carry over.
    restest::ConnectionPtr connect(const std::vector<std::string>& lines = {}) {
        restest::ConnectionPtr conn = restest::connect(*server_, lines);
        EXPECT_NE(conn, nullptr);
        return conn;
    }

    // The pixel the connection's colormap gives for an exact colour.
    static unsigned long pixel_of(MLConnection* conn, XColor color) {
        // Allocates the exact colour in the connection's colormap, so the expected pixel comes
        // from the same colormap the toolkit allocated in.
        color.flags = DoRed | DoGreen | DoBlue;
        EXPECT_TRUE(XAllocColor(conn->display, conn->colormap, &color));
        return color.pixel;
    }

    static unsigned long pixel_of(MLConnection* conn, const char* name) {
        XColor color{};
        EXPECT_TRUE(XParseColor(conn->display, conn->colormap, name, &color)) << name;
        return pixel_of(conn, color);
    }

    static unsigned long pixmap_pixel(MLConnection* conn, Pixmap pixmap, int x, int y) {
        XImage* image = XGetImage(conn->display, pixmap, x, y, 1, 1, AllPlanes, ZPixmap);
        EXPECT_NE(image, nullptr);
        // A failed read yields ~0UL, which fails the comparisons instead of reading through a null
        // image.
        if (!image) return ~0UL;
        unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return pixel;
    }

    // Checks a colour set derived from a colour that allocated.
    static void expect_derived(MLConnection* conn, const MLColorSet& set, const char* name) {
        // Rebuilds the expected set from the name: allocate the base, derive select, bottom and
        // top with the lighter flag 0, allocate each, and compare. Then two pixels of each pattern
        // show that the background pixmap is filled with the base and the select pixmap with
        // select.
        SCOPED_TRACE(name);
        XColor base{};
        ASSERT_TRUE(XParseColor(conn->display, conn->colormap, name, &base));
        ASSERT_TRUE(XAllocColor(conn->display, conn->colormap, &base));
        EXPECT_EQ(set.base, base.pixel);
        XColor select, bottom, top;
        ml_blur_targets(&base, &select, 0, &bottom, &top);
        EXPECT_EQ(set.select, pixel_of(conn, select));
        EXPECT_EQ(set.bottom_shadow, pixel_of(conn, bottom));
        EXPECT_EQ(set.top_shadow, pixel_of(conn, top));
        EXPECT_EQ(pixmap_pixel(conn, set.background_pixmap, 0, 0), set.base);
        EXPECT_EQ(pixmap_pixel(conn, set.background_pixmap, 1, 1), set.base);
        EXPECT_EQ(pixmap_pixel(conn, set.select_pixmap, 0, 0), set.select);
        EXPECT_EQ(pixmap_pixel(conn, set.select_pixmap, 1, 0), set.select);
    }

    // One server shared by the tests of a suite and replaced by the next suite's start.
    static inline std::unique_ptr<qortest::Xvfb> server_;
};

class Look24 : public LookTest {
protected:
    static void SetUpTestSuite() { start(24); }
};

class Look8 : public LookTest {
protected:
    static void SetUpTestSuite() { start(8); }
};

struct NumberCase {
    std::vector<std::string> lines;
    // A pointer to member, so one table can check several int fields of MLCommonResources.
    int MLCommonResources::*field;
    int expected;
};

TEST_F(Look24, NumberFixes) {
    const NumberCase cases[] = {
        {{"qortest.scrollbarWidth: 3"}, &MLCommonResources::scrollbarWidth, 5},
        {{"qortest.scrollbarWidth: 0"}, &MLCommonResources::scrollbarWidth, 15},
        {{"qortest.scrollbarWidth: 1"}, &MLCommonResources::scrollbarWidth, 5},
        {{"qortest.scrollbarWidth: 20"}, &MLCommonResources::scrollbarWidth, 20},
        {{}, &MLCommonResources::scrollbarWidth, 15},
        {{"qortest.shadowWidth: 0"}, &MLCommonResources::shadowWidth, 2},
        {{"qortest.shadowWidth: -4"}, &MLCommonResources::shadowWidth, 2},
        {{"qortest.shadowWidth: 1"}, &MLCommonResources::shadowWidth, 1},
        {{"qortest.shadowWidth: 1"}, &MLCommonResources::highlightWidth, 2},
        {{"qortest.shadowWidth: 3"}, &MLCommonResources::highlightWidth, 3},
        {{"qortest.shadowWidth: 3", "qortest.highlightWidth: 7"}, &MLCommonResources::highlightWidth, 7},
        {{"*ShadowWidth: 4"}, &MLCommonResources::highlightWidth, 4},  // both rows share the class
        {{"qortest.menuDelay: 0"}, &MLCommonResources::menuDelay, 0},
        {{"qortest.menuDelay: -1"}, &MLCommonResources::menuDelay, 100},
        {{"qortest.menuDelay: 250"}, &MLCommonResources::menuDelay, 250},
        {{}, &MLCommonResources::menuDelay, 100},
        {{"qortest.doubleClickTime: abc"}, &MLCommonResources::doubleClickTime, 0},
        {{"qortest.doubleClickTime: -5"}, &MLCommonResources::doubleClickTime, 500},
        {{"qortest.doubleClickTime: 0"}, &MLCommonResources::doubleClickTime, 0},
        {{}, &MLCommonResources::doubleClickTime, 500},
        {{"qortest.menuBackingStore: of"}, &MLCommonResources::menuBackingStore, 1},
        {{"qortest.menuBackingStore: off"}, &MLCommonResources::menuBackingStore, 0},
        {{"*BackingStore: no"}, &MLCommonResources::menuBackingStore, 0},
        {{}, &MLCommonResources::menuBackingStore, 1},
    };
    // Unusable values are replaced: a scrollbarWidth of 1 or 3 becomes 5, while 0 takes the
    // default 15; a shadowWidth at or below 0 becomes 2; a negative menuDelay or doubleClickTime
    // takes its default, while "abc" reads as 0. An unset highlightWidth follows shadowWidth,
    // except that 1 gives 2. "of" is not read as off, while "off" and "no" are.
    for (const NumberCase& c : cases) {
        restest::ConnectionPtr conn = connect(c.lines);
        ASSERT_NE(conn, nullptr);
        // MLGetCommonResources returns 1 when it has read the resources.
        ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
        EXPECT_EQ(conn->common.*c.field, c.expected) << (c.lines.empty() ? "(no lines)" : c.lines[0]);
    }
}

TEST_F(Look24, ColourNamesAndTheirDefaults) {
    restest::ConnectionPtr conn = connect({"qortest.geometry: 100x200", "qortest.stringSelections: PRIMARY"});
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
    // When unset, background is "#cccccc", foreground stays null and highlightColor is "#00b8a8";
    // other strings come through as written.
    EXPECT_STREQ(conn->common.background, "#cccccc");
    EXPECT_EQ(conn->common.foreground, nullptr);
    EXPECT_STREQ(conn->common.highlightColor, "#00b8a8");  // a colour visual
    EXPECT_STREQ(conn->common.geometry, "100x200");
    EXPECT_STREQ(conn->common.stringSelections, "PRIMARY");
}

TEST_F(Look24, RefusesWhatItCannotRead) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    // It returns 0 for a null connection, for a nonzero mask with no overrides array, and for a
    // connection whose name_quark is NULLQUARK.
    EXPECT_EQ(MLGetCommonResources(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(MLGetCommonResources(conn.get(), MLCommonFont, nullptr, 0), 0);
    conn->name_quark = NULLQUARK;
    EXPECT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 0);
}

bool fixed_width(const MLFontRec* font) {
    // A font is fixed width when its narrowest and widest characters have the same width.
    return font && font->font && font->font->min_bounds.width == font->font->max_bounds.width;
}

bool in_default_table(const MLFontRec* font, bool fixed) {
    for (const MLDefaultFont& row : ml_default_fonts)
        if (font && font->name && strcmp(font->name, row.name) == 0 && (row.fixed != 0) == fixed) return true;
    return false;
}

TEST_F(Look24, FontsWithoutWantedBitsAreTheFallback) {
    restest::ConnectionPtr conn = connect({"qortest.font: fixed"});  // no row asks for it
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
    // With no bits in the last argument, all three fonts are the connection's default_font, even
    // though a font was named.
    EXPECT_EQ(conn->common.font, conn->default_font);
    EXPECT_EQ(conn->common.textFont, conn->default_font);
    EXPECT_EQ(conn->common.menuFont, conn->default_font);
}

TEST_F(Look24, WantedFontsComeFromResourcesOrTheResolutionDefaults) {
    restest::ConnectionPtr conn = connect({"qortest.textFont: " + std::string(mlsi_largeLabelFont)});
    ASSERT_NE(conn, nullptr);
    // All three fonts are wanted: the main font comes from a proportional row of the default
    // table, the text font from a fixed-width row, and the menu font is the row's own default.
    ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, MLCommonFont | MLCommonTextFont | MLCommonMenuFont), 1);
    EXPECT_TRUE(in_default_table(conn->common.font, false)) << conn->common.font->name;
    // The proportional text font is refused for a fixed-width default.
    EXPECT_TRUE(fixed_width(conn->common.textFont));
    EXPECT_TRUE(in_default_table(conn->common.textFont, true)) << conn->common.textFont->name;
    EXPECT_STREQ(conn->common.menuFont->name, mlsi_largeLabelFont);  // the row's default
}

TEST_F(Look24, MissingMenuFontFollowsTheWantedBits) {
    const char* overrides[MLCommonResourceCount] = {};
    overrides[2] = "-no-such-font-*";
    struct {
        unsigned long wanted;
        const char* label;
    } cases[] = {{MLCommonMenuFont | MLCommonFont, "menu and font"}, {MLCommonMenuFont, "menu alone"}, {0, "none"}};
    // The override under MLCommonMenuFont names a missing font. With MLCommonFont also wanted, the
    // menu font becomes a second reference to the main font "fixed"; with only the menu bit it is
    // a proportional default-table font; with neither it is default_font.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        restest::ConnectionPtr conn = connect({"qortest.font: fixed"});
        ASSERT_NE(conn, nullptr);
        ASSERT_EQ(MLGetCommonResources(conn.get(), MLCommonMenuFont, overrides, c.wanted), 1);
        if (c.wanted & MLCommonFont) {
            EXPECT_STREQ(conn->common.font->name, "fixed");
            EXPECT_EQ(conn->common.menuFont, conn->common.font);  // a second reference
            EXPECT_GE(conn->common.font->refcount, 2);
        } else if (c.wanted) {
            EXPECT_TRUE(in_default_table(conn->common.menuFont, false));
        } else {
            EXPECT_EQ(conn->common.menuFont, conn->default_font);
        }
    }
}

TEST_F(Look24, WindowManagerDefaultsAndSecondReading) {
    const char* overrides[MLCommonResourceCount] = {};
    EXPECT_EQ(MLSetWMCommonDefaults(nullptr, nullptr), 0u);
    // Given an array, MLSetWMCommonDefaults fills some override slots and returns a mask, which is
    // passed unchanged to MLGetCommonResources below; given a null array it returns 0.
    unsigned long mask = MLSetWMCommonDefaults(nullptr, overrides);
    EXPECT_EQ(mask, 0xa0du);
    EXPECT_STREQ(overrides[0], mlsi_smallLabelFont);
    EXPECT_STREQ(overrides[3], "1");
    EXPECT_EQ(overrides[2], nullptr);
    EXPECT_EQ(overrides[9], nullptr);
    EXPECT_EQ(overrides[11], nullptr);

    struct {
        std::vector<std::string> lines;
        const char* background;
        const char* highlight;
    } cases[] = {
        {{}, "#cccccc", "#00b8a8"},
        {{"qortest.inactiveBackground: red", "qortest.activeBackground: blue"}, "red", "blue"},
        {{"qortest.background: green", "qortest.inactiveBackground: red"}, "green", "#00b8a8"},
    };
    for (const auto& c : cases) {
        restest::ConnectionPtr conn = connect(c.lines);
        ASSERT_NE(conn, nullptr);
        ASSERT_EQ(MLGetCommonResources(conn.get(), mask, overrides, 0), 1);
        // With these overrides the shadow width is 1 and the highlight width 2, whatever colours
        // the lines set.
        EXPECT_EQ(conn->common.shadowWidth, 1);
        EXPECT_EQ(conn->common.highlightWidth, 2);
        // MLGetOldCommonWMDefaults returns the connection. After it, inactiveBackground stands in
        // for background and activeBackground for highlightColor, but an explicit background wins
        // over inactiveBackground.
        EXPECT_EQ(MLGetOldCommonWMDefaults(conn.get()), conn.get());
        EXPECT_STREQ(conn->common.background, c.background);
        EXPECT_STREQ(conn->common.highlightColor, c.highlight);
    }
}

TEST_F(Look24, ColourSetsDerivedFromTheLook) {
    restest::ConnectionPtr conn = connect({"qortest.foreground: red"});
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
    // MLGetCommonColors returns the connection once the sets are built: the normal set comes from
    // the background, the active set from the highlight colour, and the foreground set keeps red
    // as its base, with black and white for the rest.
    ASSERT_EQ(MLGetCommonColors(conn.get()), conn.get());
    expect_derived(conn.get(), conn->normal_colors, "#cccccc");
    expect_derived(conn.get(), conn->active_colors, "#00b8a8");
    EXPECT_EQ(conn->foreground_colors.base, pixel_of(conn.get(), "red"));
    EXPECT_EQ(conn->foreground_colors.select, conn->black_pixel);
    EXPECT_EQ(conn->foreground_colors.bottom_shadow, conn->black_pixel);
    EXPECT_EQ(conn->foreground_colors.top_shadow, conn->white_pixel);
}

// Colours that do not allocate leave the black-and-white patterns.
TEST_F(Look24, UnknownColoursFallBackToPatterns) {
    restest::ConnectionPtr conn =
        connect({"qortest.highlightColor: no-such-colour", "qortest.background: no-such-colour"});
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
    // With neither colour allocating, the active set has no base pixel and the normal set falls
    // back to the white pixel.
    MLGetCommonColors(conn.get());
    const unsigned long light = conn->white_pixel, dark = conn->black_pixel;
    const MLColorSet& active = conn->active_colors;
    EXPECT_EQ(active.base, MLNoPixel);
    EXPECT_EQ(active.select, dark);
    EXPECT_EQ(active.bottom_shadow, dark);
    EXPECT_EQ(active.top_shadow, light);
    // 4x4 ground: rows 0x0a, 0x00, 0x05, 0x00 in dark on light.
    EXPECT_EQ(pixmap_pixel(conn.get(), active.background_pixmap, 1, 0), dark);
    EXPECT_EQ(pixmap_pixel(conn.get(), active.background_pixmap, 0, 0), light);
    EXPECT_EQ(pixmap_pixel(conn.get(), active.background_pixmap, 0, 2), dark);
    EXPECT_EQ(pixmap_pixel(conn.get(), active.background_pixmap, 0, 1), light);
    // 10x10 weave in swapped roles: light set bits on dark.
    EXPECT_EQ(pixmap_pixel(conn.get(), active.select_pixmap, 3, 0), light);
    EXPECT_EQ(pixmap_pixel(conn.get(), active.select_pixmap, 8, 0), light);
    EXPECT_EQ(pixmap_pixel(conn.get(), active.select_pixmap, 0, 0), dark);
    EXPECT_EQ(pixmap_pixel(conn.get(), active.select_pixmap, 1, 1), light);

    const MLColorSet& normal = conn->normal_colors;
    EXPECT_EQ(normal.base, light);
    EXPECT_EQ(normal.select, dark);
    // 2x2 checkerboard rows 0xfe, 0xfd.
    EXPECT_EQ(pixmap_pixel(conn.get(), normal.background_pixmap, 0, 0), light);
    EXPECT_EQ(pixmap_pixel(conn.get(), normal.background_pixmap, 1, 0), dark);
    EXPECT_EQ(pixmap_pixel(conn.get(), normal.background_pixmap, 0, 1), dark);
    EXPECT_EQ(pixmap_pixel(conn.get(), normal.background_pixmap, 1, 1), light);
    // Same two pixels in the same roles: one weave for both sets.
    EXPECT_EQ(normal.select_pixmap, active.select_pixmap);
}

// A screen of two colours allocates nothing; both sets share one weave.
TEST_F(Look24, MonochromeDepthAllocatesNothing) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
    const int depth = conn->depth;
    // Only the connection's fields are faked, with depth 1, white 0 and black 1; the server itself
    // stays at 24 bits.
    conn->depth = 1;
    conn->white_pixel = 0;
    conn->black_pixel = 1;
    MLGetCommonColors(conn.get());
    // The normal base is the white pixel, the active set has none, and the foreground base and
    // normal select are the black pixel.
    EXPECT_EQ(conn->normal_colors.base, 0u);
    EXPECT_EQ(conn->active_colors.base, MLNoPixel);
    EXPECT_EQ(conn->foreground_colors.base, 1u);
    EXPECT_EQ(conn->normal_colors.select, 1u);
    EXPECT_NE(conn->normal_colors.background_pixmap, static_cast<Pixmap>(None));
    EXPECT_NE(conn->active_colors.background_pixmap, static_cast<Pixmap>(None));
    EXPECT_NE(conn->normal_colors.select_pixmap, static_cast<Pixmap>(None));
    EXPECT_EQ(conn->normal_colors.select_pixmap, conn->active_colors.select_pixmap);
    // The real depth is put back before the connection is released.
    conn->depth = depth;
}

TEST_F(Look24, SetupCarriesTheLookToTheConnection) {
    struct {
        bool window_manager;
        const char* label;
    } cases[] = {{false, "objects in the normal set"}, {true, "objects in the active set"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        restest::ConnectionPtr conn =
            connect({"qortest.stringSelections: PRIMARY, CLIPBOARD|SECONDARY", "qortest.shadowWidth: 3"});
        ASSERT_NE(conn, nullptr);
        ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, MLCommonFont), 1);
        ASSERT_EQ(c.window_manager ? MLCommonWMSetup(conn.get(), nullptr, 0) : MLCommonSetup(conn.get(), nullptr, 0),
                  1);
        const XFontStruct* font = conn->common.font->font;
        // The best heights follow the font: button = ascent + 2 * descent + 4, the menu bar adds 4
        // * shadowWidth (12 with shadowWidth 3), and the button box adds 14. A font with ascent 11
        // and descent 2 gives 19, 31 and 33.
        const int button = font->ascent + 2 * font->descent + 4;
        EXPECT_EQ(conn->button_best_height, button);
        EXPECT_EQ(conn->menubar_best_height, button + 4 * 3);
        EXPECT_EQ(conn->buttonbox_best_height, button + 14);
        EXPECT_EQ(MLButtonBestHeight(conn.get()), button);

        // The selection list is split at commas and bars into three atoms, in order.
        ASSERT_EQ(conn->selection_atom_count, 3);
        EXPECT_EQ(conn->selection_atoms[0], XA_PRIMARY);
        EXPECT_EQ(conn->selection_atoms[1], XInternAtom(conn->display, "CLIPBOARD", True));
        EXPECT_EQ(conn->selection_atoms[2], XA_SECONDARY);

        // The window-manager setup takes the highlight and solid background from the active set;
        // the ordinary setup takes them from the normal set.
        const MLColorSet& objects = c.window_manager ? conn->active_colors : conn->normal_colors;
        EXPECT_EQ(conn->highlight_pixel, objects.base);
        EXPECT_EQ(conn->solid_background_pixel, objects.top_shadow);
        EXPECT_EQ(conn->foreground_pixel, conn->foreground_colors.base);
        EXPECT_NE(conn->text_gc, nullptr);
    }
}

TEST_F(Look24, CallersPairsComeLast) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
    MLArg args[] = {{MLArgHighlightPixel, 12345}, {MLArgDoubleClickTime, 321}};
    // Pairs passed to MLCommonSetup are applied after the resources, so their values win.
    ASSERT_EQ(MLCommonSetup(conn.get(), args, 2), 1);
    EXPECT_EQ(conn->highlight_pixel, 12345u);
    EXPECT_EQ(conn->common.doubleClickTime, 321);
}

TEST_F(Look24, ParseAtoms) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    Display* display = conn->display;
    const std::string too_long = std::string(256, 'A') + " PRIMARY";  // the long name is skipped
    struct {
        const char* text;
        int capacity;
        int only_if_exists;
        std::vector<Atom> expected;
    } cases[] = {
        {"PRIMARY, CLIPBOARD|SECONDARY", 5, 0, {XA_PRIMARY, XInternAtom(display, "CLIPBOARD", False), XA_SECONDARY}},
        {"PRIMARY\tSECONDARY", 1, 0, {XA_PRIMARY}},
        {"QOR_NO_SUCH_ATOM_YET PRIMARY", 5, 1, {XA_PRIMARY}},
        {too_long.c_str(), 5, 0, {XA_PRIMARY}},
        {" ,|", 5, 0, {}},
        {"", 5, 0, {}},
        {nullptr, 5, 0, {}},
        {"PRIMARY", 0, 0, {}},
    };
    for (const auto& c : cases) {
        Atom atoms[5] = {};
        // Names are split at spaces, tabs, commas and bars. The capacity caps the count, a name of
        // 256 characters is skipped, and with only_if_exists set a name the server does not yet
        // know is skipped too; empty, null or separator-only text and a capacity of 0 store
        // nothing.
        int stored = MLParseAtoms(conn.get(), c.text, atoms, c.capacity, c.only_if_exists);
        ASSERT_EQ(stored, static_cast<int>(c.expected.size())) << (c.text ? c.text : "(null)");
        for (int i = 0; i < stored; i++) EXPECT_EQ(atoms[i], c.expected[i]) << (c.text ? c.text : "(null)");
    }
}

TEST_F(Look8, ColourSetsInTheToolkitColormap) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    ASSERT_EQ(conn->depth, 8);
    ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
    MLGetCommonColors(conn.get());
    expect_derived(conn.get(), conn->normal_colors, "#cccccc");
    expect_derived(conn.get(), conn->active_colors, "#00b8a8");
    XColor cell{};
    cell.pixel = conn->normal_colors.base;
    // In the 8-bit colormap the base cell holds exactly 0xcccc in each component, so the colour
    // was allocated exactly.
    XQueryColor(conn->display, conn->colormap, &cell);
    EXPECT_EQ(cell.red, 0xcccc);
    EXPECT_EQ(cell.green, 0xcccc);
    EXPECT_EQ(cell.blue, 0xcccc);
    ASSERT_EQ(MLCommonSetup(conn.get(), nullptr, 0), 1);
    // On this screen too, the ordinary setup takes its highlight from the normal set's base.
    EXPECT_EQ(conn->highlight_pixel, conn->normal_colors.base);
}

TEST_F(Look8, AllocColor) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    XColor color{};
    // MLAllocColor returns 1 and the same pixel that a direct parse and allocation give; an
    // unknown name, a null name, a null result or a null connection each return 0.
    EXPECT_EQ(MLAllocColor(conn.get(), conn->colormap, "#83c5e0", &color), 1);
    EXPECT_EQ(color.pixel, pixel_of(conn.get(), "#83c5e0"));
    EXPECT_EQ(MLAllocColor(conn.get(), conn->colormap, "no-such-colour", &color), 0);
    EXPECT_EQ(MLAllocColor(conn.get(), conn->colormap, nullptr, &color), 0);
    EXPECT_EQ(MLAllocColor(conn.get(), conn->colormap, "red", nullptr), 0);
    EXPECT_EQ(MLAllocColor(nullptr, conn->colormap, "red", &color), 0);
}

}  // namespace
