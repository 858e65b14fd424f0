// The arithmetic of drags: the rectangle the pointer is held in for each
// handle, the outline each handle gives, the handle a keyboard resize picks
// from where the pointer leaves the frame, and the feedback texts.
#include <gtest/gtest.h>

#include <string>

#include "wm/dynamics/dynamics.h"

namespace {

bool operator==(const WmBounds& a, const WmBounds& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool operator==(const WmRect& a, const WmRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A frame at (100, 50), 200 x 150: right x1 = 299, bottom y1 = 199; sizes
// 40..500 wide, 30..400 high; a 1024 x 768 screen.
constexpr WmRect kFrame{100, 50, 200, 150};

TEST(DynamicsGeometry, PointerBoundsPerHandle) {
    const WmBounds expected[8] = {
        {0, 0, 259, 169},     // NW: free up and left, at least the minimum
        {100, 0, 100, 169},   // N: x held at the left edge
        {140, 0, 600, 169},   // NE
        {140, 50, 600, 50},   // E: y held
        {140, 80, 600, 450},  // SE
        {100, 80, 100, 450},  // S: x held, so no sideways drag
        {0, 80, 259, 450},    // SW
        {0, 50, 259, 50},     // W
    };
    for (int handle = 0; handle < 8; ++handle)
        EXPECT_TRUE(wm_resize_bounds(handle, kFrame, 40, 30, 500, 400, 1024, 768) == expected[handle]) << handle;
    // The screen's edge limits the growth.
    const WmBounds se = wm_resize_bounds(4, kFrame, 40, 30, 5000, 5000, 1024, 768);
    EXPECT_EQ(se.right, 1024);
    EXPECT_EQ(se.bottom, 768);
}

TEST(DynamicsGeometry, OutlinePerHandleKeepsTheOppositeSide) {
    const WmRect outline = kFrame;
    // Pointer at (80, 30) for the handles that move the left or top edge, at
    // (350, 260) for those that move the right or bottom edge.
    EXPECT_TRUE(wm_resize_outline(0, 80, 30, kFrame, outline) == (WmRect{80, 30, 220, 170}));
    EXPECT_TRUE(wm_resize_outline(1, 80, 30, kFrame, outline) == (WmRect{100, 30, 200, 170}));
    EXPECT_TRUE(wm_resize_outline(2, 350, 30, kFrame, outline) == (WmRect{100, 30, 250, 170}));
    EXPECT_TRUE(wm_resize_outline(3, 350, 30, kFrame, outline) == (WmRect{100, 50, 250, 150}));
    EXPECT_TRUE(wm_resize_outline(4, 350, 260, kFrame, outline) == (WmRect{100, 50, 250, 210}));
    EXPECT_TRUE(wm_resize_outline(5, 350, 260, kFrame, outline) == (WmRect{100, 50, 200, 210}));
    EXPECT_TRUE(wm_resize_outline(6, 80, 260, kFrame, outline) == (WmRect{80, 50, 220, 210}));
    EXPECT_TRUE(wm_resize_outline(7, 80, 260, kFrame, outline) == (WmRect{80, 50, 220, 150}));
}

TEST(DynamicsGeometry, HandleGravityIsTheOppositeSide) {
    const int16_t expected[8] = {9, 8, 7, 4, 1, 2, 3, 6};
    for (int handle = 0; handle < 8; ++handle) EXPECT_EQ(wm_handle_gravity[handle], expected[handle]);
}

TEST(DynamicsGeometry, KeyboardResizeZones) {
    // Corner size 10: leaving within 10 pixels of a corner picks the corner.
    struct Case {
        int x, y, handle;
    } cases[] = {
        {95, 45, 0},   {105, 49, 0},  {200, 49, 1},  {295, 49, 2}, {300, 55, 2},   {300, 120, 3},
        {300, 195, 4}, {200, 200, 5}, {105, 200, 6}, {99, 120, 7}, {150, 100, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(wm_resize_zone(c.x, c.y, kFrame, 10), c.handle) << c.x << "," << c.y;
}

TEST(DynamicsGeometry, FeedbackTextsAreCapped) {
    char text[64];
    wm_feedback_position_text(text, sizeof text, 12, -34);
    EXPECT_EQ(std::string(text), "( 12 , -34 )");
    wm_feedback_position_text(text, sizeof text, 123456, -123456);
    EXPECT_EQ(std::string(text), "( 9999 , -9999 )");
    wm_feedback_size_text(text, sizeof text, 80, 24);
    EXPECT_EQ(std::string(text), "80 x 24");
    wm_feedback_size_text(text, sizeof text, 99990, -3);
    EXPECT_EQ(std::string(text), "9999 x 0");
}

}  // namespace
