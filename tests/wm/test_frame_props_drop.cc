// Drag-and-drop interest: which of a client's sites the frame takes up, the
// bounds every site is read within, and the copy written on the frame and
// icon windows.
#include "tests/wm/test_frame_props_b.h"

namespace {

using frame_props::FramePropsB;

// An arbitrary window id is written into every site and must come back unchanged in the copies.
constexpr long kDropWindow = 0x400123;
constexpr const char* kInterest = "_SUN_DRAGDROP_INTEREST";

class DropInterest : public FramePropsB {
protected:
    void SetUp() override {
        FramePropsB::SetUp();
        if (HasFatalFailure()) return;
        interest = wm_atoms[WM_ATOM_SUN_DRAGDROP_INTEREST];
        // The frame and icon windows get different sizes, so each copy can be seen carrying its
        // own window's width and height.
        frame->window = make_window(0, 0);
        frame->width = 200;
        frame->height = 150;
        icon.window = make_window(0, 0);
        icon.width = 64;
        icon.height = 48;
        frame->icon = &icon;
    }

    std::vector<long> copy_on(long site, long flags, long width, long height) {
        // Each expected copy is a single rectangle site at the origin covering the whole window,
        // led by the version 0 and a site count of 1.
        return {0, 1, kDropWindow, site, flags, 0, 1, 0, 0, width, height};
    }

