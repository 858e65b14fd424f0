// A client changes a property of its window: which reading the frame does
// for each property, and which properties it leaves alone once it exists.
#include "tests/wm/test_frame_props_b.h"

#include <cstring>
#include <functional>

#include "toolkit/shell/motif_hints.h"
#include "wm/icon/icon.h"
#include "wm/screen/screen.h"

namespace {

using frame_props::FramePropsB;

// Fixture that feeds single PropertyNotify events to the frame's handler and then inspects the
// frame fields it changed or left untouched.
class PropertyChange : public FramePropsB {
protected:
    void SetUp() override {
        // Returns at once on a fatal failure in the base SetUp, because the lines after it write
        // through frame.
        FramePropsB::SetUp();
        if (HasFatalFailure()) return;
        // The frame gets a window of its own, so the drop-interest test has a frame window to
        // which a copy of the client's property can be written and from which it can be removed.
        frame->window = make_window(0, 0);
        // An icon of the frame, without a window: the icon module names it
        // and has nothing to draw.
        frame->class_rec = wmFrameClassPtr;
        // The icon is only wired to the frame, as its parent with the icon class; it reaches the
        // handler only in tests that set frame->icon to it.
        icon.class_rec = wmIconClassPtr;
        icon.parent = frame;
    }

    // Builds the event the server would send for a property change; the window defaults to the
    // frame's client, and passing another window lets a test send the same atom for a window that
    // is not the client.
    XPropertyEvent event_for(WmFrame* f, Atom property, int state = PropertyNewValue, Window window = None) {
        XPropertyEvent event{};
        event.type = PropertyNotify;
        event.display = display;
        event.window = window ? window : f->client;
        event.atom = property;
        event.state = state;
        return event;
    }

    // Calls the frame's handler directly with a stack event, so the reading is finished when
    // notify returns and needs no event loop.
    void notify(WmFrame* f, Atom property, int state = PropertyNewValue, Window window = None) {
        XPropertyEvent event = event_for(f, property, state, window);
        wm_frame_handle_property_notify(f, &event);
    }

