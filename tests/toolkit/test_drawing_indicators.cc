// Toggle boxes and radio diamonds of menu entries, read back from a real
// server on colour and (forced) monochrome screens.
#include "tests/toolkit/drawing_fixture.h"

#include <string>

namespace {

using namespace drawtest;

// Differs from the black of scribble() and from the ink colours, so pixels the indicator clears
// back to the background can be told from untouched ones.
constexpr unsigned long kPaper = 0x123456;  // the window's own background

// Gives each test a 40x40 window with a kPaper background. SetUp waits for the first Expose, so
// drawing lands on a window that is already viewable.
class Indicators : public DrawingServer {
protected:
    void SetUp() override {
        DrawingServer::SetUp();
        XSetWindowAttributes attributes{};
        attributes.background_pixel = kPaper;
        window = XCreateWindow(display(), RootWindow(display(), conn->screen), 0, 0, 40, 40, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel, &attributes);
        XSelectInput(display(), window, ExposureMask);
        XMapWindow(display(), window);
        XEvent event;
        // Without this wait, the window could be read back before the server has mapped it.
        ASSERT_TRUE(qortest::wait_until(
            [&] { return XCheckWindowEvent(display(), window, ExposureMask, &event) == True; }, 5s));
    }
    void TearDown() override {
        XDestroyWindow(display(), window);
        DrawingServer::TearDown();
    }
    // Paints the window over so that the indicator's own clearing shows.
    void scribble() {
        XGCValues values{};
        values.foreground = kBlack;
        GC gc = XCreateGC(display(), window, GCForeground, &values);
        // Everything the indicator does not touch stays kBlack, which is what the expected pixels
        // assume outside the box.
        XFillRectangle(display(), window, gc, 0, 0, 40, 40);
        XFreeGC(display(), gc);
    }
    Window window = 0;
};

// One toggle case. colour chooses the forced colour or monochrome screen. w, h and t are the box
// and the thickness asked for. fill_is_dark passes the dark GC as the fill as well.
struct ToggleCase {
    const char* label;
    int set, colour, w, h, t;
    bool fill_is_dark;
    int drawn_t;  // after shrinking; 0: the box is too small for a bevel
};

TEST_F(Indicators, ToggleBoxesRaisedUnsetAndPressedSet) {
    const ToggleCase cases[] = {
        {"unset colour", 0, 1, 14, 14, 2, false, 2},
        {"unset monochrome fills inside", 0, 0, 14, 14, 2, false, 2},
        {"set colour", 1, 1, 14, 14, 2, false, 2},
        {"set with the fill of the dark GC leaves a gap", 1, 1, 14, 14, 2, true, 2},
        {"set, shrunk to fit", 1, 1, 5, 9, 3, false, 2},
        {"set with gap, shrunk to fit", 1, 1, 6, 6, 3, true, 2},
        {"unset, too small: outline", 0, 1, 1, 1, 1, false, 0},
        {"unset monochrome, too small: filled outline", 0, 0, 3, 1, 1, false, 0},
        {"set, too small: filled", 1, 1, 3, 3, 2, true, 0},
    };
    const int ox = 4, oy = 5;
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(c.label);
        // ml_forced_colour_screen is global and keeps its value from case to case, so every case
        // sets it.
        ml_forced_colour_screen = c.colour;
        // Painting the window over each time keeps the previous case's pixels from passing as this
        // one's.
        scribble();
        MLGCRec* dark = colour_gc(kBlue);
        // The GCs are the light one (red), the dark one (blue) and the fill (blue again when
        // fill_is_dark, else green).
        MLDrawToggle(conn.get(), window, ox, oy, c.w, c.h, c.t, c.set, colour_gc(kRed), dark,
                     c.fill_is_dark ? dark : colour_gc(kGreen));
        const unsigned long fill = c.fill_is_dark ? kBlue : kGreen;
        // When the fill is the dark GC, a one-pixel ring of paper is expected between the bevel
        // and the fill, so the two do not merge.
        const int gap = c.fill_is_dark ? 1 : 0, t = c.drawn_t;
        const Pixels got = pixels(window, 0, 0, 40, 40);
        for (int py = 0; py < 40; py++)
            for (int px = 0; px < 40; px++) {
                const int x = px - ox, y = py - oy;
                unsigned long want = kBlack;  // outside the box: untouched
                if (x >= 0 && y >= 0 && x < c.w && y < c.h) {
                    // The box is too small for a bevel. When set, it is all dark: in "set, too
                    // small: filled" every pixel of the 3x3 box is blue. When unset, it is a dark
                    // outline around paper on a colour screen, or around the fill on a monochrome
                    // one.
                    if (t == 0) {
                        const bool edge = x == 0 || y == 0 || x == c.w - 1 || y == c.h - 1;
                        want = c.set || edge ? kBlue : c.colour ? kPaper : fill;
                    } else if (int side = bevel_side(x, y, c.w, c.h, t)) {
                        // Unset is raised, with the light colour on the top-left band (side 1).
                        // Set is pressed, so the colours swap: side 1 gets blue exactly when the
                        // box is set.
                        want = (side == 1) == (c.set != 0) ? kBlue : kRed;
                    } else if (c.set) {
                        // For 14x14 with t 2 and a gap of 1, the core runs from 3 to 10 and holds
                        // an 8x8 fill, with a ring of paper at 2 and 11.
                        const bool core = x >= t + gap && y >= t + gap && x < c.w - t - gap && y < c.h - t - gap;
                        want = core ? fill : kPaper;
                    } else {
                        // Unset leaves the inside as the window's paper on a colour screen, but
                        // fills it on a monochrome one.
                        want = c.colour ? kPaper : fill;
                    }
                }
                ASSERT_EQ(got.at(px, py), want) << "pixel " << x << "," << y;
            }
    }
}

