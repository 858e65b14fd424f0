// OPEN LOOK clients: window types and menu types shaping a frame's functions
// and decorations, the pushpin and pin state, decorations added and removed
// by list, and the footer's texts.
#include "tests/wm/test_frame_props_b.h"

#include <stdlib.h>

#include "wm/screen/screen.h"

namespace {

using frame_props::FramePropsB;

constexpr unsigned long kAllFunctions = 0xbe;  // resize, move, minimize, maximize, close, lower
constexpr unsigned long kAllDecorations = 0x7e;
constexpr const char* kError = "_OL_WINMSG_ERROR";
constexpr const char* kState = "_OL_WINMSG_STATE";

class OpenLook : public FramePropsB {
protected:
    // Converts an atom index into the long form in which atoms are written as 32-bit property
    // items.
    long a(WmAtomIndex index) { return static_cast<long>(wm_atoms[index]); }
};

struct AttrCase {
    const char* name;
    // A five-item list begins with a flag word saying which later words count; a three-item list
    // holds only atoms.
    std::vector<long> attr;  // _OL_WIN_ATTR items; empty: no property
    bool attr_typed;         // of type _OL_WIN_ATTR (else INTEGER)
    std::vector<long> pin;   // _OL_PIN_STATE items; empty: no property
    // The frame's flags before reading, so each case can show whether the pushpin and pinned flags
    // are set, cleared or kept.
    uint32_t flags_before;
    // Expected functions and decorations after reading, starting from all functions and all
    // decorations.
    unsigned long functions, decorations;
    bool pushpin, pinned;
};

TEST_F(OpenLook, WindowTypesMenuTypesAndPinStateShapeTheFrame) {
    const long notice = a(WM_ATOM_OL_WT_NOTICE), cmd = a(WM_ATOM_OL_WT_CMD), help = a(WM_ATOM_OL_WT_HELP),
               other = a(WM_ATOM_OL_WT_OTHER), base = a(WM_ATOM_OL_WT_BASE), prop = a(WM_ATOM_OL_WT_PROP),
               full = a(WM_ATOM_OL_MENU_FULL), none = a(WM_ATOM_OL_NONE), pin_out = a(WM_ATOM_OL_PIN_OUT),
               unknown = static_cast<long>(atom("NOT_AN_OPEN_LOOK_TYPE"));
    // Both pin flags set beforehand, so cases expecting nothing to change can also show that no
    // flag is cleared.
    const uint32_t both = WM_FRAME_HAS_PUSHPIN | WM_FRAME_PINNED;
    // The flag word selects words by bit: 3 takes the window type and menu type, 9 takes the
    // window type and the fifth word, and 5 takes the window type and the pin state, whose 0
    // clears the pinned flag although the pin property says 1.
    const AttrCase cases[] = {
        {"five items, only a notice type: header kept, no resize, close or window menu",
         {1, notice, 0, 0, 0},
         true,
         {},
         0,
         0x9c,
         0x6a,
         false,
         false},
        {"three items, command window with a full menu, pinned",
         {cmd, full, 0},
         true,
         {},
         0,
         kAllFunctions,
         kAllDecorations,
         true,
         true},
        {"three items, command window, unknown menu type is limited, pin out",
         {cmd, 0, pin_out},
         true,
         {},
         both,
         0xa6,
         0x1e,
         true,
         false},
        {"unknown window type is a base window and loses the pushpin",
         {1, unknown, 0, 0, 0},
         true,
         {},
         both,
         kAllFunctions,
         kAllDecorations,
         false,
         true},
        {"other window: no header, close, resize or menu", {1, other, 0, 0, 0}, true, {}, 0, 0x84, 0x0a, false, false},
        {"help window: limited menu, no resize", {1, help, 0, 0, 0}, true, {}, 0, 0xa4, 0x1a, false, false},
        {"base window with no menu", {3, base, none, 0, 0}, true, {}, 0, kAllFunctions, 0x6e, false, false},
        {"property window with the fifth word", {9, prop, 0, 0, 5}, true, {}, 0, 0xa6, 0x1e, true, false},
        {"four items are nothing", {1, other, 0, 0}, true, {}, both, kAllFunctions, kAllDecorations, true, true},
        {"another type is nothing", {1, other, 0, 0, 0}, false, {}, both, kAllFunctions, kAllDecorations, true, true},
        {"pin state alone: a pinned base window",
         {},
         true,
         {1},
         WM_FRAME_HAS_PUSHPIN,
         kAllFunctions,
         kAllDecorations,
         false,
         true},
        {"a pin state in the attributes wins over the pin property",
         {5, base, 0, 0, 0},
         true,
         {1},
         both,
         kAllFunctions,
         kAllDecorations,
         false,
         false},
        {"only the first word of a longer pin property is read",
         {},
         true,
         {0, 1},
         both,
         kAllFunctions,
         kAllDecorations,
         false,
         false},
    };
    for (const AttrCase& c : cases) {
        SCOPED_TRACE(c.name);
        WmFrame* f = new_frame();
        // Every case starts from all functions and all decorations, so the expected values show
        // only what the reading removed.
        f->functions = kAllFunctions;
        f->decorations = kAllDecorations;
        f->frame_flags = c.flags_before;
        // Each property is written only when its list is non-empty, so an empty list tests the
        // frame with no such property at all; attr_typed picks the property's type.
        if (!c.attr.empty())
            set_longs(f->client, "_OL_WIN_ATTR", c.attr_typed ? "_OL_WIN_ATTR" : "INTEGER", 32, c.attr);
        if (!c.pin.empty()) set_longs(f->client, "_OL_PIN_STATE", "INTEGER", 32, c.pin);
        wm_frame_read_ol_win_attr(f);
        EXPECT_EQ(f->functions, c.functions);
        EXPECT_EQ(f->decorations, c.decorations);
        EXPECT_EQ((f->frame_flags & WM_FRAME_HAS_PUSHPIN) != 0, c.pushpin);
        EXPECT_EQ((f->frame_flags & WM_FRAME_PINNED) != 0, c.pinned);
    }
}

TEST_F(OpenLook, AttributeWordsOfBothForms) {
    long words[5];
    // With no _OL_WIN_ATTR on the client the reader returns 0.
    EXPECT_EQ(wm_get_ol_win_attr(frame->client, words), 0);
    set_longs(frame->client, "_OL_WIN_ATTR", "_OL_WIN_ATTR", 32,
              {a(WM_ATOM_OL_WT_CMD), a(WM_ATOM_OL_MENU_LIMITED), a(WM_ATOM_OL_PIN_OUT)});
    // A three-item list is returned in the five-word form: its flag word is 7, the window and menu
    // types fill words two and three, and the pin-out atom becomes 0 in the fourth word.
    ASSERT_EQ(wm_get_ol_win_attr(frame->client, words), 1);
    EXPECT_EQ(std::vector<long>(words, words + 5),
              (std::vector<long>{7, a(WM_ATOM_OL_WT_CMD), a(WM_ATOM_OL_MENU_LIMITED), 0, 0}));
    // Only the words whose flag is set are taken from the five-item form.
    set_longs(frame->client, "_OL_WIN_ATTR", "_OL_WIN_ATTR", 32, {0xa, 11, 22, 33, 44, 55});
    ASSERT_EQ(wm_get_ol_win_attr(frame->client, words), 1);
    // Traced: 0xa has bits 1 and 3 set, so only 22 and 44 are kept, words 11 and 33 become 0, and
    // 55, a sixth item, is never read.
    EXPECT_EQ(std::vector<long>(words, words + 5), (std::vector<long>{0xa, 0, 22, 0, 44}));
}

struct DecorCase {
    const char* name;
    std::vector<WmAtomIndex> added, deleted;
    unsigned long functions_before, decorations_before;
    // Only the pushpin flag is checked afterwards; it is set here for the delete cases to show it
    // cleared or kept.
    uint32_t flags_before;
    unsigned long functions, decorations;
    bool pushpin;
};

TEST_F(OpenLook, DecorationListsAddThenDelete) {
    // Additions are applied before deletions, which is why resize both added and deleted ends up
    // absent.
    const DecorCase cases[] = {
        {"added resize, close, pin and header",
         {WM_ATOM_OL_DECOR_RESIZE, WM_ATOM_OL_DECOR_CLOSE, WM_ATOM_OL_DECOR_PIN, WM_ATOM_OL_DECOR_HEADER},
         {},
         0,
         0,
         0,
         0x0a,
         0x24,
         true},
        {"deleted header: no title bar and no title buttons",
         {},
         {WM_ATOM_OL_DECOR_HEADER},
         kAllFunctions,
         kAllDecorations,
         0,
         kAllFunctions,
         0x06,
         false},
        {"added and deleted resize: deleted",
         {WM_ATOM_OL_DECOR_RESIZE},
         {WM_ATOM_OL_DECOR_RESIZE},
         0,
         0,
         0,
         0,
         0,
         false},
        {"deleted close and pin",
         {},
         {WM_ATOM_OL_DECOR_CLOSE, WM_ATOM_OL_DECOR_PIN},
         kAllFunctions,
         kAllDecorations,
         WM_FRAME_HAS_PUSHPIN,
         0xb6,
         0x5e,
         false},
        {"deleted footer removes nothing",
         {},
         {WM_ATOM_OL_DECOR_FOOTER},
         kAllFunctions,
         kAllDecorations,
         WM_FRAME_HAS_PUSHPIN,
         kAllFunctions,
         kAllDecorations,
         true},
    };
    for (const DecorCase& c : cases) {
        SCOPED_TRACE(c.name);
        WmFrame* f = new_frame();
        f->functions = c.functions_before;
        f->decorations = c.decorations_before;
        f->frame_flags = c.flags_before;
        std::vector<Atom> added, deleted;
        for (WmAtomIndex i : c.added) added.push_back(wm_atoms[i]);
        for (WmAtomIndex i : c.deleted) deleted.push_back(wm_atoms[i]);
        // Lists are written only when non-empty, so each case also covers the frame reading
        // without one or both of the properties.
        if (!added.empty()) set_atoms(f->client, "_OL_DECOR_ADD", added);
        if (!deleted.empty()) set_atoms(f->client, "_OL_DECOR_DEL", deleted);
        wm_frame_read_ol_decor(f);
        EXPECT_EQ(f->functions, c.functions);
        EXPECT_EQ(f->decorations, c.decorations);
        EXPECT_EQ((f->frame_flags & WM_FRAME_HAS_PUSHPIN) != 0, c.pushpin);
        // No case adds the footer, so the footer height must stay 0 for all of them, including the
        // case that deletes it.
        EXPECT_EQ(f->footer_height, 0);
    }
}

TEST_F(OpenLook, DecorationListsOfAnotherTypeAreAbsent) {
    frame->decorations = kAllDecorations;
    // Both lists hold the right atoms but are typed INTEGER, and the frame must leave decorations
    // and footer untouched.
    set_longs(frame->client, "_OL_DECOR_DEL", "INTEGER", 32, {a(WM_ATOM_OL_DECOR_HEADER)});
    set_longs(frame->client, "_OL_DECOR_ADD", "INTEGER", 32, {a(WM_ATOM_OL_DECOR_FOOTER)});
    wm_frame_read_ol_decor(frame);
    EXPECT_EQ(frame->decorations, kAllDecorations);
    EXPECT_EQ(frame->footer_height, 0);
}

// The footer needs the common font, which the settings provide: the window
// manager's default, 10-point bold helvetica, which the server's font path
// gives at 100 dpi: 14 pixels, ascent 13, descent 3.
class Footer : public OpenLook {
protected:
    void SetUp() override {
        OpenLook::SetUp();
        if (HasFatalFailure()) return;
        // HOME points nowhere and XENVIRONMENT is unset, so no user resource file is found and the
        // settings keep the window manager's defaults, which the expected widths depend on.
        setenv("HOME", "/nonexistent", 1);
        unsetenv("XENVIRONMENT");
        ASSERT_EQ(wm_init_resources(), 1);
        ASSERT_TRUE(MLCommonWMSetup(wm_conn, nullptr, 0));
        ASSERT_NE(wm_conn->common.font, nullptr);
        // The font structure is kept so the stretch test can put it back after swapping in its
        // own.
        font = wm_conn->common.font->font;
    }

