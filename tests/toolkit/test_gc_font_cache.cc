// The GC cache (sharing rules, counts, modes) and the font cache
// (case-insensitive reuse, counts, the default fonts).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/capture.h"
#include "tests/toolkit/toolkit_fixture.h"

namespace {

// Each test gets its own connection to a depth-24 server; the depth test relies on this when it
// expects 24 for the private window.
class Caches : public ToolkitServer<24> {
protected:
    void SetUp() override {
        // ASSERT_NE in SetUp stops the test before its body runs, so no test reads through a null
        // connection.
        conn = connect();
        ASSERT_NE(conn, nullptr);
    }
    // The values are taken by copy, so each call passes the address of its own copy. MLGCShared
    // asks the cache to reuse an equal GC of the same depth rather than make a new one.
    MLGCRec* shared(Drawable drawable, unsigned long mask, XGCValues values) {
        return MLCreateGC(conn.get(), drawable, mask, &values, MLGCShared);
    }
    static XGCValues fg(unsigned long pixel) {
        XGCValues v{};
        v.foreground = pixel;
        return v;
    }
    // Counts the records on one cache list by following next links. The tests compare counts taken
    // before and after a call to see whether a GC was linked or unlinked.
    static int length(MLGCRec* list) {
        int n = 0;
        for (; list; list = list->next) ++n;
        return n;
    }
    ConnectionPtr conn;
};

TEST_F(Caches, GCModeOtherThanSharedOrPrivateMakesNothing) {
    // The counts are taken first because the connection may already hold GCs of its own, so only
    // the change is checked.
    int shared_before = length(conn->shared_gcs), private_before = length(conn->private_gcs);
    // None of these values is one of the two named modes. Each must return null and link nothing
    // onto either list.
    for (int mode : {0, 3, -1}) {
        XGCValues v = fg(1);
        EXPECT_EQ(MLCreateGC(conn.get(), conn->private_window, GCForeground, &v, mode), nullptr) << mode;
    }
    EXPECT_EQ(length(conn->shared_gcs), shared_before);
    EXPECT_EQ(length(conn->private_gcs), private_before);
}

TEST_F(Caches, SharedRequestsWithEqualValuesShareOneGC) {
    MLGCRec* a = shared(conn->private_window, GCForeground, fg(0x10));
    MLGCRec* b = shared(conn->private_window, GCForeground, fg(0x10));
    MLGCRec* other = shared(conn->private_window, GCForeground, fg(0x11));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Each request that got the GC counts once, so two equal requests give 2.
    EXPECT_EQ(a->refcount, 2);
    // A foreground of 0x11 instead of 0x10 makes the values differ, so a second GC is made.
    EXPECT_NE(other, a);
    // The root and the private window have the same depth here.
    EXPECT_EQ(shared(DefaultRootWindow(conn->display), GCForeground, fg(0x10)), a);
    // The third equal request, made through the root window, raises the count from 2 to 3.
    EXPECT_EQ(a->refcount, 3);
}

TEST_F(Caches, SharedGCsOfDifferentDepthsAreDistinct) {
    // A one-bit pixmap is a drawable of depth 1, so a GC for it cannot serve the 24-bit window
    // even when the values are equal.
    Pixmap bitmap = XCreatePixmap(conn->display, conn->private_window, 4, 4, 1);
    MLGCRec* deep = shared(conn->private_window, GCForeground, fg(1));
    MLGCRec* flat = shared(bitmap, GCForeground, fg(1));
    ASSERT_NE(deep, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(deep, flat);
    EXPECT_EQ(deep->depth, 24);
    EXPECT_EQ(flat->depth, 1);
    // Only the depth-1 GC and the pixmap are released here; the deep GC stays on the connection.
    MLFreeGC(flat);
    XFreePixmap(conn->display, bitmap);
}

TEST_F(Caches, SubsetRequestReusesAGCOnlyWhenItsOtherComponentsAreDefaults) {
    XGCValues at_default = fg(0x20);
    at_default.line_width = 0;  // the protocol default
    MLGCRec* cached = shared(conn->private_window, GCForeground | GCLineWidth, at_default);
    // The cached GC names line width too, but at its default, so a request naming only the
    // foreground matches it.
    EXPECT_EQ(shared(conn->private_window, GCForeground, fg(0x20)), cached);

    XGCValues wide = fg(0x30);
    wide.line_width = 3;
    MLGCRec* wide_gc = shared(conn->private_window, GCForeground | GCLineWidth, wide);
    // Line width 3 is not the default, so a request that leaves line width out cannot reuse the
    // wide GC and gets another.
    MLGCRec* plain = shared(conn->private_window, GCForeground, fg(0x30));
    EXPECT_NE(plain, wide_gc);
}

TEST_F(Caches, FontZeroMeansTheDefaultFontAndStillShares) {
    XGCValues v = fg(0x40);
    v.font = 0;
    MLGCRec* a = shared(conn->private_window, GCForeground | GCFont, v);
    MLGCRec* b = shared(conn->private_window, GCForeground | GCFont, v);
    ASSERT_NE(a, nullptr);
    // Two requests with font 0 must find the same GC, just as requests with a real font would.
    EXPECT_EQ(a, b);
}

TEST_F(Caches, FreeingDropsOneReferenceAndTheLastUnlinks) {
    MLGCRec* gc = shared(conn->private_window, GCForeground, fg(0x50));
    // Two extra references on top of the one from creation give 3.
    MLRefGC(gc);
    MLRefGC(gc);
    ASSERT_EQ(gc->refcount, 3);
    // One free lowers the count from 3 to 2. The GC stays listed, and the equal request that
    // follows finds it and raises the count back to 3.
    MLFreeGC(gc);
    EXPECT_EQ(gc->refcount, 2);
    EXPECT_EQ(shared(conn->private_window, GCForeground, fg(0x50)), gc);
    int before = length(conn->shared_gcs);
    // Three frees are needed because the lookup above added a reference back: 3 down to 0. Only
    // then is the GC unlinked, so the list shrinks by exactly one.
    for (int i = 0; i < 3; ++i) MLFreeGC(gc);
    EXPECT_EQ(length(conn->shared_gcs), before - 1);
}

// Every menu takes references on the shared GCs and fonts: an rc file of
// tens of thousands of menus takes more than 16 bits count, and each one
// is kept until its last release.
TEST_F(Caches, MoreReferencesThanSixteenBitsCountAreAllKept) {
    // 70000 is above 65535, the largest count 16 bits can hold.
    constexpr int kReferences = 70000;
    MLGCRec* gc = shared(conn->private_window, GCForeground, fg(0x70));
    MLFontRec* font = MLCreateFont(conn.get(), "fixed", nullptr);
    ASSERT_NE(gc, nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(gc->refcount, 1);
    const int32_t font_references = font->refcount;  // the connection may hold "fixed" too
    // The loop starts at 1, so together with the creation reference each object ends up holding
    // kReferences references.
    for (int i = 1; i < kReferences; ++i) {
        MLRefGC(gc);
        MLRefFont(font);
    }
    const int gcs = length(conn->shared_gcs);
    // Standard error is captured while the references drop. A bogus-count report here would show
    // up as text, and the test expects none.
    qortest::StderrCapture capture;
    for (int i = 1; i < kReferences; ++i) {
        MLFreeGC(gc);
        MLFreeFont(font);
    }
    EXPECT_EQ(gc->refcount, 1);
    EXPECT_EQ(font->refcount, font_references);
    EXPECT_EQ(length(conn->shared_gcs), gcs);
    // This last free takes the GC from 1 to 0 and unlinks it from the shared list.
    MLFreeGC(gc);
    MLFreeFont(font);
    EXPECT_EQ(length(conn->shared_gcs), gcs - 1);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(Caches, BogusGCCountIsReportedAndLeftAlone) {
    MLGCRec* gc = shared(conn->private_window, GCForeground, fg(0x60));
    // A count of 0 cannot be lowered. The free must report the count and the object's address on
    // standard error and leave the record linked.
    gc->refcount = 0;
    qortest::StderrCapture capture;
    MLFreeGC(gc);
    char expected[80];
    snprintf(expected, sizeof expected, "ml:  bogus gc refcnt 0 on object 0x%lx\n",
             reinterpret_cast<unsigned long>(gc));
    EXPECT_EQ(capture.text(), expected);
    // The count is set back to 1 so the record holds a valid count once the check is done.
    gc->refcount = 1;
}

TEST_F(Caches, PrivateGCsAreNeverShared) {
    XGCValues v = fg(0x70);
    // Private GCs are never matched against one another. Each creation makes a new GC with a count
    // of 1.
    MLGCRec* p1 = MLCreateGC(conn.get(), conn->private_window, GCForeground, &v, MLGCPrivate);
    MLGCRec* p2 = MLCreateGC(conn.get(), conn->private_window, GCForeground, &v, MLGCPrivate);
    // The shared lookup does not find either private GC, even though the values are equal.
    MLGCRec* s = shared(conn->private_window, GCForeground, fg(0x70));
    EXPECT_NE(p1, p2);
    EXPECT_NE(s, p1);
    EXPECT_NE(s, p2);
    EXPECT_EQ(p1->refcount, 1);
}

TEST_F(Caches, SharedGCChangesOnlyWhenAsked) {
    MLGCRec* gc = shared(conn->private_window, GCForeground, fg(0x80));
    XGCValues wide{};
    wide.line_width = 5;
    // Without MLGCChangeShared, a change to a shared GC is not applied. The server still reports
    // line width 0, and the record's mask keeps only GCForeground.
    MLChangeGC(gc, GCLineWidth, &wide, 0);
    XGCValues now{};
    XGetGCValues(conn->display, gc->gc, GCLineWidth, &now);
    EXPECT_EQ(now.line_width, 0);
    EXPECT_EQ(gc->mask, static_cast<unsigned long>(GCForeground));
    // With the flag, the change reaches the server GC, and the mask gains GCLineWidth.
    MLChangeGC(gc, GCLineWidth, &wide, MLGCChangeShared);
    XGetGCValues(conn->display, gc->gc, GCLineWidth, &now);
    EXPECT_EQ(now.line_width, 5);
    EXPECT_EQ(gc->mask, static_cast<unsigned long>(GCForeground | GCLineWidth));

    XGCValues v = fg(0x90);
    MLGCRec* mine = MLCreateGC(conn.get(), conn->private_window, GCForeground, &v, MLGCPrivate);
    MLCopyGC(gc, GCLineWidth, mine, 0);  // private: copied without the flag
    XGetGCValues(conn->display, mine->gc, GCLineWidth, &now);
    EXPECT_EQ(now.line_width, 5);
}

TEST_F(Caches, FontNamesMatchWithoutRegardToCase) {
    MLFontRec* fixed = MLCreateFont(conn.get(), "fixed", nullptr);
    ASSERT_NE(fixed, nullptr);
    // Other spellings of the name find the same record, each adding a reference, so the count
    // reaches 3. The stored name keeps the first spelling.
    EXPECT_EQ(MLCreateFont(conn.get(), "FIXED", nullptr), fixed);
    EXPECT_EQ(MLCreateFont(conn.get(), "Fixed", nullptr), fixed);
    EXPECT_EQ(fixed->refcount, 3);
    EXPECT_STREQ(fixed->name, "fixed");
    MLFontRec* other = MLCreateFont(conn.get(), "8x13", nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, fixed);
    // A name the server does not know, or a null connection, gives null instead of a record.
    EXPECT_EQ(MLCreateFont(conn.get(), "no-such-font-anywhere", nullptr), nullptr);
    EXPECT_EQ(MLCreateFont(nullptr, "fixed", nullptr), nullptr);
}

TEST_F(Caches, NullNameIsTheDefaultFontWhichNoNameFinds) {
    // A null name returns the connection's default font. A count of 2 means one reference was
    // already held before this call added its own.
    MLFontRec* font = MLCreateFont(conn.get(), nullptr, nullptr);
    EXPECT_EQ(font, conn->default_font);
    EXPECT_EQ(font->refcount, 2);
    // An empty string is looked up as a name. It does not reach the default font, and it finds
    // nothing.
    EXPECT_EQ(MLCreateFont(conn.get(), "", nullptr), nullptr);
    MLFreeFont(font);
}

TEST_F(Caches, FreeingAFontDropsOneReferenceAndReportsBogusCounts) {
    MLFontRec* font = MLCreateFont(conn.get(), "fixed", nullptr);
    MLRefFont(font);
    // The free after MLRefFont takes the count back to 1, and the record is still at the head of
    // the connection's font list.
    MLFreeFont(font);
    EXPECT_EQ(font->refcount, 1);
    EXPECT_EQ(conn->fonts, font);
    // The last free unlinks the record, so the list head moves elsewhere.
    MLFreeFont(font);
    EXPECT_NE(conn->fonts, font);
    MLFontRec* again = MLCreateFont(conn.get(), "fixed", nullptr);
    // A count of -1 is forced so that the free reports it instead of lowering it.
    again->refcount = -1;
    qortest::StderrCapture capture;
    MLFreeFont(again);
    char expected[80];
    snprintf(expected, sizeof expected, "ml:  bogus font refcnt -1 on object 0x%lx\n",
             reinterpret_cast<unsigned long>(again));
    EXPECT_EQ(capture.text(), expected);
    again->refcount = 1;
}

TEST_F(Caches, ExistingFontPrefersTheFontThenTheTextFontThenTheDefault) {
    // With neither common.font nor common.textFont set, the lookup falls back to the default font.
    EXPECT_EQ(MLGetExistingFont(conn.get(), 0), conn->default_font);
    MLFontRec* proportional = MLCreateFont(conn.get(), "variable", nullptr);
    MLFontRec* fixed = MLCreateFont(conn.get(), "fixed", nullptr);
    ASSERT_NE(proportional, nullptr);
    ASSERT_NE(fixed, nullptr);
    conn->common.font = proportional;
    EXPECT_EQ(MLGetExistingFont(conn.get(), 0), proportional);
    // Asking with 1 uses common.textFont. While that is unset, the result is the default font, not
    // common.font.
    EXPECT_EQ(MLGetExistingFont(conn.get(), 1), conn->default_font);
    conn->common.textFont = fixed;
    EXPECT_EQ(MLGetExistingFont(conn.get(), 1), fixed);
    EXPECT_EQ(proportional->refcount, 2);
    conn->common.font = conn->common.textFont = nullptr;
}

// Each case sets the connection's resolution and the fixed-width flag, then expects one font name.
// At 100 the proportional name asks size 100, at 75 it asks size 120, and the fixed-width case at
// 100 gives "8x13".
TEST_F(Caches, DefaultFontFollowsResolutionAndFixedWidth) {
    struct Case {
        int resolution;
        int fixed;
        const char* name;
    } cases[] = {
        {100, 0, "-adobe-helvetica-bold-r-normal--*-100-*-*-p-*-iso8859-1"},
        {75, 0, "-adobe-helvetica-bold-r-normal--*-120-*-*-p-*-iso8859-1"},
        {100, 1, "8x13"},
    };
    for (const Case& c : cases) {
        conn->resolution = c.resolution;
        MLFontRec* font = MLGetDefaultFont(conn.get(), 0, c.fixed);
        ASSERT_NE(font, nullptr) << c.name;
        EXPECT_STREQ(font->name, c.name);
        // Each returned font is freed so that references do not build up from one case to the
        // next.
        MLFreeFont(font);
    }
}

}  // namespace
