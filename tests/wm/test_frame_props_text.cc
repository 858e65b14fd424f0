// The client's names and the title chosen from them, WM_PROTOCOLS, the
// Motif hints, and the WM_STATE and pushpin state written on the client.
#include "tests/wm/frame_props_fixture.h"

#include <optional>

#include "toolkit/widgets/button.h"
#include "toolkit/shell/motif_hints.h"

namespace frame_props {
namespace {

using PropsNames = FramePropsTest;

// One row of the title table: a name is set as a property only when present, so nullopt means the
// property is absent while an empty string means it is present but blank.
struct TitleCase {
    const char* name;
    std::optional<std::string> wm_name, instance, class_name, icon_name;
    bool ignore_blank_names;
    const char* expected;
};

// The rows fix the order WM_NAME, instance, class, icon name, with the placeholder "*****" when
// none is usable; ignoreBlankNames keeps an empty WM_NAME as the title instead of falling past it,
// but the last row shows it does not turn a client with no names into an empty title.
TEST_F(PropsNames, TitleIsTheFirstUsableName) {
    const TitleCase cases[] = {
        {"WM_NAME", "editor", "inst", "Class", "icon", false, "editor"},
        {"an empty WM_NAME falls back to the instance", "", "inst", "Class", "icon", false, "inst"},
        {"an empty WM_NAME is shown with ignoreBlankNames", "", "inst", "Class", "icon", true, ""},
        {"then the class", std::nullopt, "", "Class", "icon", false, "Class"},
        {"then the icon name", std::nullopt, std::nullopt, std::nullopt, "icon", false, "icon"},
        {"an empty icon name is no name", std::nullopt, std::nullopt, std::nullopt, "", false, "*****"},
        {"no names at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "*****"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The resource is shared by every row, so each row sets it before reading rather than
        // inheriting the previous row's value.
        wm_resources.ignoreBlankNames = c.ignore_blank_names;
        // A fresh client per row keeps properties written for an earlier row out of the next one.
        Window client = make_window(10, 10);
        if (c.wm_name) set_text(client, "WM_NAME", "STRING", *c.wm_name);
        // WM_CLASS holds two NUL-terminated strings, instance then class, so a missing class
        // becomes an empty second string; when the instance is nullopt no WM_CLASS is written at
        // all and the class is ignored, as in the last three rows.
        if (c.instance) set_text(client, "WM_CLASS", "STRING", *c.instance + '\0' + c.class_name.value_or("") + '\0');
        if (c.icon_name) set_text(client, "WM_ICON_NAME", "STRING", *c.icon_name);
        WmFrame* frame = frame_for(client);
        wm_frame_read_names(frame);
        // The title must be non-null in every row, the placeholder rows included.
        ASSERT_NE(frame->title, nullptr);
        EXPECT_STREQ(frame->title, c.expected);
    }
}

// Each of the first two names is stored in a form the reader does not take, WM_NAME typed
// UTF8_STRING and WM_CLASS as 32-bit numbers; they are expected to be left null rather than
// converted, so the title falls through to the one well-typed name, the icon name.
TEST_F(PropsNames, NamesOfAnotherTypeAreAbsent) {
    Window client = make_window(10, 10);
    set_text(client, "WM_NAME", "UTF8_STRING", "utf");
    set_longs(client, "WM_CLASS", "STRING", 32, {1, 2});
    set_text(client, "WM_ICON_NAME", "STRING", "icon");
    WmFrame* frame = frame_for(client);
    wm_frame_read_names(frame);
    EXPECT_EQ(frame->wm_name, nullptr);
    EXPECT_EQ(frame->instance_name, nullptr);
    EXPECT_EQ(frame->class_name, nullptr);
    EXPECT_STREQ(frame->title, "icon");
}

// Motif and Xt clients name their dialogues in COMPOUND_TEXT; the title is
// that name, not the widget's instance name. The escape designates ASCII
// to the left half, so a copy of the bytes would keep it.
TEST_F(PropsNames, CompoundTextNamesAreDecoded) {
    // WM_NAME starts with an escape sequence while the icon name is plain bytes in the same type;
    // both must come out as text, the first with its escape removed.
    Window client = make_window(10, 10);
    set_text(client, "WM_NAME", "COMPOUND_TEXT", "\x1b(BOpen File");
    set_text(client, "WM_ICON_NAME", "COMPOUND_TEXT", "files");
    XClassHint hint{const_cast<char*>("FileSelect_popup"), const_cast<char*>("NEdit")};
    XSetClassHint(display, client, &hint);
    WmFrame* frame = frame_for(client);
    wm_frame_read_names(frame);
    EXPECT_STREQ(frame->wm_name, "Open File");
    EXPECT_STREQ(frame->icon_name, "files");
    EXPECT_STREQ(frame->title, "Open File");

    // A change of the property is read the same way.
    set_text(client, "WM_NAME", "COMPOUND_TEXT", "Save As");
    // A PropertyNotify is built by hand rather than waited for from the server;
    // value-initialisation zeroes every field not set below, and handing it straight to the
    // handler checks that the notify path re-reads and decodes WM_NAME, here a value with no
    // escape at all.
    XPropertyEvent change{};
    change.type = PropertyNotify;
    change.window = client;
    change.atom = XA_WM_NAME;
    change.state = PropertyNewValue;
    wm_frame_handle_property_notify(frame, &change);
    EXPECT_STREQ(frame->title, "Save As");
}

// The test creates the title button itself with an empty label; every read of the names is
// expected to push the chosen title into that label, the placeholder included once WM_NAME is
// gone.
TEST_F(PropsNames, RereadingTakesTheNewNamesIntoTheTitleButton) {
    Window client = make_window(10, 10);
    set_text(client, "WM_NAME", "STRING", "first");
    WmFrame* frame = frame_for(client);
    // MLArg values carry pointers as intptr_t, hence the cast of the empty label string.
    MLArg args[] = {{MLArgLabel, reinterpret_cast<intptr_t>("")}};
    frame->title_button = MLCreateButton(wm_conn, nullptr, args, 1);
    ASSERT_NE(frame->title_button, nullptr);
    wm_frame_read_names(frame);
    EXPECT_STREQ(static_cast<MLButton*>(frame->title_button)->label, "first");

    set_text(client, "WM_NAME", "STRING", "second");
    wm_frame_read_names(frame);
    EXPECT_STREQ(frame->title, "second");
    EXPECT_STREQ(static_cast<MLButton*>(frame->title_button)->label, "second");

    // With WM_NAME deleted and no other name ever set on this client, the title falls to the
    // placeholder.
    XDeleteProperty(display, client, XA_WM_NAME);
    wm_frame_read_names(frame);
    EXPECT_STREQ(static_cast<MLButton*>(frame->title_button)->label, "*****");
    MLDestroyButton(frame->title_button, 1);
    std::free(frame->title_button);
}

// ---- WM_PROTOCOLS ----------------------------------------------------------

using PropsProtocols = FramePropsTest;

// One WM_PROTOCOLS row: type and format are written directly so ill-formed properties can be made,
// and expected is the whole frame_flags word, so a read must set no bits beyond the protocol ones
// on a fresh frame.
struct ProtocolCase {
    const char* name;
    const char* type;
    int format;
    std::vector<const char*> atoms;
    bool lenience;
    uint32_t expected;
};

// The rows expect unknown atoms such as _NET_WM_PING to be skipped, a wrong type to be refused
// unless propertyLenience is on, and format 16 to be refused even then, so lenience relaxes only
// the type check.
TEST_F(PropsProtocols, BitsFromTheList) {
    const uint32_t all = WM_FRAME_TAKE_FOCUS | WM_FRAME_SAVE_YOURSELF | WM_FRAME_DELETE_WINDOW;
    const ProtocolCase cases[] = {
        {"all three", "ATOM", 32, {"WM_TAKE_FOCUS", "WM_SAVE_YOURSELF", "WM_DELETE_WINDOW"}, false, all},
        {"delete and others", "ATOM", 32, {"_NET_WM_PING", "WM_DELETE_WINDOW"}, false, WM_FRAME_DELETE_WINDOW},
        {"another type", "INTEGER", 32, {"WM_TAKE_FOCUS"}, false, 0},
        {"another type with propertyLenience", "INTEGER", 32, {"WM_TAKE_FOCUS"}, true, WM_FRAME_TAKE_FOCUS},
        {"format 16 even with propertyLenience", "ATOM", 16, {"WM_TAKE_FOCUS"}, true, 0},
        {"empty", "ATOM", 32, {}, false, 0},
    };
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        wm_resources.propertyLenience = c.lenience;
        Window client = make_window(10, 10);
        std::vector<long> items;
        // Atoms are interned by name and widened to long, the form set_longs takes for format-32
        // data.
        for (const char* name : c.atoms) items.push_back(static_cast<long>(atom(name)));
        set_longs(client, "WM_PROTOCOLS", c.type, c.format, items);
        WmFrame* frame = frame_for(client);
        wm_frame_read_protocols(frame);
        EXPECT_EQ(frame->frame_flags, c.expected);
    }
}

// Reading protocols only adds bits: once the list shrinks to WM_DELETE_WINDOW alone, the
// WM_SAVE_YOURSELF bit from the first read is still expected.
TEST_F(PropsProtocols, AProtocolDroppedFromTheListKeepsItsBit) {
    Window client = make_window(10, 10);
    Atom both[] = {atom("WM_DELETE_WINDOW"), atom("WM_SAVE_YOURSELF")};
    XSetWMProtocols(display, client, both, 2);
    WmFrame* frame = frame_for(client);
    wm_frame_read_protocols(frame);
    // A count of 1 writes only the first element of both, WM_DELETE_WINDOW.
    XSetWMProtocols(display, client, both, 1);
    wm_frame_read_protocols(frame);
    EXPECT_EQ(frame->frame_flags, WM_FRAME_DELETE_WINDOW | WM_FRAME_SAVE_YOURSELF);
}

// Three hundred items check that the whole list comes back rather than a first part of it; values
// cycle down from XA_LAST_PREDEFINED in steps of sixty, so i = 0 and i = 60 both give
// XA_LAST_PREDEFINED, and repeats must keep their order.
TEST_F(PropsProtocols, AtomListsAreReadWhole) {
    Window client = make_window(10, 10);
    std::vector<long> many;
    for (int i = 0; i < 300; ++i) many.push_back(static_cast<long>(XA_LAST_PREDEFINED) - (i % 60));
    set_longs(client, "_QOR_TEST_LIST", "ATOM", 32, many);
    int count = -1;
    Atom* list = wm_get_atom_list_property(atom("_QOR_TEST_LIST"), client, &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::vector<long>(list, list + count), many);
    // The returned list is released with XFree, so the caller owns it.
    XFree(list);

    // The same data typed CARDINAL is refused with a null result and count reset to 0, as for an
    // absent property; count held 300 from the previous call, so the reset is observable.
    set_longs(client, "_QOR_TEST_LIST", "CARDINAL", 32, many);
    EXPECT_EQ(wm_get_atom_list_property(atom("_QOR_TEST_LIST"), client, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(wm_get_atom_list_property(atom("_QOR_TEST_ABSENT"), client, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// ---- _MOTIF_WM_HINTS -------------------------------------------------------

using PropsMotif = FramePropsTest;

// One _MOTIF_WM_HINTS row: words is the raw 32-bit property, colormap_windows is preset on the
// frame before the read, and the three unsigned longs are the frame fields expected afterwards.
struct MotifCase {
    const char* name;
    std::vector<long> words;  // empty: no property
    bool modal_lenience;
    int colormap_windows;
    unsigned long functions, decorations, input_mode;
    bool has_hints;
};

// The "no hints" row fixes the default functions and decorations, and rows whose valid words do
// not cover a field expect those defaults back; a two-word property counts as absent and leaves
// WM_FRAME_HAS_MOTIF_HINTS clear, while an all-zero four-word property still sets it; with
// modalLenience a system-modal input mode reads back as 0 with default functions.
TEST_F(PropsMotif, FunctionsDecorationsAndInputMode) {
    const MotifCase cases[] = {
        {"no hints", {}, false, 0, 0xbe, 0x7e, 0, false},
        {"flags without valid words", {0, 0, 0, 0}, false, 0, 0xbe, 0x7e, 0, true},
        {"listed functions", {1, 0x6, 0, 0}, false, 0, 0x86, 0x7e, 0, true},
        {"all functions except close", {1, 0x21, 0, 0}, false, 0, 0x9e, 0x7e, 0, true},
        {"colormap windows add recolor", {1, 0x6, 0, 0}, false, 2, 0xc6, 0x7e, 0, true},
        {"a menu button brings the title", {2, 0, 0x10, 0}, false, 0, 0xbe, 0x18, 0, true},
        {"resize handles bring the border", {2, 0, 0x4, 0}, false, 0, 0xbe, 0x6, 0, true},
        {"all decorations except the title bar's", {2, 0, 0x79, 0}, false, 0, 0xbe, 0x6, 0, true},
        {"the title stays for its buttons", {2, 0, 0x9, 0}, false, 0, 0xbe, 0x7e, 0, true},
        {"system modal cannot be lowered", {4, 0, 0, 2}, false, 0, 0x3e, 0x7e, 2, true},
        {"modalLenience makes it modeless", {4, 0, 0, 2}, true, 0, 0xbe, 0x7e, 0, true},
        {"too short", {1, 0x6}, false, 0, 0xbe, 0x7e, 0, false},
    };
    for (const MotifCase& c : cases) {
        SCOPED_TRACE(c.name);
        wm_resources.modalLenience = c.modal_lenience;
        Window client = make_window(10, 10);
        if (!c.words.empty()) set_longs(client, "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", 32, c.words);
        WmFrame* frame = frame_for(client);
        // The colormap window count must be in place before the read, since the "colormap windows
        // add recolor" row expects the functions to depend on it.
        frame->colormap_window_count = static_cast<int16_t>(c.colormap_windows);
        wm_frame_read_motif_hints(frame);
        EXPECT_EQ(frame->functions, c.functions);
        EXPECT_EQ(frame->decorations, c.decorations);
        EXPECT_EQ(frame->input_mode, c.input_mode);
        EXPECT_EQ((frame->frame_flags & WM_FRAME_HAS_MOTIF_HINTS) != 0, c.has_hints);
    }
}

// Each read replaces the frame's message list: two atoms give a count of 2, and a later empty
// property leaves a null list and a count of 0 instead of the old entries.
TEST_F(PropsMotif, MessagesAreReplacedOnEachRead) {
    Window client = make_window(10, 10);
    Atom first[] = {atom("_QOR_ONE"), atom("_QOR_TWO")};
    MLSetMotifWmMessages(wm_conn, client, first, 2);
    WmFrame* frame = frame_for(client);
    wm_frame_read_motif_messages(frame);
    ASSERT_EQ(frame->motif_message_count, 2);
    EXPECT_EQ(frame->motif_messages[1], first[1]);
    MLSetMotifWmMessages(wm_conn, client, nullptr, 0);
    wm_frame_read_motif_messages(frame);
    EXPECT_EQ(frame->motif_messages, nullptr);
    EXPECT_EQ(frame->motif_message_count, 0);
}

// ---- WM_STATE and the pushpin state ----------------------------------------

using PropsState = FramePropsTest;

// Setting WM_STATE writes the frame's icon window when it has one and None when it has none;
// reading it back returns 1 for the well-formed property and also accepts null output pointers.
TEST_F(PropsState, WrittenWithTheIconWindow) {
    Window client = make_window(10, 10);
    WmFrame* frame = frame_for(client);
    MLObject icon{};
    icon.window = make_window(0, 0);
    frame->icon = &icon;
    wm_frame_set_wm_state(frame, IconicState);
    long state = -1;
    // Preset to a nonzero value so the read is seen to overwrite it, first with the icon window
    // and later with None.
    Window icon_window = 1;
    ASSERT_EQ(wm_frame_get_wm_state(frame, &state, &icon_window), 1);
    EXPECT_EQ(state, IconicState);
    EXPECT_EQ(icon_window, icon.window);

    frame->icon = nullptr;
    wm_frame_set_wm_state(frame, NormalState);
    ASSERT_EQ(wm_frame_get_wm_state(frame, &state, &icon_window), 1);
    EXPECT_EQ(state, NormalState);
    EXPECT_EQ(icon_window, None);
    EXPECT_EQ(wm_frame_get_wm_state(frame, nullptr, nullptr), 1);
}

// One WM_STATE row: result is the expected return, and state and icon are the outputs expected
// after outputs preset to -1 and 5, so a row expecting -1 or 5 asserts that the output was left
// untouched.
struct StateCase {
    const char* name;
    const char* type;
    int format;
    std::vector<long> items;
    int result;
    long state;
    Window icon;
};

// Only a WM_STATE-typed, format-32 property of one or two items is read; a single item sets the
// state and leaves the icon window alone, while three items, no items, another type or 8-bit data
// return 0 and write neither output.
TEST_F(PropsState, ReadOnlyWhenWellFormed) {
    const StateCase cases[] = {
        {"two items", "WM_STATE", 32, {IconicState, 77}, 1, IconicState, 77},
        {"one item leaves the icon window alone", "WM_STATE", 32, {NormalState}, 1, NormalState, 5},
        {"three items", "WM_STATE", 32, {NormalState, 0, 0}, 0, -1, 5},
        {"no items", "WM_STATE", 32, {}, 0, -1, 5},
        {"another type", "CARDINAL", 32, {NormalState, 0}, 0, -1, 5},
        {"another format", "WM_STATE", 8, {}, 0, -1, 5},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window client = make_window(10, 10);
        // The format-8 row ignores its items and writes bytes through set_text, the helper that
        // takes raw text.
        if (c.format == 8)
            set_text(client, "WM_STATE", c.type, "\1\0\0\0\0\0\0\0");
        else
            set_longs(client, "WM_STATE", c.type, 32, c.items);
        WmFrame* frame = frame_for(client);
        long state = -1;
        Window icon = 5;
        EXPECT_EQ(wm_frame_get_wm_state(frame, &state, &icon), c.result);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(icon, c.icon);
    }
    // A client with no WM_STATE at all returns 0 too, with null outputs accepted.
    WmFrame* none = frame_for(make_window(10, 10));
    EXPECT_EQ(wm_frame_get_wm_state(none, nullptr, nullptr), 0);
}

// The pin state is one INTEGER item, 1 when WM_FRAME_PINNED is set and 0 otherwise; pinned runs
// first, so the second write must replace an existing 1 with 0.
TEST_F(PropsState, PinStateFollowsThePinnedFlag) {
    Window client = make_window(10, 10);
    WmFrame* frame = frame_for(client);
    for (bool pinned : {true, false}) {
        // frame_flags is replaced whole so WM_FRAME_PINNED is the only bit that can affect the
        // write.
        frame->frame_flags = pinned ? uint32_t{WM_FRAME_PINNED} : 0u;
        wm_frame_write_pin_state(frame);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ASSERT_EQ(XGetWindowProperty(display, client, atom("_OL_PIN_STATE"), 0, 10, False, AnyPropertyType, &type,
                                     &format, &count, &after, &data),
                  Success);
        EXPECT_EQ(type, XA_INTEGER);
        ASSERT_EQ(count, 1u);
        // Xlib hands format-32 data back as an array of long, hence reading the item as long.
        EXPECT_EQ(*reinterpret_cast<long*>(data), pinned ? 1 : 0);
        XFree(data);
    }
}

}  // namespace
}  // namespace frame_props
