// The icon box's arithmetic: whole cells a viewport shows, the icon area's
// size held to 16 bits, and a drop-site record with its flags rewritten.
#include <gtest/gtest.h>

#include "wm/iconbox/iconbox.h"

namespace {

TEST(IconBoxArithmetic, VisibleCellsAndAreaSizes) {
    struct Case {
        int viewport, margin, cell, visible;
    };
    for (const Case& c : {Case{462, 6, 76, 6}, Case{461, 6, 76, 5}, Case{97, 3, 94, 1}, Case{96, 3, 94, 0},
                          Case{2, 3, 94, 0}, Case{500, 6, 0, 0}, Case{500, 6, -4, 0}})
        EXPECT_EQ(wm_iconbox_visible_count(c.viewport, c.margin, c.cell), c.visible)
            << c.viewport << " " << c.margin << " " << c.cell;

    struct Size {
        int count, cell, margin, size;
    };
    for (const Size& s :
         {Size{0, 76, 6, 6}, Size{6, 76, 6, 462}, Size{2, 94, 3, 191}, Size{-1, 94, 3, 3}, Size{1000, 94, 3, 32767}})
        EXPECT_EQ(wm_iconbox_area_size(s.count, s.cell, s.margin), s.size) << s.count << " x " << s.cell;
}

TEST(IconBoxArithmetic, DropSiteRecordIsMarkedForwarded) {
    long record[9] = {};
    wm_iconbox_site_record(record, 0x400005, 7, 0x5, 19, -75, 70, 91);
    const long expected[9] = {0x400005, 7, 0x9, 0, 1, 19, -75, 70, 91};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(record[i], expected[i]) << "item " << i;
}

}  // namespace