// With null GCs, the light colour comes from select_gc and the dark and inside colours from the
// connection GCs named in each case. A set toggle swaps light and dark.
TEST_F(Indicators, ToggleDefaultsComeFromTheConnection) {
    struct Case {
        int set, colour;
        // A member pointer names which connection GC is expected. It is read after SetUp, once the
        // connection has its GCs.
        MLGCRec* MLConnection::*dark;
        MLGCRec* MLConnection::*inside;  // null: the inside is the window's own
    } cases[] = {
        {0, 1, &MLConnection::bottom_shadow_gc, nullptr},
        {0, 0, &MLConnection::bottom_shadow_gc, &MLConnection::fixed_inverse_gc},
        {1, 1, &MLConnection::menu_text_gc, &MLConnection::armed_fill_gc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.set) + " colour " + std::to_string(c.colour));
        ml_forced_colour_screen = c.colour;
        scribble();
        MLDrawToggle(conn.get(), window, 0, 0, 20, 20, 2, c.set, nullptr, nullptr, nullptr);
        const Pixels got = pixels(window, 0, 0, 20, 20);
        const unsigned long light = foreground_of(conn->select_gc), dark = foreground_of(conn.get()->*c.dark);
        EXPECT_EQ(got.at(0, 0), c.set ? dark : light);
        EXPECT_EQ(got.at(19, 19), c.set ? light : dark);
        // The centre shows the inside: paper for an unset toggle on a colour screen, otherwise the
        // named GC's colour.
        EXPECT_EQ(got.at(10, 10), c.inside ? foreground_of(conn.get()->*c.inside) : kPaper);
    }
}

TEST_F(Indicators, RadioDiamondsRaisedUnsetAndSunkenSetWithAnInnerFill) {
    // half is the offset of the diamond's vertical axis, through its top and bottom vertices.
    const int x = 4, y = 4, size = 16, half = size / 2;
    struct Case {
        int set, select, colour, thickness;
    } cases[] = {{0, 0, 1, 3}, {0, 1, 1, 3}, {1, 0, 1, 3}, {1, 0, 0, 3}, {0, 0, 0, 3}, {0, 0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("set " + std::to_string(c.set) + " select " + std::to_string(c.select) + " colour " +
                     std::to_string(c.colour) + " thickness " + std::to_string(c.thickness));
        ml_forced_colour_screen = c.colour;
        scribble();
        MLDrawRadioDiamond(conn.get(), window, x, y, size, c.thickness, c.set, c.select);
        const Pixels got = pixels(window, 0, 0, 40, 40);
        // Light is select_gc when select is asked, else the top shadow. Dark is menu_text_gc only
        // for a set diamond on a colour screen, else the bottom shadow.
        unsigned long light = foreground_of(c.select ? conn->select_gc : conn->top_shadow_gc);
        unsigned long dark = foreground_of(c.colour && c.set ? conn->menu_text_gc : conn->bottom_shadow_gc);
        if (c.set) std::swap(light, dark);
        // Near the top vertex: the upper band; near the bottom vertex: the
        // lower band. Two pixels in: inside the band only because a
        // thickness below 3 is raised to 3.
        EXPECT_EQ(got.at(x + half, y + 2), light);
        EXPECT_EQ(got.at(x + half, y + size - 2), dark);
        // The inner fill: the bottom shadow when set. When unset, monochrome fills with
        // fixed_inverse_gc, while colour leaves the inside as it was, which is scribble's black.
        EXPECT_EQ(got.at(x + half, y + half + 1), c.set      ? foreground_of(conn->bottom_shadow_gc)
                                                  : c.colour ? kBlack
                                                             : foreground_of(conn->fixed_inverse_gc));
        EXPECT_EQ(got.at(0, 0), kBlack);  // outside
    }
}

TEST_F(Indicators, RadioClearsItsSquareOfTheMenuFirst) {
    MLObject menu{};
    menu.connection = conn.get();
    menu.window = window;
    scribble();
    // The square at (2,2) of size 12 covers 2 to 13, so (13,13) is cleared to paper and (15,15)
    // keeps the scribble.
    MLDrawRadio(&menu, 2, 2, 12, 3, 0, 0);
    const Pixels got = pixels(window, 0, 0, 40, 40);
    EXPECT_EQ(got.at(2, 2), kPaper);  // a corner of the square, outside the diamond
    EXPECT_EQ(got.at(13, 13), kPaper);
    EXPECT_EQ(got.at(15, 15), kBlack);  // beyond the square
    // One pixel below the top vertex at 2 + 12/2 lies in the upper band, drawn raised in the top
    // shadow.
    EXPECT_EQ(got.at(2 + 6, 2 + 1), foreground_of(conn->top_shadow_gc));
}

}  // namespace
