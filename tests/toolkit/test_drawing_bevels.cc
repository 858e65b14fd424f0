// Bevels, etched grooves and etched lines, read back pixel by pixel from a
// real server and compared with the bevel's geometry: thickness halved
// until it fits, corners split along the diagonal.
#include "tests/toolkit/drawing_fixture.h"
#include "toolkit/drawing/drawing_private.h"

#include <string>

namespace {

using namespace drawtest;

class Bevels : public DrawingServer {
protected:
    // Every pixel of the area around the rectangle (a margin of 3) is the
    // background, the top-left colour or the bottom-right colour as the
    // bevel of thickness t says.
    void expect_bevel(const Pixels& got, int margin, int w, int h, int t, unsigned long inside = kWhite) {
        for (int py = 0; py < got.height; py++) {
            for (int px = 0; px < got.width; px++) {
                const int x = px - margin, y = py - margin;
                unsigned long want = kWhite;
                if (x >= 0 && y >= 0 && x < w && y < h && t > 0) {
                    const int side = bevel_side(x, y, w, h, t);
                    want = side == 1 ? kRed : side == 2 ? kBlue : inside;
                }
                ASSERT_EQ(got.at(px, py), want) << "pixel " << x << "," << y << " of " << w << "x" << h << " t " << t;
            }
        }
    }
};

TEST_F(Bevels, ThicknessIsHalvedUntilItFitsAndCornersAreMitred) {
    struct Case {
        int w, h, asked, drawn;
    } cases[] = {
        {40, 30, 3, 3},  // fits as asked
        {6, 20, 4, 2},   // too thick for the width: halved once
        {20, 6, 4, 2},   // ... for the height
        {5, 5, 4, 2},    // 2t may equal neither side: 4 -> 2
        {3, 9, 5, 1},    // 5 -> 2 -> 1
        {2, 2, 1, 1},    // the smallest bevel: one pixel of each
        {1, 1, 4, 0},    // nothing fits
        {30, 30, 0, 0},  // no thickness, nothing drawn
        {12, 12, 6, 6},  // bands meet in the middle
    };
    const int margin = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " thickness " + std::to_string(c.asked));
        Drawable d = canvas(c.w + 2 * margin, c.h + 2 * margin);
        MLDrawBorder(conn.get(), d, margin, margin, c.w, c.h, c.asked, colour_gc(kRed), colour_gc(kBlue));
        expect_bevel(pixels(d, 0, 0, c.w + 2 * margin, c.h + 2 * margin), margin, c.w, c.h, c.drawn);
        XFreePixmap(display(), pixmap);
        pixmap = 0;
    }
}

TEST_F(Bevels, NullGCsAreTheConnectionsShadows) {
    const unsigned long top = foreground_of(conn->top_shadow_gc), bottom = foreground_of(conn->bottom_shadow_gc);
    ASSERT_NE(top, bottom);
    Drawable d = canvas(10, 10);
    MLDrawBorder(conn.get(), d, 0, 0, 10, 10, 2, nullptr, nullptr);
    Pixels got = pixels(d, 0, 0, 10, 10);
    EXPECT_EQ(got.at(0, 0), top);
    EXPECT_EQ(got.at(9, 9), bottom);
    EXPECT_EQ(got.at(5, 5), kWhite);
}

TEST_F(Bevels, DoubleBorderIsAnOuterHalfAndASwappedInnerRest) {
    struct Case {
        int thickness, outer, inner;
    } cases[] = {{3, 1, 2}, {4, 2, 2}, {1, 0, 1}};
    const int w = 24, h = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE("thickness " + std::to_string(c.thickness));
        Drawable d = canvas(w, h);
        MLDrawDoubleBorder(conn.get(), d, 0, 0, w, h, c.thickness, colour_gc(kRed), colour_gc(kBlue));
        Pixels got = pixels(d, 0, 0, w, h);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                unsigned long want = kWhite;
                int side = c.outer ? bevel_side(x, y, w, h, c.outer) : 0;
                if (side)
                    want = side == 1 ? kRed : kBlue;
                else if (x >= c.outer && y >= c.outer && x < w - c.outer && y < h - c.outer) {
                    side = bevel_side(x - c.outer, y - c.outer, w - 2 * c.outer, h - 2 * c.outer, c.inner);
                    want = side == 1 ? kBlue : side == 2 ? kRed : kWhite;
                }
                ASSERT_EQ(got.at(x, y), want) << "pixel " << x << "," << y;
            }
        }
        XFreePixmap(display(), pixmap);
        pixmap = 0;
    }
}

