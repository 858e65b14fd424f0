// Menu records in one process on a private server: entry arrays, the pin
// line, change records, reference counts, the codes a menu takes, layout
// in one and several columns, the hit test, and the bounds that keep a
// strange menu (no entries, a negative margin, too many entries, a label
// wider than the screen) from dividing by zero, writing past its array or
// sending X a window of size 0.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/toolkit/object_fixture.h"
#include "tests/toolkit/toolkit_fixture.h"
#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/object/object_private.h"

namespace {

// Fixture that runs on the private server with a fresh connection for each test. Every menu made
// through make is recorded in made, so TearDown can free whatever a test leaves behind.
class MenuClass : public objtest::ObjectServer {
protected:
    // The "fixed" font becomes the connection's menu font before any menu is made, so every menu
    // in a test lays out with it. Ascent and descent are read back from the server so that
    // expected sizes use the same metrics the layout sees.
    void SetUp() override {
        ObjectServer::SetUp();
        font = MLCreateFont(conn.get(), "fixed", nullptr);
        ASSERT_NE(font, nullptr);
        MLArg args[] = {{MLArgMenuFont, reinterpret_cast<intptr_t>(font)}};
        MLChangeConnection(conn.get(), args, 1);
        // XQueryFont hands back its own allocated structure, and XFreeFontInfo with a count of 1
        // releases it once the two metrics are copied out.
        XFontStruct* info = XQueryFont(display(), font->font->fid);
        ascent = info->ascent;
        descent = info->descent;
        XFreeFontInfo(nullptr, info, 1);
    }
    void TearDown() override {
        // Walks the menus newest first and calls MLFreeMenu until it returns null, which drops
        // every extra reference a test took. A slot that a test set to null has already been freed
        // and is skipped.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            while (*it && (*it = MLFreeMenu(*it))) {
            }
        ObjectServer::TearDown();
    }

    // With no pairs, the pointer passed may be null and the count is 0, so a menu made with no
    // pairs takes every default.
    MLMenu* make(std::vector<MLArg> args = {}) {
        auto* menu =
            static_cast<MLMenu*>(MLCreateMenu(conn.get(), nullptr, args.data(), static_cast<int>(args.size())));
        made.push_back(menu);
        return menu;
    }
    // The entry index travels in the y field of the record. kind always asks for label and state,
    // and asks for the submenu as well only when sub is given. The label loses its const here, and
    // callers pass literals or strings that outlive the call.
    static MLMenuEntry change(int index, const char* label, uint8_t state, MLMenu* sub = nullptr) {
        MLMenuEntry e{};
        e.y = static_cast<int16_t>(index);
        e.label = const_cast<char*>(label);
        e.state = state;
        e.submenu = sub;
        e.kind = MLChangeLabel | MLChangeState | (sub ? MLChangeSubmenu : 0);
        return e;
    }

    MLFontRec* font = nullptr;
    int ascent = 0, descent = 0;
    std::vector<MLMenu*> made;
};

// Zero entries leave width 0, yet the menu must still get a window and show and unshow without an
// X error.
TEST_F(MenuClass, AMenuWithoutEntriesHitsNothingAndStillGetsAWindow) {
    ErrorTrap trap(display());
    MLMenu* menu = make();
    ASSERT_NE(menu, nullptr);
    _MLManageObject(menu, 0);
    EXPECT_EQ(menu->entries, nullptr);
    EXPECT_EQ(menu->width, 0);
    EXPECT_EQ(menu->height, 4);  // shadow 2 above and below
    EXPECT_NE(menu->window, 0u);
    // Each row of the 4-pixel-high menu hits nothing, because there is no entry to find.
    for (int y : {0, 1, 2, 3}) EXPECT_EQ(ml_menu_entry_at(menu, 0, y), MLMenuNoEntry);
    MLShowMenu(menu, nullptr, MLMenuModePointer);
    MLUnshowMenu(menu);
    EXPECT_EQ(trap.caught(), 0);
}

