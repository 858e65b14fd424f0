// The text display on a private server, in the pinned 6x13 font: appending,
// wrapping, scrolling and growing; selecting with real pointer clicks
// through XTEST; conversion as the string selections, read by xclip; and a
// word selected in xterm read back through the toolkit.
#include <X11/Xatom.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/xtest_input.h"
#include "tests/toolkit/selection_fixture.h"
#include "toolkit/object/object_private.h"
#include "toolkit/resources/resources.h"
#include "toolkit/scrolling/pane.h"
#include "toolkit/selection/selection.h"
#include "toolkit/text_display/text_display.h"

namespace {

using namespace std::chrono_literals;

// The pinned font's cell: 6 pixels wide, 13 high, ascent 11.
constexpr int kCharWidth = 6;
constexpr int kLineHeight = 13;
// Shadow width passed to every display; cells begin this many pixels inside the window, and the
// tests expect a height of rows*13 + 4*kBorder, e.g. 47 for three rows.
constexpr int kBorder = 2;

// Filled by receive, the MLGetSelection callback, which sets received once the request has been
// answered.
std::string received_text;
bool received = false;
void receive(MLObject*, Atom, Atom, void* value, unsigned long length, int format) {
    received = true;
    // Only 8-bit data is kept as text; a null value or any other format leaves an empty string.
    received_text = value && format == 8 ? std::string(static_cast<const char*>(value), length) : "";
}

class TextDisplayTest : public seltest::SelectionServer {
protected:
    // Resources and common setup must succeed before the font is made, and the 6x13 font is
    // required for all the cell arithmetic below.
    void SetUp() override {
        SelectionServer::SetUp();
        ASSERT_EQ(MLGetCommonResources(conn.get(), 0, nullptr, 0), 1);
        ASSERT_EQ(MLCommonSetup(conn.get(), nullptr, 0), 1);
        font = MLCreateFont(conn.get(), "6x13", nullptr);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        // Every display made through make is destroyed here, so a test that destroys one itself
        // must first empty displays.
        for (MLObject* d : displays) _MLDestroyObject(d, 1);
        MLFreeFont(font);
        SelectionServer::TearDown();
    }
    // Width and height 0 let the display size itself from rows, columns, font and shadow; extra
    // arguments are appended after these defaults.
    MLTextDisplay* make(int rows, int columns, int max_rows = 0, std::vector<MLArg> extra = {}) {
        std::vector<MLArg> args = {{MLArgRows, rows},
                                   {MLArgColumns, columns},
                                   {MLArgMaxRows, max_rows},
                                   {MLArgLabelFont, reinterpret_cast<intptr_t>(font)},
                                   {MLArgShadowWidth, kBorder},
                                   {MLArgWidth, 0},
                                   {MLArgHeight, 0}};
        args.insert(args.end(), extra.begin(), extra.end());
        auto* d = static_cast<MLTextDisplay*>(
            MLCreateTextDisplay(conn.get(), nullptr, args.data(), static_cast<int>(args.size())));
        if (d) displays.push_back(d);
        return d;
    }
    // Mapped at the root's origin and exposed.
    MLTextDisplay* shown(int rows, int columns, int max_rows = 0, int x = 0, int y = 0) {
        MLTextDisplay* d = make(rows, columns, max_rows, {{MLArgX, x}, {MLArgY, y}});
        _MLManageObject(d, 1);
        // Waits for exposure, since pixels read before then would not show the display's drawing.
        pump_until([&] { return (d->flags & MLObjectExposed) != 0; });
        return d;
    }
    // Reads a row as exactly columns characters, trailing padding spaces included.
    static std::string row(MLTextDisplay* d, int r) { return std::string(ml_text_cells_of(d, r), d->columns); }
    static void add(MLTextDisplay* d, const std::string& text) {
        MLTextDisplayAddString(d, text.data(), static_cast<int>(text.size()));
    }
    static std::string convert(MLTextDisplay* d, Atom target = XA_STRING) {
        Atom type = 0;
        void* value = nullptr;
        unsigned long length = 0;
        int format = 0;
        // A failed conversion reads as "<refused>"; on success the value is copied and then freed
        // with MemFree.
        if (!ml_text_display_convert(d, XA_PRIMARY, target, &type, &value, &length, &format)) return "<refused>";
        std::string text(static_cast<const char*>(value), length);
        MemFree(value);
        return text;
    }
    // The pixels of one row of cells, read from the server.
    std::vector<unsigned long> row_pixels(MLTextDisplay* d, int r) {
        // XSync makes sure pending drawing has reached the server before the image is read.
        XSync(display(), False);
        // Row r begins at kBorder + r*13; e.g. row 1 of an 8-column display is read at 2,15 as a
        // 48x13 image.
        XImage* image = XGetImage(display(), d->window, kBorder, kBorder + r * kLineHeight, d->columns * kCharWidth,
                                  kLineHeight, AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) pixels.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return pixels;
    }
    // Clicks button 1 `count` times on the cell (row, column).
    void clicks(qortest::XTestInput& input, MLTextDisplay* d, int r, int c, int count, unsigned button = 1) {
        // Aims 2 pixels into the cell and 6 pixels down; e.g. row 0, column 7 is clicked at d->x +
        // 46, d->y + 8.
        input.move_pointer(d->x + kBorder + c * kCharWidth + 2, d->y + kBorder + r * kLineHeight + 6);
        for (int i = 0; i < count; ++i) input.click(button);
    }