    // A footer text and its width in that font.
    void expect_footer(const WmFooterText& footer, const std::string& text, int width) {
        ASSERT_NE(footer.text, nullptr);
        EXPECT_EQ(std::string(footer.text, footer.length), text);
        EXPECT_EQ(footer.width, width);
    }

    XFontStruct* font = nullptr;
};

TEST_F(Footer, AddedFooterIsTheCommonFontHeightPlusSix) {
    set_atoms(frame->client, "_OL_DECOR_ADD", {wm_atoms[WM_ATOM_OL_DECOR_FOOTER]});
    wm_frame_read_ol_decor(frame);
    // 22 is the font's ascent 13 plus descent 3, 16 pixels, plus six.
    EXPECT_EQ(frame->footer_height, 22);
}

TEST_F(Footer, TextsAreKeptUntilReplacedByText) {
    set_text(frame->client, kError, "STRING", "disk full");
    // The second argument picks the field: 1 reads the error message into footer_error and 0 the
    // state message into footer_state, as the checks show.
    wm_frame_read_footer(frame, 1);
    EXPECT_EQ(frame->footer_error.text, nullptr) << "a frame without a footer reads nothing";

    frame->footer_height = 20;
    wm_frame_read_footer(frame, 1);
    // 54 is the pixel width of "disk full" in the common font.
    expect_footer(frame->footer_error, "disk full", 54);
    EXPECT_EQ(frame->footer_state.text, nullptr);

    set_text(frame->client, kState, "STRING", "3 items");
    wm_frame_read_footer(frame, 0);
    // Reading the state message leaves the error text as it was.
    expect_footer(frame->footer_state, "3 items", 49);
    expect_footer(frame->footer_error, "disk full", 54);

    XDeleteProperty(display, frame->client, wm_atoms[WM_ATOM_OL_WINMSG_ERROR]);
    // A deleted property, a property of type ATOM and a property of type INTEGER each leave the
    // previous text and width in place.
    wm_frame_read_footer(frame, 1);
    expect_footer(frame->footer_error, "disk full", 54);

    set_longs(frame->client, kError, "ATOM", 32, {1, 2});
    wm_frame_read_footer(frame, 1);
    expect_footer(frame->footer_error, "disk full", 54);

    set_text(frame->client, kError, "INTEGER", "quota exceeded");
    wm_frame_read_footer(frame, 1);
    expect_footer(frame->footer_error, "disk full", 54);

    set_text(frame->client, kError, "STRING", "saved");
    wm_frame_read_footer(frame, 1);
    // The new width, 41, differs from the 54 of the old text, so the width is measured again on
    // every replacement.
    expect_footer(frame->footer_error, "saved", 41);
}

TEST_F(Footer, AWidthBeyondTheFieldIsHeldAtItsLargestValue) {
    frame->footer_height = 20;
    const std::string wide(4000, 'W');
    // Stretch the font's advance so that 4000 characters pass 32767 pixels.
    XFontStruct stretched = *font;
    // With no per-character table, Xlib measures every character by the font bounds, so setting
    // both bounds to 10 makes each character 10 pixels wide.
    stretched.per_char = nullptr;
    stretched.min_bounds.width = stretched.max_bounds.width = 10;
    wm_conn->common.font->font = &stretched;
    set_text(frame->client, kState, "STRING", wide);
    wm_frame_read_footer(frame, 0);
    // The real font is put back before any ASSERT can return early, because stretched lives on
    // this stack frame.
    wm_conn->common.font->font = font;
    ASSERT_NE(frame->footer_state.text, nullptr);
    EXPECT_EQ(frame->footer_state.length, 4000);
    // 4000 characters at 10 pixels make 40000, past the 32767 that the width field holds, so the
    // width is capped there.
    EXPECT_EQ(frame->footer_state.width, 32767);
}

}  // namespace
