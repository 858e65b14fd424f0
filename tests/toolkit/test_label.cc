// Labels on a real server: title lines read back pixel by pixel against the
// pinned font, redrawing only on a real change, placement, and the labels
// dialogues insert.
#include "tests/toolkit/drawing_fixture.h"

#include <cstring>
#include <string>

#include "toolkit/object/object_private.h"
#include "toolkit/widgets/label.h"

namespace {

using namespace drawtest;

// make() creates a label with the given arguments and, unless map is 0, manages it and waits until
// it has been exposed and drawn. mark() and marked() show whether a later change redrew the
// window.
class Labels : public DrawingServer {
protected:
    // Labels on a white background of their own (a top-level window would
    // show the root through the toolkit's parent-relative background).
    MLLabel* make(std::vector<MLArg> args, int map = 1) {
        // The white canvas is made once, on the first label, and its pixmap serves as the
        // background of every label in the test.
        if (!pixmap) canvas(8, 8, kWhite);
        // The background pixmap is put first in the argument list, ahead of the caller's
        // arguments.
        args.insert(args.begin(), {MLArgBackgroundPixmap, static_cast<intptr_t>(pixmap)});
        auto* label =
            keep(static_cast<MLLabel*>(MLCreateLabel(conn.get(), nullptr, args.data(), static_cast<int>(args.size()))));
        EXPECT_NE(label, nullptr);
        // Unmapped labels are returned at once, without waiting for an Expose.
        if (!map) return label;
        // The label is managed and then the test pumps events until it is exposed. Settling
        // afterwards lets pixel reads see the label's finished drawing rather than a partial one.
        _MLManageObject(label, 1);
        EXPECT_TRUE(pump_until([&] { return (label->flags & MLObjectExposed) != 0; }));
        settle();
        return label;
    }
    static intptr_t text(const char* s) { return reinterpret_cast<intptr_t>(s); }