// A pin title adds the pin line as entry 0, so 5 requested entries become 6 in the menu, while the
// pinned copy keeps 5 and points back to the menu as its master.
TEST_F(MenuClass, APinnableMenuPutsThePinLineFirstAndMirrorsChangesIntoItsCopy) {
    MLMenu* menu = make({{MLArgPinTitle, reinterpret_cast<intptr_t>("Pins")}, {MLArgEntryCount, 5}});
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->pinned, nullptr);
    EXPECT_EQ(menu->entry_count, 6);
    EXPECT_EQ(menu->pinned->entry_count, 5);
    EXPECT_EQ(menu->pinned->master, menu);
    EXPECT_EQ(menu->pinned->mode, MLMenuModeButton);

    // A change at index 0 lands in entries[1] and a change at index 4 lands in entries[5] of the
    // menu, but they land in entries[0] and entries[4] of the copy, since the copy has no pin
    // line.
    MLMenuEntry changes[] = {change(0, "first", MLEntrySelectable), change(4, "last", MLEntrySelectable)};
    MLSetMenuEntries(menu, changes, 2);
    EXPECT_EQ(menu->entries[0].kind, MLEntryPinLine);
    EXPECT_EQ(menu->entries[0].state, MLEntrySelectable);
    EXPECT_STREQ(menu->entries[1].label, "first");
    EXPECT_STREQ(menu->entries[5].label, "last");
    EXPECT_STREQ(menu->pinned->entries[0].label, "first");
    EXPECT_STREQ(menu->pinned->entries[4].label, "last");
    EXPECT_NE(menu->pinned->window, 0u);
}

// Two requested entries make a three-element array. Index 1 maps to entries[2], and index 2 would
// map past its end.
TEST_F(MenuClass, AChangePastTheLastEntryOfAPinnableMenuIsRefused) {
    MLMenu* menu = make({{MLArgPinTitle, reinterpret_cast<intptr_t>("Pins")}, {MLArgEntryCount, 2}});
    ASSERT_NE(menu, nullptr);
    // Index 2 would be entry 3 of a three-entry array (pin line counted).
    MLMenuEntry changes[] = {change(1, "kept", MLEntrySelectable), change(2, "past", MLEntrySelectable)};
    // The menu is marked laid out beforehand, so the check below shows that the call left the
    // layout-needed bit clear.
    menu->state = MLMenuLaidOut;
    MLSetMenuEntries(menu, changes, 2);
    EXPECT_STREQ(menu->entries[2].label, "kept");
    EXPECT_EQ(menu->state & MLMenuLayoutNeeded, 0);
    EXPECT_EQ(menu->pinned->entries[1].label, nullptr);
}

// The second change's label points at the text the entry already stores, and that text must
// survive while only the state flips.
TEST_F(MenuClass, AChangeMayHandAnEntryItsOwnLabel) {
    MLMenu* menu = make({{MLArgEntryCount, 1}});
    MLMenuEntry first[] = {change(0, "Wrap", MLEntrySelectable)};
    MLSetMenuEntries(menu, first, 1);
    // Flipping only the state, with the label read back from the entry.
    MLMenuEntry again[] = {change(0, menu->entries[0].label, MLEntrySelectable | MLEntryOn)};
    MLSetMenuEntries(menu, again, 1);
    EXPECT_STREQ(menu->entries[0].label, "Wrap");
    EXPECT_EQ(menu->entries[0].state, MLEntrySelectable | MLEntryOn);
}

// An entry that cascades to its own menu loses the cascade bit, gains the title bit and has its
// submenu cleared.
TEST_F(MenuClass, ACascadeToTheMenuItselfBecomesATitle) {
    MLMenu* menu = make({{MLArgEntryCount, 2}});
    MLMenuEntry changes[] = {change(0, "Title", MLEntryCascade | MLEntrySelectable, menu)};
    MLSetMenuEntries(menu, changes, 1);
    EXPECT_EQ(menu->entries[0].state & MLEntryCascade, 0);
    EXPECT_NE(menu->entries[0].state & MLEntryTitle, 0);
    EXPECT_EQ(menu->entries[0].submenu, nullptr);
}