    WmIconObject icon{};
};

struct ReaderCase {
    const char* name;
    // Each change writes the property on the client first and notifies second, because the handler
    // reads the property back from the server.
    std::function<void(WmFrame*)> change;  // sets the property and tells the frame
    std::function<void(WmFrame*)> check;
};

TEST_F(PropertyChange, EachPropertyRunsItsOwnReader) {
    const long interest = static_cast<long>(wm_atoms[WM_ATOM_SUN_DRAGDROP_INTEREST]);
    std::vector<ReaderCase> cases = {
        {"WM_HINTS",
         [this](WmFrame* f) {
             XWMHints hints{};
             hints.flags = InputHint;
             hints.input = True;
             XSetWMHints(display, f->client, &hints);
             notify(f, XA_WM_HINTS);
         },
         [](WmFrame* f) {
             // ASSERT rather than EXPECT: the flag check is meaningless if no hints were stored.
             ASSERT_NE(f->wm_hints, nullptr);
             EXPECT_TRUE(f->frame_flags & WM_FRAME_INPUT);
         }},
        {"WM_NORMAL_HINTS",
         [this](WmFrame* f) {
             XSizeHints hints{};
             hints.flags = PMinSize;
             hints.min_width = 300;
             hints.min_height = 200;
             XSetWMNormalHints(display, f->client, &hints);
             notify(f, XA_WM_NORMAL_HINTS);
         },
         [](WmFrame* f) {
             EXPECT_TRUE(f->size_hints.flags & PMinSize);
             EXPECT_EQ(f->size_hints.min_height, 200);
         }},
        {"WM_TRANSIENT_FOR",
         [this](WmFrame* f) {
             // The transient-for target is a fresh window with no frame, so the frame is marked
             // transient but no leader frame is found for it.
             XSetTransientForHint(display, f->client, make_window(0, 0));
             notify(f, XA_WM_TRANSIENT_FOR);
         },
         [](WmFrame* f) {
             EXPECT_TRUE(f->frame_flags & WM_FRAME_TRANSIENT);
             EXPECT_EQ(f->leader, nullptr);
         }},
        {"WM_COLORMAP_WINDOWS",
         [this](WmFrame* f) {
             Window other = make_window(0, 0);
             XSetWMColormapWindows(display, f->client, &other, 1);
             notify(f, wm_atoms[WM_ATOM_WM_COLORMAP_WINDOWS]);
         },
         [](WmFrame* f) {
             // Only one window is listed, yet the check expects a count of two in the frame.
             EXPECT_EQ(f->colormap_window_count, 2);
             EXPECT_TRUE(f->functions & WM_FUNC_RECOLOR);
         }},
        {"WM_PROTOCOLS",
         [this](WmFrame* f) {
             Atom protocols[] = {wm_atoms[WM_ATOM_WM_DELETE_WINDOW]};
             XSetWMProtocols(display, f->client, protocols, 1);
             notify(f, wm_atoms[WM_ATOM_WM_PROTOCOLS]);
         },
         [](WmFrame* f) { EXPECT_EQ(f->frame_flags, static_cast<uint32_t>(WM_FRAME_DELETE_WINDOW)); }},
        {"_MOTIF_WM_MESSAGES",
         [this](WmFrame* f) {
             Atom messages[] = {atom("_QOR_ONE"), atom("_QOR_TWO")};
             MLSetMotifWmMessages(wm_conn, f->client, messages, 2);
             notify(f, wm_conn->motif_wm_messages);
         },
         [](WmFrame* f) { EXPECT_EQ(f->motif_message_count, 2); }},
        {"_SUN_DRAGDROP_INTEREST on the client",
         [this, interest](WmFrame* f) {
             // The drop check expects the value written as the third word to become
             // f->drop.window.
             set_longs(f->client, "_SUN_DRAGDROP_INTEREST", "_SUN_DRAGDROP_INTEREST", 32,
                       {0, 1, 0x400077, 2, 0x4, 0, 1, 0, 0, 5, 5});
             notify(f, interest);
         },
         [](WmFrame* f) {
             EXPECT_TRUE(f->frame_flags & WM_FRAME_DROP_INTEREST);
             EXPECT_EQ(f->drop.window, 0x400077u);
         }},
    };
    // Each footer message reaches its own side of the footer only.
    auto footer_case = [this, &cases](const char* property, WmFooterText WmFrame::*shown,
                                      WmFooterText WmFrame::*other) {
        // Each footer case names the field that must get the text and the other field that must
        // stay empty, both given as pointers to members of WmFrame.
        cases.push_back({property,
                         [this, property](WmFrame* f) {
                             // The footer height is set first because a frame without a footer
                             // reads no footer text at all.
                             f->footer_height = 20;
                             set_text(f->client, property, "STRING", "no paper");
                             notify(f, atom(property));
                         },
                         [shown, other](WmFrame* f) {
                             ASSERT_NE((f->*shown).text, nullptr);
                             EXPECT_EQ(std::string((f->*shown).text, (f->*shown).length), "no paper");
                             EXPECT_EQ((f->*other).text, nullptr);
                         }});
    };
    footer_case("_OL_WINMSG_ERROR", &WmFrame::footer_error, &WmFrame::footer_state);
    footer_case("_OL_WINMSG_STATE", &WmFrame::footer_state, &WmFrame::footer_error);
    // Every case gets a new frame from new_frame(), so flags or hints set by one reading cannot
    // pass for another's result.
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WmFrame* f = new_frame();
        c.change(f);
        c.check(f);
    }
}

TEST_F(PropertyChange, NamesAreFetchedAgainAndPassedToTheIcon) {
    // From here the frame has an icon, so name changes are passed on to it.
    frame->icon = &icon;
    XStoreName(display, frame->client, "editor");
    notify(frame, XA_WM_NAME);
    EXPECT_STREQ(frame->wm_name, "editor");
    EXPECT_STREQ(frame->title, "editor");
    EXPECT_STREQ(icon.name, "editor") << "without an icon name the icon shows the name";

    // The icon's name is cleared before each change, so a non-null name afterwards proves the icon
    // was told again by that very notify.
    icon.name = nullptr;
    XSetIconName(display, frame->client, "ed");
    notify(frame, XA_WM_ICON_NAME);
    EXPECT_STREQ(frame->icon_name, "ed");
    EXPECT_STREQ(icon.name, "ed");

    icon.name = nullptr;
    XStoreName(display, frame->client, "editor - notes");
    notify(frame, XA_WM_NAME);
    EXPECT_STREQ(frame->title, "editor - notes");
    // Once an icon name exists, a new WM_NAME changes the title but is not passed to the icon.
    EXPECT_EQ(icon.name, nullptr) << "the icon keeps its own name";

    XDeleteProperty(display, frame->client, XA_WM_NAME);
    // Deleting WM_NAME leaves no name, and the title falls back to the icon name "ed".
    notify(frame, XA_WM_NAME, PropertyDelete);
    EXPECT_EQ(frame->wm_name, nullptr);
    EXPECT_STREQ(frame->title, "ed");
}