    Atom interest = None;
    // The icon starts zeroed, with only a window and a size filled in.
    MLObject icon{};
};

// Rectangle sites use four words per area and window-list sites one word per window. In the
// overflow case, 0x40000001 rectangles would need more words than 32 bits can count.
struct SiteCase {
    const char* name;
    std::vector<long> items;
    bool taken;
    long site;   // when taken
    long flags;  // as the client gave them
};

// Site words: drop window, site id, flags, area type, count, then the areas.
const SiteCase kSiteCases[] = {
    {"one rectangle site that takes drops", {0, 1, kDropWindow, 7, 0x5, 0, 1, 1, 2, 3, 4}, true, 7, 0x5},
    {"the only site lacks flag 0x4", {0, 1, kDropWindow, 7, 0x1, 0, 1, 1, 2, 3, 4}, false, 0, 0},
    {"second site taken after a rectangle site without the flag",
     {0, 2, kDropWindow, 7, 0x1, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, kDropWindow, 9, 0x6, 0, 1, 1, 1, 1, 1},
     true,
     9,
     0x6},
    {"second site taken after a window-list site without the flag",
     {0, 2, kDropWindow, 7, 0x0, 1, 3, 11, 12, 13, kDropWindow, 9, 0x4, 1, 1, 14},
     true,
     9,
     0x4},
    {"a rectangle count past the end ends the walk before a good site",
     {0, 2, kDropWindow, 7, 0x1, 0, 100, 1, 2, 3, 4, kDropWindow, 9, 0x4, 0, 1, 1, 1, 1, 1},
     false,
     0,
     0},
    {"a good site whose last rectangle is cut short",
     {0, 1, kDropWindow, 7, 0x4, 0, 2, 1, 2, 3, 4, 5, 6, 7},
     false,
     0,
     0},
    {"a window count past the end", {0, 1, kDropWindow, 7, 0x4, 1, 5, 1, 2}, false, 0, 0},
    {"a negative count", {0, 1, kDropWindow, 7, 0x4, 0, -1, 1, 2, 3, 4}, false, 0, 0},
    {"a count whose words overflow 32 bits", {0, 1, kDropWindow, 7, 0x4, 0, 0x40000001, 1, 2, 3, 4}, false, 0, 0},
    {"an unknown area type ends the walk",
     {0, 2, kDropWindow, 7, 0x1, 2, 0, kDropWindow, 9, 0x4, 0, 1, 1, 1, 1, 1},
     false,
     0,
     0},
    {"more sites declared than present", {0, 3, kDropWindow, 7, 0x1, 0, 1, 1, 2, 3, 4}, false, 0, 0},
    {"a site header cut short", {0, 1, kDropWindow, 7, 0x4, 0}, false, 0, 0},
    {"version other than 0", {1, 1, kDropWindow, 7, 0x4, 0, 1, 1, 2, 3, 4}, false, 0, 0},
    {"no sites", {0, 0, kDropWindow, 7, 0x4, 0, 1, 1, 2, 3, 4}, false, 0, 0},
    {"a lone version word", {0}, false, 0, 0},
};

TEST_F(DropInterest, TakesTheFirstSiteThatTakesDropsWithinTheWordsRead) {
    for (const SiteCase& c : kSiteCases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh frame with its own window and size, so no flag or copy carries
        // over from an earlier case.
        WmFrame* f = new_frame();
        f->window = make_window(0, 0);
        f->width = 200;
        f->height = 150;
        set_longs(f->client, kInterest, kInterest, 32, c.items);
        // With 0 as the second argument the client's property is read. With a nonzero one, as
        // later tests show, the interest and its copies are dropped even though the property is
        // still there.
        wm_frame_read_drop_interest(f, 0);
        EXPECT_EQ((f->frame_flags & WM_FRAME_DROP_INTEREST) != 0, c.taken);
        if (c.taken) {
            EXPECT_EQ(f->drop.window, static_cast<Window>(kDropWindow));
            EXPECT_EQ(f->drop.site, c.site);
            EXPECT_EQ(f->drop.flags, c.flags);
            // The copy carries the client's flags with 0x4 cleared and 0x8 set, so 0x5 becomes
            // 0x9.
            EXPECT_EQ(longs_of(f->window, interest), copy_on(c.site, (c.flags & ~0x4L) | 0x8, 200, 150));
        } else {
            EXPECT_TRUE(longs_of(f->window, interest).empty());
        }
    }
}

TEST_F(DropInterest, PropertiesOfAnotherTypeOrFormatAreAbsent) {
    const std::vector<long> good = {0, 1, kDropWindow, 7, 0x4, 0, 1, 1, 2, 3, 4};
    // The words are valid, but a property of type INTEGER, or one in format 16, is treated as no
    // interest.
    set_longs(frame->client, kInterest, "INTEGER", 32, good);
    wm_frame_read_drop_interest(frame, 0);
    EXPECT_FALSE(frame->frame_flags & WM_FRAME_DROP_INTEREST);
    set_longs(frame->client, kInterest, kInterest, 16, good);
    wm_frame_read_drop_interest(frame, 0);
    EXPECT_FALSE(frame->frame_flags & WM_FRAME_DROP_INTEREST);
    XDeleteProperty(display, frame->client, interest);
    wm_frame_read_drop_interest(frame, 0);
    EXPECT_FALSE(frame->frame_flags & WM_FRAME_DROP_INTEREST);
    EXPECT_TRUE(longs_of(frame->window, interest).empty());
}

TEST_F(DropInterest, CopiesGoOnFrameAndIconWindowsWithTheirOwnSizesAndAreDeletedTogether) {
    // A window-list site naming one window is taken; its flags 0x7 become 0xb in the copy, which
    // is still a rectangle covering the frame.
    set_longs(frame->client, kInterest, kInterest, 32, {0, 1, kDropWindow, 3, 0x7, 1, 1, 55});
    wm_frame_read_drop_interest(frame, 0);
    Atom type = None;
    EXPECT_EQ(longs_of(frame->window, interest, &type), copy_on(3, 0xb, 200, 150));
    EXPECT_EQ(type, interest);
    EXPECT_EQ(longs_of(icon.window, interest), copy_on(3, 0xb, 64, 48));

    // A size change rewrites only the copy asked for.
    frame->width = 320;
    icon.width = 80;
    // The first flag rewrites the frame window's copy and the second the icon's, so each call here
    // updates only the one asked for.
    wm_frame_write_sunddi(frame, 1, 0);
    EXPECT_EQ(longs_of(frame->window, interest), copy_on(3, 0xb, 320, 150));
    EXPECT_EQ(longs_of(icon.window, interest), copy_on(3, 0xb, 64, 48));
    wm_frame_write_sunddi(frame, 0, 1);
    EXPECT_EQ(longs_of(icon.window, interest), copy_on(3, 0xb, 80, 48));

    wm_frame_read_drop_interest(frame, 1);
    EXPECT_FALSE(frame->frame_flags & WM_FRAME_DROP_INTEREST);
    EXPECT_TRUE(longs_of(frame->window, interest).empty());
    EXPECT_TRUE(longs_of(icon.window, interest).empty());

    // Without the interest nothing is written.
    wm_frame_write_sunddi(frame, 1, 1);
    EXPECT_TRUE(longs_of(frame->window, interest).empty());
}

TEST_F(DropInterest, AnIconWithoutAWindowGetsNoCopy) {
    Window icon_window = icon.window;
    // The icon's window id is kept aside so the test can check afterwards that no copy was put on
    // it.
    icon.window = None;
    // A rectangle site with zero areas is still taken, and its flags 0x4 become 0x8.
    set_longs(frame->client, kInterest, kInterest, 32, {0, 1, kDropWindow, 3, 0x4, 0, 0});
    wm_frame_read_drop_interest(frame, 0);
    EXPECT_EQ(longs_of(frame->window, interest), copy_on(3, 0x8, 200, 150));
    EXPECT_TRUE(longs_of(icon_window, interest).empty());
    // Even with no icon at all, dropping the interest still deletes the frame window's copy.
    frame->icon = nullptr;
    wm_frame_read_drop_interest(frame, 1);
    EXPECT_TRUE(longs_of(frame->window, interest).empty());
}

}  // namespace