    // A paint mark the label's own drawing would wipe out.
    void mark(MLLabel* label) {
        XGCValues values{};
        values.foreground = kRed;
        // The red fill covers the whole window, so any redraw by the label replaces at least the
        // top-left pixel.
        GC gc = XCreateGC(display(), label->window, GCForeground, &values);
        XFillRectangle(display(), label->window, gc, 0, 0, static_cast<unsigned>(label->width),
                       static_cast<unsigned>(label->height));
        XFreeGC(display(), gc);
        XSync(display(), False);
    }
    // Reading only the top-left pixel is enough, because the fill covered the whole window.
    bool marked(MLLabel* label) { return pixels(label->window, 0, 0, 1, 1).at(0, 0) == kRed; }
};

TEST_F(Labels, TitleLinesAreEtchedOnEachSideOfTheText) {
    // "fixed": 6 pixels a character (blanks too), ascent 11, descent 2, and
    // so are its largest character's; the text's baseline is at 11, the
    // lines' first row 5 above it.
    struct Case {
        const char* text;  // null: no text
        int width;
        int drawn, label_x;
    } cases[] = {{"Title", 200, 30, 85}, {"A", 61, 6, 27}, {nullptr, 120, 0, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no text)");
        MLLabel* label = make({{MLArgX, 10},
                               {MLArgY, 10},
                               {MLArgWidth, c.width},
                               {MLArgHeight, 0},
                               {MLArgLabel, text(c.text)},
                               {MLArgTitleLines, 1}});
        // A height of 0 asks for the natural height: ascent 11 plus descent 2 gives 13.
        ASSERT_EQ(label->height, 13);
        const int drawn = c.drawn;
        EXPECT_EQ(label->label_x, c.label_x);
        EXPECT_EQ(label->label_y, 11);

        const int blank = 6;
        const int line_y = 6;
        // The lines stop one blank plus 2 pixels before the text and start again the same distance
        // after it. With no text both bounds are 0, so every x counts as part of a line and the
        // lines span the whole width.
        const int left_end = c.text ? label->label_x - blank - 2 : 0;
        const int right_start = c.text ? label->label_x + drawn + blank + 2 : 0;
        const unsigned long upper = foreground_of(conn->bottom_shadow_gc), lower = foreground_of(conn->top_shadow_gc);
        const unsigned long ink = foreground_of(conn->text_gc);
        const Pixels got = pixels(label->window, 0, 0, label->width, label->height);
        const unsigned long paper = kWhite;
        ASSERT_NE(paper, upper);
        ASSERT_NE(paper, ink);
        int text_pixels = 0;
        for (int y = 0; y < got.height; y++)
            for (int x = 0; x < got.width; x++) {
                const bool on_line = (x < left_end || x >= right_start) && (y == line_y || y == line_y + 1);
                const bool in_text = c.text && x >= label->label_x && x < label->label_x + drawn && y >= 0 && y < 13;
                const unsigned long pixel = got.at(x, y);
                if (on_line) {
                    // The upper row takes the bottom-shadow colour and the row under it the
                    // top-shadow colour, which gives the etched look.
                    ASSERT_EQ(pixel, y == line_y ? upper : lower) << "line pixel " << x << "," << y;
                } else if (in_text && pixel == ink) {
                    ++text_pixels;
                } else {
                    ASSERT_EQ(pixel, paper) << "pixel " << x << "," << y;
                }
            }
        EXPECT_EQ(text_pixels > 0, c.text != nullptr);
        destroy(label);
    }
}

TEST_F(Labels, TheSameTextDoesNotRedrawADifferentOneDoes) {
    MLLabel* label = make({{MLArgWidth, 0}, {MLArgHeight, 0}, {MLArgLabel, text("Same")}});
    // A width of 0 asks for the natural width: 4 characters of 6 pixels give 24.
    EXPECT_EQ(label->width, 24);  // four characters of "fixed"
    mark(label);
    MLArg same[] = {{MLArgLabel, text("Same")}};
    MLSetLabel(label, same, 1);
    // The argument is marked consumed even though nothing changed, while the red mark shows that
    // no redraw happened.
    EXPECT_EQ(same[0].code, MLArgConsumed);
    EXPECT_TRUE(marked(label));
    MLArg other[] = {{MLArgLabel, text("Else")}};
    MLSetLabel(label, other, 1);
    // Different text does redraw, and that wipes out the red mark.
    EXPECT_FALSE(marked(label));
    EXPECT_STREQ(label->text, "Else");
    EXPECT_EQ(label->length, 4);
}

TEST_F(Labels, ClearingCentredWaitsForTheNextRecomputation) {
    MLLabel* label = make({{MLArgWidth, 100}, {MLArgHeight, 0}, {MLArgLabel, text("Mid")}});
    const int centred = 41;  // (100 - 18) / 2: "Mid" is 18 pixels of "fixed"
    EXPECT_EQ(label->label_x, centred);
    MLArg off[] = {{MLArgCentred, 0}};
    MLSetLabel(label, off, 1);
    EXPECT_FALSE(label->label_flags & MLLabelCentred);
    // Turning centring off does not move the text yet; label_x keeps its centred value until the
    // next layout.
    EXPECT_EQ(label->label_x, centred);
    MLArg wider[] = {{MLArgWidth, 120}};
    MLSetLabel(label, wider, 1);
    // The width change makes the label place its text again, and without centring it starts at 0.
    EXPECT_EQ(label->label_x, 0);
    MLArg on[] = {{MLArgCentred, 1}};
    MLSetLabel(label, on, 1);
    // Centring again in the new width gives (120 - 18) / 2 = 51.
    EXPECT_EQ(label->label_x, 51);
    MLArg untitled[] = {{MLArgTitleLines, 1}};
    MLSetLabel(label, untitled, 1);
    // Turning title lines on sets the centred flag along with it, and turning them off clears both
    // flags.
    EXPECT_EQ(label->label_flags & (MLLabelCentred | MLLabelTitleLines), MLLabelCentred | MLLabelTitleLines);
    untitled[0] = {MLArgTitleLines, 0};
    MLSetLabel(label, untitled, 1);
    EXPECT_EQ(label->label_flags & (MLLabelCentred | MLLabelTitleLines), 0u);
}

TEST_F(Labels, InsensitiveTextIsDrawnWithTheInsensitiveGC) {
    MLLabel* label = make({{MLArgWidth, 0}, {MLArgHeight, 0}, {MLArgLabel, text("Grey")}, {MLArgSensitive, 0}});
    const Pixels got = pixels(label->window, 0, 0, label->width, label->height);
    const unsigned long grey = foreground_of(conn->insensitive_text_gc), ink = foreground_of(conn->text_gc);
    int greys = 0;
    // No pixel may be in the normal text colour, and at least one must be in the insensitive text
    // colour.
    for (unsigned long pixel : got.values) {
        greys += pixel == grey;
        EXPECT_NE(pixel, ink);
    }
    EXPECT_GT(greys, 0);
}

TEST_F(Labels, DialoguesInsertFixedLabelsInTheirNaturalSize) {
    // The dialogue is 300 by 100 and is never mapped; it serves only as a parent.
    MLLabel* dialogue = make({{MLArgWidth, 300}, {MLArgHeight, 100}}, 0);
    // Without text nothing changes at creation, so nothing is measured.
    struct Case {
        const char* text;
        int width, height;
    } cases[] = {{"Really quit?", 72, 13}, {nullptr, 0, 0}};  // 12 characters of "fixed"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        auto* label = static_cast<MLLabel*>(MLDialogueInsertLabel(dialogue, 12, 34, c.text));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parent, dialogue);
        EXPECT_EQ(label->x, 12);
        EXPECT_EQ(label->y, 34);
        EXPECT_EQ(label->width, c.width);
        EXPECT_EQ(label->height, c.height);
        // A denominator of 0 on every ratio means the label's geometry is kept as given rather
        // than scaled to its parent.
        for (const MLRatio& ratio : label->ratios) EXPECT_EQ(ratio.denominator, 0);
        EXPECT_EQ(label->text != nullptr, c.text != nullptr);
        destroy(label);
    }
    // A null dialogue gives null and creates no label.
    EXPECT_EQ(MLDialogueInsertLabel(nullptr, 0, 0, "x"), nullptr);
    destroy(dialogue);
}