TEST_F(PropertyChange, DropInterestFollowsOnlyTheClientWindow) {
    const Atom interest = wm_atoms[WM_ATOM_SUN_DRAGDROP_INTEREST];
    set_longs(frame->client, "_SUN_DRAGDROP_INTEREST", "_SUN_DRAGDROP_INTEREST", 32, {0, 1, 0x400077, 2, 0x4, 0, 0});
    // The same atom reported for the frame window is ignored, since that window holds only the
    // frame's copy of the property.
    notify(frame, interest, PropertyNewValue, frame->window);
    EXPECT_FALSE(frame->frame_flags & WM_FRAME_DROP_INTEREST) << "our own copy on the frame window changed";
    notify(frame, interest);
    ASSERT_TRUE(frame->frame_flags & WM_FRAME_DROP_INTEREST);
    // Reading the client's property puts a copy on the frame window.
    EXPECT_FALSE(longs_of(frame->window, interest).empty());
    XDeleteProperty(display, frame->client, interest);
    // Deleting the client's property clears the flag and also removes the copy from the frame
    // window.
    notify(frame, interest, PropertyDelete);
    EXPECT_FALSE(frame->frame_flags & WM_FRAME_DROP_INTEREST);
    EXPECT_TRUE(longs_of(frame->window, interest).empty());
}

TEST_F(PropertyChange, PropertiesThatShapeANewFrameAreIgnoredLater) {
    const Atom attr = wm_atoms[WM_ATOM_OL_WIN_ATTR];
    // Functions and decorations are both marked valid with value 0, so if the hints were read
    // again they would clear the values set below.
    MLMotifWmHints hints{MLMotifFunctionsValid | MLMotifDecorationsValid, 0, 0, 0};
    MLSetMotifWmHints(wm_conn, frame->client, &hints);
    set_longs(frame->client, "_OL_WIN_ATTR", "_OL_WIN_ATTR", 32,
              {1, static_cast<long>(wm_atoms[WM_ATOM_OL_WT_OTHER]), 0, 0, 0});
    set_atoms(frame->client, "_OL_DECOR_DEL", {wm_atoms[WM_ATOM_OL_DECOR_HEADER]});
    set_atoms(frame->client, "_OL_DECOR_ADD", {wm_atoms[WM_ATOM_OL_DECOR_FOOTER]});
    XClassHint class_hint{const_cast<char*>("late"), const_cast<char*>("Late")};
    XSetClassHint(display, frame->client, &class_hint);
    // Non-zero functions and decorations make any rereading of the shaping properties show up as a
    // change.
    frame->functions = 0xbe;
    frame->decorations = 0x7e;
    unsigned char before[sizeof(WmFrame)];
    // A byte snapshot of the whole frame: each notify must leave every byte equal, not only the
    // fields that are checked by name.
    std::memcpy(before, static_cast<void*>(frame), sizeof before);
    // Motif hints, OPEN LOOK attributes, both decoration lists, WM_CLASS and a property the frame
    // does not know all count as changes the frame ignores once it exists.
    for (Atom property : {wm_conn->motif_wm_hints, attr, wm_atoms[WM_ATOM_OL_DECOR_DEL], wm_atoms[WM_ATOM_OL_DECOR_ADD],
                          static_cast<Atom>(XA_WM_CLASS), atom("_QOR_UNKNOWN")}) {
        SCOPED_TRACE(property);
        notify(frame, property);
        EXPECT_EQ(std::memcmp(before, static_cast<void*>(frame), sizeof before), 0);
    }
}

}  // namespace