TEST_F(Bevels, NullGCsOfADoubleBorderSwapTheShadowsInside) {
    const unsigned long top = foreground_of(conn->top_shadow_gc), bottom = foreground_of(conn->bottom_shadow_gc);
    Drawable d = canvas(12, 12);
    MLDrawDoubleBorder(conn.get(), d, 0, 0, 12, 12, 2, nullptr, nullptr);
    Pixels got = pixels(d, 0, 0, 12, 12);
    EXPECT_EQ(got.at(0, 0), top);     // outer top-left
    EXPECT_EQ(got.at(1, 1), bottom);  // inner top-left, swapped
    EXPECT_EQ(got.at(10, 10), top);   // inner bottom-right, swapped
}

// An object with a window to draw lines and extra borders on.
class ObjectCanvas : public Bevels {
protected:
    void SetUp() override {
        Bevels::SetUp();
        object.connection = conn.get();
        object.width = 20;
        object.height = 12;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = kWhite;
        object.window = XCreateWindow(display(), RootWindow(display(), conn->screen), 0, 0, 20, 12, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel, &attributes);
        XSelectInput(display(), object.window, ExposureMask);
        XMapWindow(display(), object.window);
        XEvent event;
        ASSERT_TRUE(qortest::wait_until(
            [&] { return XCheckWindowEvent(display(), object.window, ExposureMask, &event) == True; }, 5s));
    }
    void TearDown() override {
        XDestroyWindow(display(), object.window);
        Bevels::TearDown();
    }
    MLObject object{};
};

TEST_F(ObjectCanvas, EtchedLinesSplitTheAreaInHalves) {
    struct Case {
        int horizontal, w, h;
        int first_w, first_h;  // the part in the first GC, at the area's origin
    } cases[] = {{1, 10, 2, 10, 1}, {1, 10, 3, 10, 1}, {0, 5, 8, 2, 8}, {0, 1, 8, 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("horizontal " + std::to_string(c.horizontal) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        XClearWindow(display(), object.window);
        MLDrawLine(&object, c.horizontal, 2, 2, c.w, c.h, colour_gc(kRed), colour_gc(kBlue));
        Pixels got = pixels(object.window, 0, 0, 20, 12);
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < 20; x++) {
                const int ax = x - 2, ay = y - 2;
                unsigned long want = kWhite;
                if (ax >= 0 && ay >= 0 && ax < c.w && ay < c.h) want = ax < c.first_w && ay < c.first_h ? kRed : kBlue;
                ASSERT_EQ(got.at(x, y), want) << "pixel " << x << "," << y;
            }
    }
}

TEST_F(ObjectCanvas, ExtraBorderIsEtchedOnlyForDoubleBorderObjects) {
    for (bool double_border : {false, true}) {
        SCOPED_TRACE(double_border ? "double" : "single");
        XClearWindow(display(), object.window);
        object.flags = double_border ? MLObjectDoubleBorder : 0;
        EXPECT_EQ(_MLDrawExtraBorder(&object, 0, 0, 20, 12, 2, colour_gc(kRed), colour_gc(kBlue)), &object);
        Pixels got = pixels(object.window, 0, 0, 20, 12);
        EXPECT_EQ(got.at(0, 0), kRed);
        // The second ring is the swapped inner bevel only when etched.
        EXPECT_EQ(got.at(1, 1), double_border ? kBlue : kRed);
        EXPECT_EQ(got.at(18, 10), double_border ? kRed : kBlue);
    }
}

}  // namespace
