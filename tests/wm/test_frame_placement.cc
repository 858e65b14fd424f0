// Cascade placement: new windows without a position of their own take the
// first free entry of the screen's cascade table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "wm/frame/frame.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

class FramePlacement : public testing::Test {
protected:
    void SetUp() override {
        // The screen is zero-filled, so the cascade table and its count start out null and zero
        // until make_table sets them. Pointing wm_sinfo at it is what lets wm_place_grid_take find
        // this screen.
        screen = static_cast<WmScreen*>(std::calloc(1, sizeof(WmScreen)));
        ASSERT_NE(screen, nullptr);
        wm_sinfo = screen;
    }
    void TearDown() override {
        wm_sinfo = nullptr;
        std::free(screen);
        // Frames are freed only at teardown, because a taken table entry keeps the frame's address
        // in in_use until the test ends.
        for (WmFrame* frame : frames) std::free(frame);
    }

    // A table whose entry i is at (40 + 10 i, 60 + 10 i), held where held[i].
    void make_table(const std::vector<bool>& held) {
        // assign discards the previous case's entries. Entry i sits ten pixels further along each
        // axis than entry i-1, so entry 2 is at (60, 80).
        entries.assign(held.size(), WmCascadeEntry{});
        for (size_t i = 0; i < held.size(); ++i) {
            entries[i].x = static_cast<int16_t>(40 + 10 * i);
            entries[i].y = static_cast<int16_t>(60 + 10 * i);
            entries[i].in_use = held[i] ? 1 : 0;
        }
        // An empty held list gives a null table with count 0, which is the "no table" case.
        screen->cascade = entries.empty() ? nullptr : entries.data();
        screen->cascade_count = static_cast<int16_t>(entries.size());
    }

    WmFrame* new_frame() {
        auto* frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
        // -1 means no slot, so a test can tell whether placement assigned one.
        frame->cascade_slot = -1;
        frames.push_back(frame);
        return frame;
    }

    WmScreen* screen = nullptr;
    std::vector<WmCascadeEntry> entries;
    std::vector<WmFrame*> frames;
};

TEST_F(FramePlacement, TakesTheFirstFreeEntryInTableOrder) {
    struct Case {
        const char* what;
        std::vector<bool> held;
        int slot;  // -1: none free
        int x, y;
    };
    // When no entry is free, the expected slot is -1 and the position is (100, 100). x and y start
    // at -1, so the call must write that fallback itself.
    const Case cases[] = {
        {"empty table", {false, false, false}, 0, 40, 60},
        {"first held", {true, false, false}, 1, 50, 70},
        {"a hole before free ones", {true, false, true, false}, 1, 50, 70},
        {"only the last free", {true, true, true, false}, 3, 70, 90},
        {"all held", {true, true, true}, -1, 100, 100},
        {"no table", {}, -1, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_table(c.held);
        // This copy is taken before placing, so every entry other than the taken one can be
        // checked as unchanged afterwards.
        const std::vector<WmCascadeEntry> before = entries;
        WmFrame* frame = new_frame();
        int x = -1, y = -1;
        wm_place_grid_take(frame, &x, &y);
        EXPECT_EQ(frame->cascade_slot, c.slot);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        // Only the taken entry changes, and it is held by this frame.
        for (size_t i = 0; i < entries.size(); ++i) {
            // The taken entry's in_use holds the frame's address as an integer, not just 1.
            if (static_cast<int>(i) == c.slot)
                EXPECT_EQ(entries[i].in_use, reinterpret_cast<intptr_t>(frame));
            else
                EXPECT_EQ(entries[i].in_use, before[i].in_use) << "entry " << i;
        }
    }
}

TEST_F(FramePlacement, SuccessiveWindowsTakeSuccessiveEntriesAndAFreedOneAgain) {
    make_table({false, false, false});
    struct Step {
        int free_slot;  // freed before the window is placed, -1 none
        int slot, x, y;
    };
    // Three windows take entries 0, 1 and 2, at (40,60), (50,70) and (60,80). The fourth finds
    // none and gets (100,100) with slot -1. After entry 1 is freed, the fifth takes it back at
    // (50,70), and the sixth again finds nothing.
    const Step steps[] = {
        {-1, 0, 40, 60}, {-1, 1, 50, 70}, {-1, 2, 60, 80}, {-1, -1, 100, 100}, {1, 1, 50, 70}, {-1, -1, 100, 100},
    };
    for (const Step& step : steps) {
        // Only in_use is cleared; the entry's position stays as it was.
        if (step.free_slot >= 0) entries[static_cast<size_t>(step.free_slot)].in_use = 0;
        WmFrame* frame = new_frame();
        int x = 0, y = 0;
        wm_place_grid_take(frame, &x, &y);
        EXPECT_EQ(frame->cascade_slot, step.slot);
        EXPECT_EQ(x, step.x);
        EXPECT_EQ(y, step.y);
    }
}

}  // namespace