// Counts go 1 after make, 2 after MLRefMenu and 1 after MLFreeMenu. MLDestroyMenu at count 2
// returns 0 and drops to 1 rather than freeing the menu. Null in gives null out, and the last free
// returns null.
TEST_F(MenuClass, ReferenceCountsKeepTheMenuUntilTheLastAndNeverGoBelowOne) {
    MLMenu* menu = make();
    EXPECT_EQ(MLRefMenu(menu), menu);
    EXPECT_EQ(menu->refcount, 2);
    EXPECT_EQ(MLFreeMenu(menu), menu);
    EXPECT_EQ(menu->refcount, 1);
    MLRefMenu(menu);
    EXPECT_EQ(MLDestroyMenu(menu, 1), 0);
    EXPECT_EQ(menu->refcount, 1);
    EXPECT_EQ(MLFreeMenu(nullptr), nullptr);
    EXPECT_EQ(MLRefMenu(nullptr), nullptr);
    EXPECT_EQ(MLFreeMenu(menu), nullptr);
    // The menu is gone now, so its slot is nulled to keep TearDown from freeing it again.
    made.back() = nullptr;
}

// Margin 0 is replaced by shadowWidth + 1, and an indicator size of -1 is derived from the font.
// Default entry 0x103, which is 259, comes out as 3.
TEST_F(MenuClass, CodesSetMarginIndicatorAndDefaultEntry) {
    MLMenu* menu = make({{MLArgMargin, 0}, {MLArgIndicatorSize, -1}, {MLArgDefaultEntry, 0x103}});
    EXPECT_EQ(menu->margin, conn->common.shadowWidth + 1);
    XCharStruct overall{};
    int direction = 0, a = 0, d = 0;
    XTextExtents(font->font, "M", 1, &direction, &a, &d, &overall);
    // The indicator size is the ascent of "M" when that is at least 4; otherwise it is the font
    // ascent less 1, but never under 2. For a font ascent of 3 that gives 2.
    EXPECT_EQ(menu->indicator_size, overall.ascent >= 4 ? overall.ascent : std::max(ascent - 1, 2));
    EXPECT_EQ(menu->default_entry, 3);
    MLArg negative[] = {{MLArgMargin, -7}};
    MLSetMenu(menu, negative, 1);
    // MLSetMenu marks the pair it used as consumed, and a margin of -7 must not stay negative.
    EXPECT_EQ(negative[0].code, MLArgConsumed);
    EXPECT_GE(menu->margin, 0);
}

// 300 requested entries are cut to 255, and the warning on stderr names the limit.
TEST_F(MenuClass, MoreThan255EntriesAreCutWithAWarning) {
    qortest::StderrCapture capture;
    MLMenu* menu = make({{MLArgEntryCount, 300}});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->entry_count, 255);
    EXPECT_NE(capture.text().find("255"), std::string::npos);
}