TEST_F(Labels, ANewFontGetsTextGCsOfTheSameColoursInThatFont) {
    MLFontRec* big = MLCreateFont(conn.get(), "10x20", nullptr);
    ASSERT_NE(big, nullptr);
    // The two fonts must differ in ascent, or the placement check further down could not tell them
    // apart.
    ASSERT_NE(big->font->ascent, font->ascent);
    MLLabel* label = make({{MLArgWidth, 0}, {MLArgHeight, 0}, {MLArgLabel, text("Big")}, {MLArgLabelFont, 0}});
    EXPECT_EQ(label->height, 13);  // "fixed"
    MLArg larger[] = {{MLArgLabelFont, reinterpret_cast<intptr_t>(big)}};
    MLSetLabel(label, larger, 1);
    EXPECT_EQ(label->font, big);
    // The test holds one reference and the label holds another, which gives 2. After the label is
    // destroyed the count drops back to 1.
    EXPECT_EQ(big->refcount, 2);
    struct Case {
        const char* label;
        // Member pointers let a single loop compare both of the label's GCs with the matching base
        // GCs of the connection.
        MLGCRec* MLLabel::*gc;
        MLGCRec* MLConnection::*base;
    } cases[] = {{"text", &MLLabel::text_gc, &MLConnection::text_gc},
                 {"insensitive", &MLLabel::insensitive_gc, &MLConnection::insensitive_text_gc}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        XGCValues made{}, base{};
        XGetGCValues(display(), (label->*c.gc)->gc, GCForeground | GCBackground | GCFont, &made);
        XGetGCValues(display(), (conn.get()->*c.base)->gc, GCForeground | GCBackground, &base);
        // The new GCs take their font from "10x20" and keep the base GCs' foreground and
        // background.
        EXPECT_EQ(made.font, big->font->fid);
        EXPECT_EQ(made.foreground, base.foreground);
        EXPECT_EQ(made.background, base.background);
    }
    // A label that has a size keeps it; the text is placed anew in it.
    // 13 high in "fixed"; "10x20" (ascent 16, descent 4) sits at (13 + 20) / 2 - 4.
    EXPECT_EQ(label->height, 13);
    EXPECT_EQ(label->label_y, 12);
    destroy(label);
    // Destroying the label releases its reference on the font.
    EXPECT_EQ(big->refcount, 1);
    MLFreeFont(big);
}

TEST_F(Labels, OnlyAFinalExposeIsHandled) {
    MLLabel* label = make({{MLArgLabel, text("E")}}, 0);
    XEvent event{};
    event.type = Expose;
    event.xexpose.count = 1;
    // An Expose with more events still to come is left unhandled (0). Only the final one, with
    // count 0, is handled (1), and other event types give 0.
    EXPECT_EQ(MLLabelEventHandler(label, &event), 0);
    event.xexpose.count = 0;
    EXPECT_EQ(MLLabelEventHandler(label, &event), 1);
    event.type = ButtonPress;
    EXPECT_EQ(MLLabelEventHandler(label, &event), 0);
    destroy(label);
}

}  // namespace