    MLFontRec* font = nullptr;
    std::vector<MLObject*> displays;
};

TEST_F(TextDisplayTest, TextWrapsPadsAndMovesTheWritingPosition) {
    struct Case {
        const char* name;
        int rows, columns;
        std::vector<std::string> appends;
        int line, column;
        std::vector<std::string> first_rows;  // trailing spaces left out
    };
    // "exactly one row" shows that a full row moves the writing position to the next line without
    // a newline, and "newline at the row's end" shows that a following newline adds no blank line.
    const Case cases[] = {
        {"100 characters", 24, 80, {std::string(100, 'x')}, 1, 20, {std::string(80, 'x'), std::string(20, 'x')}},
        {"newline at column 10", 24, 80, {"0123456789\nab"}, 1, 2, {"0123456789", "ab"}},
        {"exactly one row", 24, 80, {std::string(80, 'r')}, 1, 0, {std::string(80, 'r'), ""}},
        {"newline at the row's end", 24, 80, {std::string(80, 'r') + "\n", "s"}, 1, 1, {std::string(80, 'r'), "s"}},
        {"several appends", 4, 5, {"ab", "cd", "efg\nh"}, 2, 1, {"abcde", "fg", "h"}},
        {"blank lines", 4, 5, {"\n\nz"}, 2, 1, {"", "", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLTextDisplay* d = make(c.rows, c.columns);
        for (const std::string& text : c.appends) add(d, text);
        EXPECT_EQ(d->line, c.line);
        EXPECT_EQ(d->column, c.column);
        for (size_t r = 0; r < c.first_rows.size(); ++r) {
            std::string text = row(d, static_cast<int>(r));
            // For a row of spaces, find_last_not_of returns npos, and npos + 1 wraps to 0, which
            // empties the string.
            text.erase(text.find_last_not_of(' ') + 1);
            EXPECT_EQ(text, c.first_rows[r]) << "row " << r;
        }
    }
}

TEST_F(TextDisplayTest, PrintableOnlyDropsOtherCharacters) {
    MLTextDisplay* d = make(2, 10, 0, {{MLArgPrintableOnly, 1}});
    // The literal is split after \x01 and after \xe9 because a hex escape takes every following
    // hex digit, so "c" and "d" would be swallowed. The tab, \x01, \x7f and \xe9 are all dropped.
    add(d, std::string("a\tb\x01"
                       "c\x7f\xe9"
                       "d"));
    EXPECT_EQ(row(d, 0), "abcd      ");
    EXPECT_EQ(d->column, 4);
}

TEST_F(TextDisplayTest, AFullGridScrollsOnTheNextAppend) {
    MLTextDisplay* d = make(24, 80);
    for (int r = 0; r < 24; ++r) add(d, std::string(80, static_cast<char>('A' + r)));
    EXPECT_EQ(d->line, 24);
    EXPECT_EQ(d->column, 0);
    EXPECT_EQ(row(d, 0), std::string(80, 'A'));
    add(d, "z");
    EXPECT_EQ(row(d, 0), std::string(80, 'B'));
    EXPECT_EQ(row(d, 22), std::string(80, 'X'));
    EXPECT_EQ(row(d, 23), "z" + std::string(79, ' '));
    EXPECT_EQ(d->line, 23);
    EXPECT_EQ(d->column, 1);
    EXPECT_EQ(d->rows, 24);
}

TEST_F(TextDisplayTest, TheGridGrowsUpToItsRowLimitThenScrolls) {
    // Starts with three rows, with room to grow to five: each full row added grows the grid by 13
    // pixels until five rows, after which it scrolls.
    MLTextDisplay* d = shown(3, 10, 5);
    EXPECT_EQ(d->height, 3 * kLineHeight + 4 * kBorder);
    for (int i = 0; i < 3; ++i) add(d, std::string(10, static_cast<char>('a' + i)));
    struct Step {
        int rows, height;
        std::string first_row;
    };
    const Step steps[] = {{4, 4 * kLineHeight + 4 * kBorder, std::string(10, 'a')},
                          {5, 5 * kLineHeight + 4 * kBorder, std::string(10, 'a')},
                          {5, 5 * kLineHeight + 4 * kBorder, std::string(10, 'b')}};
    char next = 'd';
    for (const Step& s : steps) {
        add(d, std::string(10, next++));
        EXPECT_EQ(d->rows, s.rows);
        EXPECT_EQ(d->cell_count, s.rows * 10);
        EXPECT_EQ(d->height, s.height);
        EXPECT_EQ(row(d, 0), s.first_row);
        XWindowAttributes attributes;
        // The server's window height is checked too, so the resize must actually have reached the
        // server.
        XGetWindowAttributes(display(), d->window, &attributes);
        EXPECT_EQ(attributes.height, s.height);
    }
}

TEST_F(TextDisplayTest, ScrollingMovesTheRowsPixelsUp) {
    MLTextDisplay* d = shown(3, 8);
    add(d,
        "AAAAAAAA"
        "BB  BB  "
        "C C C C ");
    const std::vector<unsigned long> second = row_pixels(d, 1);
    const std::vector<unsigned long> third = row_pixels(d, 2);
    // Rows 0 and 1 must differ, or the equality after scrolling would prove nothing.
    EXPECT_NE(second, row_pixels(d, 0));
    add(d, "D");
    EXPECT_EQ(row_pixels(d, 0), second);
    EXPECT_EQ(row_pixels(d, 1), third);
    // The last row shows only the new text: a fresh display drawing the
    // same row gives the same pixels.
    MLTextDisplay* fresh = shown(1, 8, 0, 0, 200);
    add(fresh, "D");
    EXPECT_EQ(row_pixels(d, 2), row_pixels(fresh, 0));

    // Many rows in one append end in the same picture as row by row.
    MLTextDisplay* batch = shown(3, 8, 0, 200, 0);
    MLTextDisplay* single = shown(3, 8, 0, 200, 200);
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + "\n";
    add(batch, lines);
    for (int i = 0; i < 40; ++i) add(single, "line " + std::to_string(i) + "\n");
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(row(batch, r), row(single, r));
        EXPECT_EQ(row_pixels(batch, r), row_pixels(single, r));
    }
    EXPECT_EQ(row(batch, 2), "line 39 ");
}

// Offsets are row*10 + column: "ab" is at 0-1, "hello you" at 10-18 and "x" at 20; the end offset
// is exclusive.
TEST_F(TextDisplayTest, ConversionDropsTrailingSpacesAndEndsFullRowsWithANewline) {
    MLTextDisplay* d = make(3, 10);
    add(d, "ab\nhello you\nx");
    struct Case {
        int start, end;
        std::string text;
    };
    // Worked cases: 0-10 spans the whole first row and so gains a newline, 0-5 stops mid-row and
    // gains none, and 3-8 covers only spaces and gives an empty string.
    const Case cases[] = {
        {0, 10, "ab\n"},    {0, 5, "ab"}, {1, 2, "b"},   {0, 20, "ab\nhello you\n"},
        {16, 23, "you\nx"}, {3, 8, ""},   {14, 16, "o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
        d->selection_start = c.start;
        d->selection_end = c.end;
        d->selection_length = c.end - c.start;
        EXPECT_EQ(convert(d), c.text);
    }
    // Latin-1 text is offered as STRING or TEXT only: a UTF8_STRING
    // requestor falls back to STRING.
    EXPECT_EQ(convert(d, XInternAtom(display(), "TEXT", False)), "o");
    EXPECT_EQ(convert(d, XInternAtom(display(), "UTF8_STRING", False)), "<refused>");
    Atom type = 0;
    void* value = nullptr;
    unsigned long length = 0;
    int format = 0;
    // Asking for the connection's targets atom returns one 32-bit atom, STRING, as the only
    // offered type.
    ASSERT_EQ(ml_text_display_convert(d, XA_PRIMARY, conn->targets, &type, &value, &length, &format), 1);
    EXPECT_EQ(type, XA_ATOM);
    EXPECT_EQ(format, 32);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(static_cast<Atom*>(value)[0], XA_STRING);
    MemFree(value);
}

TEST_F(TextDisplayTest, ClicksSelectWordsAndLinesForOtherClients) {
    qortest::XTestInput input(server->display_name());
    MLTextDisplay* d = shown(4, 30);
    add(d, "alpha beta gamma\nsecond line here");

    // A double click on row 0, column 7, lying in "beta", selects that word as cells 6 to 10.
    clicks(input, d, 0, 7, 2);
    ASSERT_TRUE(pump_until([&] { return d->owns_selection && d->click_mode == MLClickWords; }));
    EXPECT_EQ(d->selection_start, 6);
    EXPECT_EQ(d->selection_end, 10);
    EXPECT_EQ(XGetSelectionOwner(display(), XA_PRIMARY), d->window);
    qortest::RunResult word = serve({"xclip", "-o", "-selection", "primary"});
    ASSERT_FALSE(word.timed_out);
    EXPECT_EQ(word.stdout_text, "beta") << word.stderr_text;
    qortest::RunResult targets = serve({"xclip", "-o", "-selection", "primary", "-t", "TARGETS"});
    ASSERT_FALSE(targets.timed_out);
    // Another client lists TARGETS and sees STRING alone.
    EXPECT_EQ(targets.stdout_text, "STRING\n");
    qortest::RunResult xsel = serve({"xsel", "-o", "-p"});
    EXPECT_EQ(xsel.stdout_text, "beta");

    // The selected cells are drawn in reverse: not as the unselected word.
    const std::vector<unsigned long> highlighted = row_pixels(d, 0);

    d->last_release = 0;  // a new series of clicks
    // A triple click on row 1 selects the whole line, cells 30 to 60; because the range is a full
    // row, its conversion ends in a newline.
    clicks(input, d, 1, 3, 3);
    ASSERT_TRUE(pump_until([&] { return d->click_mode == MLClickLines && d->button_held == 0; }));
    EXPECT_EQ(d->selection_start, 30);
    EXPECT_EQ(d->selection_end, 60);
    qortest::RunResult line = serve({"xclip", "-o", "-selection", "primary"});
    EXPECT_EQ(line.stdout_text, "second line here\n");
    // Row 0 is no longer drawn highlighted once the selection has moved to row 1.
    EXPECT_NE(row_pixels(d, 0), highlighted);

    // A later single press of button 1 gives the selection up and removes
    // the highlight.
    const std::vector<unsigned long> selected_line = row_pixels(d, 1);
    // The pointer goes to a blank cell in row 3 first, and the wait ensures no button is still
    // held before the single press.
    input.move_pointer(d->x + kBorder + 25 * kCharWidth, d->y + kBorder + 3 * kLineHeight + 6);
    ASSERT_TRUE(pump_until([&] { return d->button_held == 0; }));
    d->last_release = 0;
    input.click(1);
    ASSERT_TRUE(pump_until([&] { return !d->owns_selection && d->click_count == 1 && !d->button_held; }));
    EXPECT_EQ(XGetSelectionOwner(display(), XA_PRIMARY), None);
    EXPECT_NE(row_pixels(d, 1), selected_line);
}

TEST_F(TextDisplayTest, DragAndExtendSelectCharacters) {
    qortest::XTestInput input(server->display_name());
    MLTextDisplay* d = shown(2, 20);
    add(d, "one two three");
    // A drag from column 4 to column 7 selects cells 4 to 7, which is "two".
    input.move_pointer(d->x + kBorder + 4 * kCharWidth, d->y + kBorder + 6);
    input.press_button(1);
    input.move_pointer(d->x + kBorder + 6 * kCharWidth, d->y + kBorder + 6);
    input.move_pointer(d->x + kBorder + 7 * kCharWidth, d->y + kBorder + 6);
    input.release_button(1);
    ASSERT_TRUE(pump_until([&] { return d->owns_selection && !d->button_held; }));
    EXPECT_EQ(convert(d), "two");
    // Button 3 moves the nearer end: here the end.
    d->last_release = 0;
    input.move_pointer(d->x + kBorder + 13 * kCharWidth, d->y + kBorder + 6);
    input.click(3);
    ASSERT_TRUE(pump_until([&] { return d->selection_end == 13 && !d->button_held; }));
    EXPECT_EQ(serve({"xclip", "-o"}).stdout_text, "two three");
}

TEST_F(TextDisplayTest, AWordSelectedInXtermComesBackThroughTheToolkit) {
    qortest::XTestInput input(server->display_name());
    qortest::Probe probe(server->display_name());
    // xterm's multi-click time is made long: on a loaded server the two
    // clicks below must still count as one double click.
    qortest::SpawnOptions options;
    options.argv = {"xterm",
                    "-geometry",
                    "40x5+0+0",
                    "-fn",
                    "6x13",
                    "-b",
                    "2",
                    "-bw",
                    "0",
                    "-title",
                    "selection peer",
                    "-xrm",
                    "*multiClickTime: 10000",
                    "-e",
                    "sh",
                    "-c",
                    "printf 'pick xtermword here'; exec cat"};
    options.env = {server->display_env()};
    auto xterm = qortest::Process::start(options);
    MLTextDisplay* d = shown(2, 10, 0, 400, 300);

    // Clicked only once xterm has drawn the word: its cells (columns 5 to
    // 13 of the first row) then hold more than the background.
    std::optional<Window> peer;
    // The xterm window is found by its title, "selection peer".
    ASSERT_TRUE(qortest::wait_until([&] { return (peer = probe.find_named("selection peer", 2)).has_value(); }, 20s));
    auto word_drawn = [&] {
        std::optional<qortest::WindowNode> node = probe.window(*peer);
        if (!node || node->map_state != IsViewable) return false;
        // Read from the root, where the peer sits at the origin: the peer
        // itself cannot be read between its checks and the read if unmapped.
        XImage* image = XGetImage(probe.display(), probe.root(), kBorder + 5 * kCharWidth, kBorder, 9 * kCharWidth,
                                  kLineHeight, AllPlanes, ZPixmap);
        if (!image) return false;
        // The region's first pixel serves as the background; any other pixel counts as ink.
        const unsigned long background = XGetPixel(image, 0, 0);
        bool ink = false;
        for (int y = 0; y < image->height && !ink; ++y)
            for (int x = 0; x < image->width && !ink; ++x) ink = XGetPixel(image, x, y) != background;
        XDestroyImage(image);
        return ink;
    };
    ASSERT_TRUE(qortest::wait_until(word_drawn, 20s));
    // Nobody owns PRIMARY before the clicks, so any owner afterwards must be xterm.
    ASSERT_EQ(XGetSelectionOwner(display(), XA_PRIMARY), None);

    // Column 7 lies inside "xtermword", so the double click selects that word.
    input.move_pointer(kBorder + 7 * kCharWidth + 2, kBorder + 6);
    input.click(1);
    input.click(1);
    ASSERT_TRUE(qortest::wait_until([&] { return XGetSelectionOwner(display(), XA_PRIMARY) != None; }, 10s));
    received = false;
    // Requests PRIMARY as STRING through the toolkit; receive stores the reply.
    ASSERT_TRUE(MLGetSelection(d, XA_PRIMARY, XA_STRING, receive, CurrentTime));
    ASSERT_TRUE(pump_until([] { return received; }, 10s));
    EXPECT_EQ(received_text, "xtermword");
}

TEST_F(TextDisplayTest, DestroyingAnOwningDisplayLeavesNoRecord) {
    qortest::XTestInput input(server->display_name());
    MLTextDisplay* d = shown(2, 20);
    add(d, "some words");
    clicks(input, d, 0, 1, 2);
    ASSERT_TRUE(pump_until([&] { return d->owns_selection != 0; }));
    // displays is emptied first so TearDown does not destroy d a second time.
    displays.clear();
    _MLDestroyObject(d, 1);
    // Destroying the owner clears both the connection's record and the server's owner.
    EXPECT_EQ(conn->selection_owner, nullptr);
    EXPECT_EQ(XGetSelectionOwner(display(), XA_PRIMARY), None);
}

TEST_F(TextDisplayTest, InsideAPaneTheGrowingGridKeepsItsNewestLineInView) {
    MLArg pane_args[] = {{MLArgWidth, 200}, {MLArgHeight, 90}, {MLArgScrollBars, 0x1}};
    MLObject* pane = MLCreatePane(conn.get(), nullptr, pane_args, 3);
    ASSERT_NE(pane, nullptr);
    MLArg args[] = {{MLArgRows, 3},
                    {MLArgColumns, 20},
                    {MLArgMaxRows, 30},
                    {MLArgFollowEnd, 1},
                    {MLArgShadowWidth, kBorder},
                    {MLArgLabelFont, reinterpret_cast<intptr_t>(font)},
                    {MLArgWidth, 0},
                    {MLArgHeight, 0}};
    // The display is a child of the pane and follows the end, growing from 3 up to 30 rows.
    auto* d = static_cast<MLTextDisplay*>(MLCreateTextDisplay(conn.get(), pane, args, 8));
    ASSERT_NE(d, nullptr);
    _MLManageObjectAndChildren(pane, 1);
    ASSERT_TRUE(pump_until([&] { return (d->flags & MLObjectExposed) != 0; }));
    int viewport = 0;
    MLGetPaneSizes(pane, nullptr, &viewport);
    ASSERT_GT(viewport, 2 * kLineHeight);
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        add(d, "line " + std::to_string(i) + "\n");
        // Pumps pending events once so the pane can react to the growth.
        pump_until([] { return true; });
        // "line i\n" leaves the position on line i, so the grid stays at 3 rows until i reaches 4
        // and then grows by one row per line.
        EXPECT_EQ(d->rows, std::max(3, i));
        // The row just written lies wholly inside the viewport.
        const int top = d->y + kBorder + (i - 1) * kLineHeight;
        EXPECT_GE(top, 0);
        EXPECT_LE(top + kLineHeight, viewport);
    }
    EXPECT_EQ(row(d, 11), "line 12" + std::string(13, ' '));
    // A pane made lower keeps the newest line at its bottom.
    MLArg lower{MLArgHeight, 60};
    MLSetPane(pane, &lower, 1);
    MLGetPaneSizes(pane, nullptr, &viewport);
    const int top = d->y + kBorder + 11 * kLineHeight;
    EXPECT_GE(top, 0);
    EXPECT_LE(top + kLineHeight, viewport);
    _MLDestroyObject(pane, 1);
}

TEST_F(TextDisplayTest, GridSizesAreHeldInRange) {
    // Out-of-range sizes are clamped: 0 rows becomes 1, -5 columns becomes 1, and 40000 maximum
    // rows becomes 32767.
    MLTextDisplay* d = make(0, -5, 40000);
    EXPECT_EQ(d->rows, 1);
    EXPECT_EQ(d->columns, 1);
    EXPECT_EQ(d->max_rows, 32767);
    MLArg big[] = {{MLArgRows, 100000}, {MLArgColumns, 3}, {MLArgMaxRows, 0}};
    // 100000 rows is clamped to 32767, and the cell count follows as 32767*3.
    MLSetTextDisplay(d, big, 3);
    EXPECT_EQ(d->rows, 32767);
    EXPECT_EQ(d->cell_count, 32767 * 3);
    add(d, "abcdef");
    // With 3 columns, "abcdef" wraps after "abc", so row 1 holds "def".
    EXPECT_EQ(row(d, 1), "def");
}

}  // namespace