TEST_F(MenuClass, SingleColumnLayoutPlacesTitleSeparatorAndEntries) {
    MLMenu* menu = make({{MLArgMargin, 2}, {MLArgEntryCount, 5}});
    MLMenuEntry changes[] = {change(0, "Title", MLEntryTitle), change(1, nullptr, MLEntrySeparator),
                             change(2, "One", MLEntrySelectable), change(3, "Two", MLEntrySelectable),
                             change(4, "Three", MLEntrySelectable)};
    MLSetMenuEntries(menu, changes, 5);
    _MLManageObject(menu, 0);
    ml_menu_layout(menu);
    // s is the 2-pixel shadow and m the margin, and each entry is ascent + descent + 3m high. If
    // ascent + descent were 13, h would be 19. The title would start at 2, the 6-pixel separator
    // at 21, "One" at 27 and "Three" at 65, giving a height of 2 + 19 + 6 + 57 + 2 = 86.
    const int s = 2, m = 2, h = ascent + descent + 3 * m;
    EXPECT_EQ(menu->entry_height, h);
    EXPECT_EQ(menu->columns, 1);
    EXPECT_EQ(menu->entries[0].y, s);
    EXPECT_EQ(menu->entries[1].y, s + h);
    EXPECT_EQ(menu->entries[2].y, s + h + 6);
    EXPECT_EQ(menu->entries[4].y, s + h + 6 + 2 * h);
    EXPECT_EQ(menu->height, s + h + 6 + 3 * h + s);
    EXPECT_EQ(menu->title_index, 0);
    EXPECT_EQ(menu->title_separator_index, 1);

    // Title and separator hit nothing; each entry hits itself.
    EXPECT_EQ(ml_menu_entry_at(menu, 10, s + 1), MLMenuNoEntry);
    // s + h + 3 lies in the middle of the 6-pixel separator.
    EXPECT_EQ(ml_menu_entry_at(menu, 10, s + h + 3), MLMenuNoEntry);
    // The midpoint of each selectable row must map back to that row's own index.
    for (int i = 2; i < 5; i++) EXPECT_EQ(ml_menu_entry_at(menu, 10, menu->entries[i].y + h / 2), i) << i;
    // Outside the window: nothing.
    EXPECT_EQ(ml_menu_entry_at(menu, -1, menu->entries[2].y), MLMenuNoEntry);
    EXPECT_EQ(ml_menu_entry_at(menu, 10, menu->height + 5), MLMenuNoEntry);

    int x = 0, y = 0;
    // The label of entry 3 starts after the shadow, twice the margin and half the line height. Its
    // baseline sits 3m/2 + ascent below the entry top. With m = 2 and ascent + descent = 13, x is
    // 2 + 4 + 6 = 12.
    MLMenuGetEntryLocation(menu, 3, &x, &y);
    EXPECT_EQ(x, s + 2 * m + (ascent + descent) / 2);
    EXPECT_EQ(y, menu->entries[3].y + (3 * m) / 2 + ascent);
}

TEST_F(MenuClass, ATallMenuSpreadsOverColumnsAndEveryCellHitsItsEntry) {
    const int count = 100;
    MLMenu* menu = make({{MLArgEntryCount, count}});
    std::vector<MLMenuEntry> changes;
    for (int i = 0; i < count; i++) changes.push_back(change(i, "Entry", MLEntrySelectable));
    MLSetMenuEntries(menu, changes.data(), count);
    _MLManageObject(menu, 0);
    ml_menu_layout(menu);
    const int h = menu->entry_height;
    // The check guarantees the stacked entries are taller than the 480-pixel screen, which is the
    // condition for going to columns.
    ASSERT_GT(count * h, 480);
    EXPECT_NE(menu->mode & MLMenuModeColumns, 0);
    // The expected column count is round(sqrt(count × h / column_width × 640/480)). With h = 19
    // and a column width of 50, the area is 100 × 0.38 × 4/3 ≈ 50.7 and its root ≈ 7.1, which
    // gives 7 columns, ceil(100/7) = 15 rows and a width of 350.
    const double area = count * (static_cast<double>(h) / menu->column_width) * (640.0 / 480.0);
    const int columns = static_cast<int>(std::sqrt(area) + 0.5);
    EXPECT_EQ(menu->columns, columns);
    const int rows = count / columns + (count % columns ? 1 : 0);
    EXPECT_EQ(menu->rows_per_column, rows);
    EXPECT_EQ(menu->width, columns * menu->column_width);
    for (int i = 0; i < count; i++) {
        const MLMenuEntry& e = menu->entries[i];
        // column counts from 1, so the centre of a cell is (column − 1) × column_width +
        // column_width / 2.
        const int x = (e.column - 1) * menu->column_width + menu->column_width / 2;
        EXPECT_EQ(ml_menu_entry_at(menu, x, e.y + h / 2), i) << i;
    }
}

