// Shades derived from a base colour and allocated on a real server: the
// pixels are those of the derived colours, a lighter top shadow of white
// stays white instead of wrapping round, and a failed allocation leaves
// the caller's pixel alone.
#include "tests/toolkit/drawing_fixture.h"

#include <string>

namespace {

using namespace drawtest;

using Colours = DrawingServer;

unsigned long pixel_for(MLConnection* conn, unsigned short red, unsigned short green, unsigned short blue) {
    XColor colour{};
    colour.red = red;
    colour.green = green;
    colour.blue = blue;
    colour.flags = DoRed | DoGreen | DoBlue;
    EXPECT_TRUE(XAllocColor(conn->display, conn->colormap, &colour));
    return colour.pixel;
}

TEST_F(Colours, DerivedShadesAreAllocated) {
    struct Case {
        const char* label;
        XColor base;
        int lighter;
        unsigned long select, bottom, top;
    } cases[] = {
        {"white", {0, 65535, 65535, 65535, 0, 0}, 0, 0xaaaaaa, 0x808080, 0xf5f5f5},
        {"white, lighter top shadow clamped to white", {0, 65535, 65535, 65535, 0, 0}, 1, 0xaaaaaa, 0x808080, 0xffffff},
        {"black", {0, 0, 0, 0, 0, 0}, 0, 0x000000, 0x000000, 0xf5f5f5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unsigned long select = 1, bottom = 1, top = 1;
        MLBlurColors(conn.get(), conn->colormap, &c.base, &select, c.lighter, &bottom, &top);
        // What the server makes of the derived colours at this depth.
        XColor wanted[3];
        ml_blur_targets(&c.base, &wanted[0], c.lighter, &wanted[1], &wanted[2]);
        EXPECT_EQ(select, pixel_for(conn.get(), wanted[0].red, wanted[0].green, wanted[0].blue));
        EXPECT_EQ(bottom, pixel_for(conn.get(), wanted[1].red, wanted[1].green, wanted[1].blue));
        EXPECT_EQ(top, pixel_for(conn.get(), wanted[2].red, wanted[2].green, wanted[2].blue));
        EXPECT_EQ(select & 0xffffff, c.select);
        EXPECT_EQ(bottom & 0xffffff, c.bottom);
        EXPECT_EQ(top & 0xffffff, c.top);
    }
}

TEST_F(Colours, OnlyAskedAndAllocatedOutputsAreWritten) {
    XColor white{0, 65535, 65535, 65535, 0, 0};
    unsigned long top = 7;
    MLBlurColors(conn.get(), conn->colormap, &white, nullptr, 0, nullptr, &top);
    EXPECT_EQ(top & 0xffffff, 0xf5f5f5u);

    // A colormap that does not exist: every allocation fails.
    unsigned long select = 7, bottom = 7;
    top = 7;
    {
        qortest::ErrorTrap trap(display());
        MLBlurColors(conn.get(), static_cast<Colormap>(0x1fffff0), &white, &select, 0, &bottom, &top);
        EXPECT_NE(trap.sync(), 0);
    }
    EXPECT_EQ(select, 7u);
    EXPECT_EQ(bottom, 7u);
    EXPECT_EQ(top, 7u);
}

}  // namespace