// A label of 1200 glyphs and a margin of -3 must still give a positive entry height, a working hit
// test and no X error.
TEST_F(MenuClass, ALabelWiderThanTheScreenAndANegativeMarginLayOutWithoutErrors) {
    ErrorTrap trap(display());
    const std::string wide(1200, 'W');
    MLMenu* menu = make({{MLArgMargin, -3}, {MLArgEntryCount, 2}});
    MLMenuEntry changes[] = {change(0, wide.c_str(), MLEntrySelectable), change(1, "x", MLEntrySelectable)};
    MLSetMenuEntries(menu, changes, 2);
    _MLManageObject(menu, 0);
    MLShowMenu(menu, nullptr, MLMenuModePointer);
    EXPECT_GT(menu->width, 640);
    EXPECT_GE(menu->entry_height, 1);
    EXPECT_EQ(ml_menu_entry_at(menu, 5, menu->entries[1].y + 1), 1);
    MLPositionMenu(menu, 10, 10);
    // If the width were 7210, x would come out as 640 − 7210 = −6570, so the menu starts left of
    // the screen.
    EXPECT_EQ(menu->x, 640 - menu->width);  // the right-edge rule comes after the clamp at 0
    MLUnshowMenu(menu);
    EXPECT_EQ(trap.caught(), 0);
}

TEST_F(MenuClass, APostedMenuIsDrawnBeforeAnyOfItsEventsIsRead) {
    MLMenu* menu = make({{MLArgEntryCount, 2}});
    MLMenuEntry changes[] = {change(0, "MMMM", MLEntrySelectable), change(1, "x", MLEntrySelectable)};
    MLSetMenuEntries(menu, changes, 2);
    MLShowMenu(menu, nullptr, MLMenuModePointer);
    ASSERT_NE(menu->state & MLMenuPosted, 0);
    // The Expose events of the map are thrown away unread.
    XSync(display(), False);
    XEvent expose;
    // Draining the Expose events here means that any label pixels found below were drawn when the
    // menu was posted, not in answer to an Expose.
    while (XCheckTypedWindowEvent(display(), menu->window, Expose, &expose)) {
    }

    int x = 0, baseline = 0;
    MLMenuGetEntryLocation(menu, 0, &x, &baseline);
    const unsigned width = 4 * 6;  // "MMMM" in the 6x13 fixed font
    // The image starts one pixel left of the label and is ascent rows tall from baseline − ascent,
    // so its column 0 shows background and columns 1 to width cover the four glyphs.
    XImage* label = XGetImage(display(), menu->window, x - 1, baseline - ascent, width + 1,
                              static_cast<unsigned>(ascent), AllPlanes, ZPixmap);
    ASSERT_NE(label, nullptr);
    // Column 0 lies left of the first glyph: the menu's background.
    const unsigned long background = XGetPixel(label, 0, 0);
    bool glyph_drawn = false;
    // Any pixel in the glyph area that differs from the background shows that the label was drawn.
    for (int row = 0; row < ascent; row++)
        for (int column = 1; column <= static_cast<int>(width); column++)
            glyph_drawn = glyph_drawn || XGetPixel(label, column, row) != background;
    XDestroyImage(label);
    EXPECT_TRUE(glyph_drawn);
    MLUnshowMenu(menu);
}

// Collects each reason the menu callback is given, in order. The callback returns the menu
// unchanged.
std::vector<intptr_t> menu_reasons;
MLObject* note_menu_reason(MLObject* menu, XEvent*, intptr_t reason) {
    menu_reasons.push_back(reason);
    return menu;
}

TEST_F(MenuClass, APostedMenuGivesTheGrabUpToAModalObject) {
    menu_reasons.clear();
    MLMenu* menu = make({{MLArgEntryCount, 1}});
    MLMenuEntry changes[] = {change(0, "a", MLEntrySelectable)};
    MLSetMenuEntries(menu, changes, 1);
    menu->callback = note_menu_reason;
    MLShowMenu(menu, nullptr, MLMenuModePointer);
    ASSERT_NE(menu->state & MLMenuPosted, 0);
    ASSERT_EQ(conn->grab_object, menu);
    EXPECT_EQ(MLEventsGrabbed(conn.get()), 0);  // a posted menu is no modal grab

    MLObject* modal = objtest::make(&objtest::plain_class, conn.get(), nullptr);
    // Taking a modal grab unposts the menu and calls its callback once with MLMenuNoEntry, and the
    // connection's grab object moves to the modal object.
    EXPECT_EQ(_MLGrabEvents(modal), 1);
    EXPECT_EQ(menu->state & MLMenuPosted, 0);
    EXPECT_EQ(menu_reasons, (std::vector<intptr_t>{MLMenuNoEntry}));
    EXPECT_EQ(conn->grab_object, modal);
    EXPECT_EQ(MLEventsGrabbed(conn.get()), 1);
    // The grab is released and the modal object destroyed, so the connection's grab state is left
    // empty.
    EXPECT_EQ(_MLUngrabEvents(modal), 1);
    _MLDestroyObject(modal, 1);
}

// Adding a pin title after the entries are set shifts them up by one behind a new pin line, and
// the copy gets the original two.
TEST_F(MenuClass, AMenuMadePinnableLateKeepsItsEntries) {
    MLMenu* menu = make({{MLArgEntryCount, 2}});
    MLMenuEntry changes[] = {change(0, "a", MLEntrySelectable), change(1, "b", MLEntrySelectable)};
    MLSetMenuEntries(menu, changes, 2);
    MLArg pin[] = {{MLArgPinTitle, reinterpret_cast<intptr_t>("late")}};
    MLSetMenu(menu, pin, 1);
    ASSERT_NE(menu->pinned, nullptr);
    ASSERT_EQ(menu->entry_count, 3);
    EXPECT_EQ(menu->entries[0].kind, MLEntryPinLine);
    EXPECT_STREQ(menu->entries[1].label, "a");
    EXPECT_STREQ(menu->entries[2].label, "b");
    ASSERT_EQ(menu->pinned->entry_count, 2);
    EXPECT_STREQ(menu->pinned->entries[1].label, "b");
}

// The X and Y given to a button in a menu bar are overridden. The first button sits 2 ×
// shadow_width in from the bar's corner, and the second follows directly to the right of the first
// on the same row.
TEST_F(MenuClass, AButtonInAMenuBarIsPlacedAfterItsNeighbour) {
    MLObject* bar = MLCreateMenuBar(conn.get(), nullptr, nullptr, 0);
    ASSERT_NE(bar, nullptr);
    MLArg first_args[] = {{MLArgLabel, reinterpret_cast<intptr_t>("One")}, {MLArgX, 77}, {MLArgY, 55}};
    MLObject* first = MLCreateMenuButton(conn.get(), bar, first_args, 3);
    MLArg second_args[] = {{MLArgLabel, reinterpret_cast<intptr_t>("Two")}, {MLArgX, 300}};
    MLObject* second = MLCreateMenuButton(conn.get(), bar, second_args, 2);
    EXPECT_EQ(first->x, 2 * bar->shadow_width);
    EXPECT_EQ(first->y, 2 * bar->shadow_width);
    EXPECT_EQ(second->x, first->x + first->width);
    EXPECT_EQ(second->y, first->y);
    EXPECT_TRUE(ml_in_menu_bar(first));

    // A real release inside a pressed bar button keeps it pressed; the
    // synthetic one a menu sends (serial 0) does not.
    _MLManageObjectAndChildren(bar, 0);
    auto* button = static_cast<MLMenuButton*>(first);
    XEvent release{};
    release.type = ButtonRelease;
    release.xbutton.window = first->window;
    release.xbutton.x = release.xbutton.y = 1;
    // A non-zero serial stands for an event that came from the server.
    release.xbutton.serial = 42;
    // The flags are set as if the button had been pressed inside the bar, which is the state the
    // release handler acts on.
    button->button_flags |= MLButtonArmed | MLButtonPressed;
    MLMenuButtonEventHandler(first, &release);
    EXPECT_NE(button->button_flags & MLButtonPressed, 0);
    release.xbutton.serial = 0;
    MLMenuButtonEventHandler(first, &release);
    EXPECT_EQ(button->button_flags & MLButtonPressed, 0);
    // Destroying the bar with flag 1 also disposes of both buttons.
    _MLDestroyObject(bar, 1);
}

}  // namespace
