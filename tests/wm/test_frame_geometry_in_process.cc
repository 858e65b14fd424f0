// Moving and resizing frames and giving clients back, on a private server:
// a client framed by hand (frame window, inner window, reparented client),
// sized through the window manager's code and read back from the server and
// from the client's own connection.
#include "tests/wm/wm_in_process.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/support/probes.h"
#include "tests/support/wait.h"
#include "toolkit/object/object_private.h"
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "wm/frame/frame.h"

namespace {

using namespace wm_in_process;
using qortest::Box;
using namespace std::chrono_literals;

// This is the client's look before framing, which GiveBack expects to see restored.
struct ClientLook {
    int x, y, width, height, border;
    int gravity;
    bool save_under;
};

// The client lives on its own connection, client_display, separate from the window manager's
// display. Structure events, including the synthetic ConfigureNotify, therefore arrive where the
// test can read them as the client would.
class FrameInProcess : public WmInProcess {
protected:
    void SetUp() override {
        WmInProcess::SetUp();
        // Atoms are interned first because the frame code reads wm_atoms, e.g. WM_STATE in the
        // keep-within-screen test.
        ASSERT_EQ(wm_intern_atoms(), 1);
        client_display = XOpenDisplay(server.display_name().c_str());
        ASSERT_NE(client_display, nullptr);
    }
    void TearDown() override {
        // The frame and cascade table come from calloc and go back with std::free; freeing a null
        // pointer does nothing when a test made neither. The cascade pointer is cleared so the
        // screen is left holding no freed table.
        for (MLObject* widget : widgets) _MLDestroyObject(widget, 1);
        std::free(frame);
        std::free(screen->cascade);
        screen->cascade = nullptr;
        if (client_display) XCloseDisplay(client_display);
        WmInProcess::TearDown();
    }

    // A top-level window of the client's own connection, which listens for
    // its structure events.
    Window make_client(const ClientLook& look) {
        XSetWindowAttributes attributes{};
        attributes.win_gravity = look.gravity;
        attributes.save_under = look.save_under;
        // StructureNotifyMask makes the client's own connection receive its ConfigureNotify
        // events. XSync makes the window exist on the server before the window manager's
        // connection acts on it.
        attributes.event_mask = StructureNotifyMask;
        client = XCreateWindow(client_display, DefaultRootWindow(client_display), look.x, look.y, look.width,
                               look.height, look.border, CopyFromParent, InputOutput, CopyFromParent,
                               CWWinGravity | CWSaveUnder | CWEventMask, &attributes);
        XMapWindow(client_display, client);
        XSync(client_display, False);
        return client;
    }

    // Frames the client the way frame creation does, with the frame's outer
    // corner at (x, y) (where the hints' gravity puts it: the test gives it),
    // the client in the inner window with no border, NorthWest gravity and
    // no save-under.
    void frame_by_hand(const ClientLook& look, int gravity, int border, int title_height, int x, int y) {
        // calloc zeroes every field, so footer height, flags and button pointers start at 0 or
        // null unless set below.
        frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
        frame->connection = wm_conn;
        frame->client = client;
        frame->border_width = static_cast<int16_t>(border);
        frame->title_height = static_cast<int16_t>(title_height);
        // The client's original border and gravity are kept in the frame, separate from the
        // server's values. The give-back tests expect them restored from here.
        frame->client_border_width = static_cast<int16_t>(look.border);
        frame->client_gravity = static_cast<int16_t>(look.gravity);
        frame->cascade_slot = -1;
        frame->state = WM_STATE_NORMAL;
        if (look.save_under) frame->frame_flags |= WM_FRAME_SAVE_UNDER;
        XSizeHints& hints = frame->size_hints;
        hints.win_gravity = gravity;
        hints.min_width = hints.min_height = 1;
        hints.max_width = hints.max_height = 32767;
        hints.width_inc = hints.height_inc = 1;

        // For example, title 17 makes the bar 19, so a 120 x 80 client with border 5 gets a 130 x
        // 109 frame and sits at 5, 24 inside it.
        const int title = title_height ? title_height + 2 : 0;  // the title bar and its 2-pixel rule
        frame->x = static_cast<int16_t>(x);
        frame->y = static_cast<int16_t>(y);
        frame->width = static_cast<int16_t>(look.width + 2 * border);
        frame->height = static_cast<int16_t>(look.height + 2 * border + title);
        frame->client_x = static_cast<int16_t>(x + border);
        frame->client_y = static_cast<int16_t>(y + border + title);
        frame->client_width = static_cast<int16_t>(look.width);
        frame->client_height = static_cast<int16_t>(look.height);

        // The frame window and inner window are made on the window manager's connection with no
        // border of their own, and the inner window is placed inside the frame's border and title
        // bar.
        frame->window = XCreateSimpleWindow(display, screen->root, x, y, frame->width, frame->height, 0, 0, 0);
        frame->inner =
            XCreateSimpleWindow(display, frame->window, border, border + title, look.width, look.height, 0, 0, 0);
        XSetWindowAttributes attributes{};
        attributes.win_gravity = NorthWestGravity;
        attributes.save_under = False;
        // While framed, the client gets NorthWest gravity and no save-under; its own values live
        // only in the frame record.
        XChangeWindowAttributes(display, client, CWWinGravity | CWSaveUnder, &attributes);
        // The window manager's connection listens on the client. After a give-back the test
        // expects this mask to be gone.
        XSelectInput(display, client, StructureNotifyMask | PropertyChangeMask | ColormapChangeMask);
        // Under X save-set rules, the client goes back to the root and stays mapped if the window
        // manager's connection closes while it is framed.
        XAddToSaveSet(display, client);
        XReparentWindow(display, client, frame->inner, 0, 0);
        XSetWindowBorderWidth(display, client, 0);
        XMapWindow(display, frame->inner);
        XMapWindow(display, frame->window);
        // The sync ensures every framing request is done before the test calls the code under
        // test.
        XSync(display, False);
    }

    // NorthWest gravity: the frame's outer corner is where the client's was.
    void frame_by_hand(const ClientLook& look, int border, int title_height) {
        frame_by_hand(look, NorthWestGravity, border, title_height, look.x, look.y);
    }

    // The client's own view of the synthetic ConfigureNotify, once it comes.
    bool synthetic_configure(XConfigureEvent* out) {
        // Each call removes the client's ConfigureNotify events from the queue and skips real ones
        // from reparenting or resizing. It returns the first with send_event set, or false after 5
        // seconds.
        return qortest::wait_until(
            [&] {
                XEvent event;
                while (XCheckTypedWindowEvent(client_display, client, ConfigureNotify, &event)) {
                    if (event.xconfigure.send_event) {
                        *out = event.xconfigure;
                        return true;
                    }
                }
                return false;
            },
            5s);
    }

    void drain_client_events() {
        // The sync makes the client's connection read what the server has sent so far. Clearing it
        // here leaves only events caused by the call under test.
        XSync(client_display, False);
        XEvent event;
        while (XCheckWindowEvent(client_display, client, StructureNotifyMask, &event)) {
        }
    }

    // The window's geometry on the window manager's connection.
    Box box_of(Window window, int* border = nullptr) {
        // A window whose geometry cannot be read comes back as an empty Box, so the expectations
        // fail instead of the test crashing.
        return qortest::geometry_of(display, window, border).value_or(Box{});
    }

    MLObject* title_widget(int x, int y, int width, int height) {
        MLArg args[] = {{MLArgX, x}, {MLArgY, y}, {MLArgWidth, width}, {MLArgHeight, height}};
        // The button is made on the window manager's connection and recorded, so TearDown destroys
        // it.
        MLObject* widget = MLCreateButton(wm_conn, nullptr, args, 4);
        widgets.push_back(widget);
        return widget;
    }

    // Entry i sits at (40i, 40i), and each entry starts marked in use with 1, so any change the
    // code makes to an entry shows against that.
    void cascade_table(int count) {
        screen->cascade = static_cast<WmCascadeEntry*>(std::calloc(count, sizeof(WmCascadeEntry)));
        screen->cascade_count = static_cast<int16_t>(count);
        for (int i = 0; i < count; ++i)
            screen->cascade[i] = {static_cast<int16_t>(40 * i), static_cast<int16_t>(40 * i), 1};
    }

    Display* client_display = nullptr;
    Window client = None;
    WmFrame* frame = nullptr;
    std::vector<MLObject*> widgets;
};

// This client has no border and NorthWest gravity, so the frame's outer corner lands exactly at
// 200, 150.
const ClientLook kPlainClient{200, 150, 120, 80, 0, NorthWestGravity, false};

// ---- set_size ------------------------------------------------------------------

struct SizeCase {
    std::string name;
    int title_height, footer_height;
    int x, y, width, height, border;
    // Expected: the client's place on the root and its size, the inner
    // window's place in the frame, and where the synthetic ConfigureNotify
    // puts the client's outer corner (its own border of 2 outside).
    int client_x, client_y, client_width, client_height;
    int inner_x, inner_y;
    int event_x, event_y;
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// MoveAndResizeWithATitle traced: the client sits at 300 + 5 = 305 and 250 + 5 + 19 = 274, with
// size 200 - 10 = 190 by 160 - 10 - 19 = 131. The event puts its outer corner 2 up and left, at
// 303, 272. In TitleAndFooter, 180 - 18 - 19 - 12 = 131.
const SizeCase kSizeCases[] = {
    // Border 5 and a title bar of 17 + 2: the client 5 in, 24 down.
    {"MoveAndResizeWithATitle", 17, 0, 300, 250, 200, 160, 5, 305, 274, 190, 131, 5, 24, 303, 272},
    {"NoTitleNoBorder", 0, 0, 10, 20, 90, 70, 0, 10, 20, 90, 70, 0, 0, 8, 18},
    // The 12-pixel footer comes off the client's height too.
    {"TitleAndFooter", 17, 12, 50, 60, 220, 180, 9, 59, 88, 202, 131, 9, 28, 57, 86},
    {"ThickerBorder", 17, 0, 200, 150, 140, 119, 12, 212, 181, 116, 76, 12, 31, 210, 179},
};

class SetSize : public FrameInProcess, public testing::WithParamInterface<SizeCase> {};

TEST_P(SetSize, TheClientIsToldWhereItIsAndTheWindowsFollow) {
    const SizeCase& c = GetParam();
    ClientLook look = kPlainClient;
    // The frame records a client border of 2 while the reparented client itself has none, so the
    // event reports 2 and shifts x and y by it.
    look.border = 2;
    make_client(look);
    frame_by_hand(look, 5, c.title_height);
    frame->footer_height = static_cast<int16_t>(c.footer_height);
    // Leftover events from creation and reparenting are dropped, so synthetic_configure sees only
    // what set_size sends.
    drain_client_events();

    wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, c.x, c.y, c.width, c.height, c.border, 0);

    const int client_w = c.client_width, client_h = c.client_height;
    XConfigureEvent event{};
    ASSERT_TRUE(synthetic_configure(&event));
    EXPECT_EQ(event.x, c.event_x);
    EXPECT_EQ(event.y, c.event_y);
    EXPECT_EQ(event.width, client_w);
    EXPECT_EQ(event.height, client_h);
    EXPECT_EQ(event.border_width, look.border);
    // The synthetic event names the frame window as the sibling the client is stacked above.
    EXPECT_EQ(event.above, frame->window);

    const Box frame_window = box_of(frame->window);
    EXPECT_EQ(frame_window.x, c.x);
    EXPECT_EQ(frame_window.y, c.y);
    EXPECT_EQ(frame_window.width, c.width);
    EXPECT_EQ(frame_window.height, c.height);
    const Box inner = box_of(frame->inner);
    EXPECT_EQ(inner.x, c.inner_x);
    EXPECT_EQ(inner.y, c.inner_y);
    EXPECT_EQ(inner.width, client_w);
    EXPECT_EQ(inner.height, client_h);
    const Box client_window = box_of(client);
    EXPECT_EQ(client_window.width, client_w);
    EXPECT_EQ(client_window.height, client_h);

    // The frame record must agree with the server, because later moves and the give-back start
    // from these fields.
    EXPECT_EQ(frame->x, c.x);
    EXPECT_EQ(frame->y, c.y);
    EXPECT_EQ(frame->width, c.width);
    EXPECT_EQ(frame->height, c.height);
    EXPECT_EQ(frame->border_width, c.border);
    EXPECT_EQ(frame->client_x, c.client_x);
    EXPECT_EQ(frame->client_y, c.client_y);
    EXPECT_EQ(frame->client_width, client_w);
    EXPECT_EQ(frame->client_height, client_h);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetSize, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST_F(FrameInProcess, SetSizeBendsTheSizeToTheHintsKeepingTheGravityEdge) {
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 5, 0);
    XSizeHints& hints = frame->size_hints;
    hints.min_width = 100;
    hints.min_height = 50;
    hints.base_width = hints.base_height = 4;
    hints.width_inc = 10;
    hints.height_inc = 20;
    // A 133 x 99 client becomes 124 x 84; the bottom-right corner stays.
    wm_frame_set_size(frame, 0, SouthEastGravity, 100, 100, 143, 109, 5, 1);
    const Box g = box_of(frame->window);
    EXPECT_EQ(g.width, 134);
    EXPECT_EQ(g.height, 94);
    EXPECT_EQ(g.x + g.width, 243);
    EXPECT_EQ(g.y + g.height, 209);
    EXPECT_EQ(box_of(client).width, 124);
    EXPECT_EQ(box_of(client).height, 84);
}

TEST_F(FrameInProcess, RaiseFlagPutsTheFrameOnTop) {
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 5, 0);
    // The cover window is created and mapped after the frame, so it starts on top. XQueryTree
    // lists children bottom to top, so the last child is the top one.
    Window cover = make_window(0, 0);
    XMapWindow(display, cover);
    XSync(display, False);
    auto top_child = [&] {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, screen->root, &root, &parent, &children, &count);
        Window top = count ? children[count - 1] : None;
        if (children) XFree(children);
        return top;
    };
    ASSERT_EQ(top_child(), cover);
    wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, 10, 10, 150, 100, 5, 0);
    EXPECT_EQ(top_child(), cover) << "without the raise flag the stacking stays";
    wm_frame_set_size(frame, 1, WM_GRAVITY_AS_GIVEN, 10, 10, 150, 100, 5, 0);
    EXPECT_EQ(top_child(), frame->window);
}

// The entry's in_use holds the frame pointer as a long to mark the frame as its owner. A resize in
// place leaves it alone, while a move clears it to 0. The neighbours stay in use, and the frame
// keeps its slot index.
TEST_F(FrameInProcess, MovingFreesTheCascadeEntryResizingInPlaceDoesNot) {
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 5, 0);
    cascade_table(3);
    const long held_by_frame = reinterpret_cast<long>(frame);
    screen->cascade[1].in_use = held_by_frame;
    frame->cascade_slot = 1;
    wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, frame->x, frame->y, frame->width + 30, frame->height + 20, 5, 0);
    EXPECT_EQ(screen->cascade[1].in_use, held_by_frame);
    wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, frame->x + 1, frame->y, frame->width, frame->height, 5, 0);
    EXPECT_EQ(screen->cascade[1].in_use, 0);
    EXPECT_EQ(screen->cascade[0].in_use, 1);
    EXPECT_EQ(screen->cascade[2].in_use, 1);
    EXPECT_EQ(frame->cascade_slot, 1) << "the frame keeps its index";
    // Another frame took the entry since: moving again leaves it to that frame.
    screen->cascade[1].in_use = 1;
    wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, frame->x + 1, frame->y, frame->width, frame->height, 5, 0);
    EXPECT_EQ(screen->cascade[1].in_use, 1);
}

// -7 marks fields that must stay unwritten. Normal and iconic frames save their old geometry in
// restore_*, while a maximized frame saves only its old position in maximized_x and maximized_y.
// All cases run on the same frame, each starting where the previous one left it.
TEST_F(FrameInProcess, OldGeometryIsKeptToReturnTo) {
    const struct {
        int16_t state;
        bool restore_saved;
        bool maximized_saved;
    } cases[] = {
        {WM_STATE_NORMAL, true, false},
        {WM_STATE_ICONIC, true, false},
        {WM_STATE_MAXIMIZED, false, true},
    };
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 5, 0);
    for (const auto& c : cases) {
        frame->state = c.state;
        frame->restore_x = frame->restore_y = frame->restore_width = frame->restore_height = -7;
        frame->maximized_x = frame->maximized_y = -7;
        const int16_t x = frame->x, y = frame->y, w = frame->width, h = frame->height;
        wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, x + 13, y + 17, w, h, 5, 0);
        EXPECT_EQ(frame->restore_x, c.restore_saved ? x : -7) << "state " << c.state;
        EXPECT_EQ(frame->restore_y, c.restore_saved ? y : -7) << "state " << c.state;
        EXPECT_EQ(frame->restore_width, c.restore_saved ? w : -7) << "state " << c.state;
        EXPECT_EQ(frame->restore_height, c.restore_saved ? h : -7) << "state " << c.state;
        EXPECT_EQ(frame->maximized_x, c.maximized_saved ? x : -7) << "state " << c.state;
        EXPECT_EQ(frame->maximized_y, c.maximized_saved ? y : -7) << "state " << c.state;
    }
}

// The cases run in order on one frame, and the state is reset before each call. A pure move keeps
// a maximized frame maximized, while any size change makes it normal.
TEST_F(FrameInProcess, ResizingAMaximizedFrameMakesItNormalMovingDoesNot) {
    const struct {
        int16_t state;
        int grow;
        int move;
        int16_t after;
    } cases[] = {
        {WM_STATE_MAXIMIZED, 0, 25, WM_STATE_MAXIMIZED},
        {WM_STATE_MAXIMIZED, 10, 0, WM_STATE_NORMAL},
        {WM_STATE_NORMAL, 10, 0, WM_STATE_NORMAL},
    };
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 5, 0);
    for (const auto& c : cases) {
        frame->state = c.state;
        wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, frame->x + c.move, frame->y, frame->width + c.grow,
                          frame->height, 5, 0);
        EXPECT_EQ(frame->state, c.after) << "state " << c.state << " grow " << c.grow << " move " << c.move;
    }
}

// keepWithinScreen pulls a frame at -40, -30 to the origin only while the client has no WM_STATE
// property.
TEST_F(FrameInProcess, KeepWithinScreenHoldsOnlyAFrameWithoutWmState) {
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 5, 0);
    wm_resources.keepWithinScreen = 1;
    const int w = frame->width, h = frame->height;
    wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, -40, -30, w, h, 5, 0);
    EXPECT_EQ(frame->x, 0);
    EXPECT_EQ(frame->y, 0);

    // Format-32 property data is passed to Xlib as longs: the state word, then None for the icon
    // window.
    long words[2] = {NormalState, None};
    XChangeProperty(display, client, wm_atoms[WM_ATOM_WM_STATE], wm_atoms[WM_ATOM_WM_STATE], 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(words), 2);
    wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, -40, -30, w, h, 5, 0);
    EXPECT_EQ(frame->x, -40);
    EXPECT_EQ(frame->y, -30);
    EXPECT_EQ(box_of(frame->window).x, -40);
}

// Each case grows the frame by twice the border change, so the client width stays the same. Only
// the inner window and the title widgets move, each by the change, both across and down.
TEST_F(FrameInProcess, ABorderChangeMovesTheClientAreaAndTheTitleWidgets) {
    const int title_height = 17;
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 5, title_height);
    frame->title_button_count = 2;
    frame->menu_button = title_widget(5, 5, title_height, title_height);
    frame->title_button = title_widget(5 + title_height, 5, 80, title_height);
    frame->maximize_button = title_widget(5 + title_height + 80, 5, title_height, title_height);
    const int highlight = wm_conn->common.highlightWidth;

    // highlight + 1 and highlight + 2 sit on either side of the point where the title widget gains
    // 2 pixels of width.
    const struct { int border; } cases[] = {{9}, {2}, {highlight + 1}, {highlight + 2}};
    int previous = 5;
    for (const auto& c : cases) {
        const int change = c.border - previous;
        const int menu_x = frame->menu_button->x, title_x = frame->title_button->x;
        const int max_x = frame->maximize_button->x, widget_y = frame->title_button->y;
        wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, frame->x, frame->y, frame->width + 2 * change,
                          frame->height + 2 * change, c.border, 0);
        const Box inner = box_of(frame->inner);
        EXPECT_EQ(inner.x, c.border) << "border " << c.border;
        EXPECT_EQ(inner.y, c.border + title_height + 2) << "border " << c.border;
        EXPECT_EQ(frame->menu_button->x, menu_x + change) << "border " << c.border;
        EXPECT_EQ(frame->title_button->x, title_x + change) << "border " << c.border;
        EXPECT_EQ(frame->maximize_button->x, max_x + change) << "border " << c.border;
        EXPECT_EQ(frame->title_button->y, widget_y + change) << "border " << c.border;
        // The title takes what the square buttons leave of the client width.
        const int wider = c.border > highlight + 1 ? 2 : 0;
        EXPECT_EQ(frame->title_button->width, frame->client_width - title_height * 2 + wider) << "border " << c.border;
        previous = c.border;
    }
}

TEST_F(FrameInProcess, TheFooterClipCoversOnlyTheFooterText) {
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 5, 17);
    frame->footer_height = 14;
    wm_frame_set_size(frame, 0, WM_GRAVITY_AS_GIVEN, 10, 10, 300, 200, 5, 0);
    // The pixmap matches the 300 x 200 frame. It is filled with 0 before clipping, so after the
    // clipped fill with white, nonzero pixels show exactly the clip region.
    Pixmap canvas = XCreatePixmap(display, screen->root, 300, 200, DefaultDepth(display, DefaultScreen(display)));
    auto* footer_gc = static_cast<MLGCRec*>(std::calloc(1, sizeof(MLGCRec)));
    footer_gc->gc = XCreateGC(display, canvas, 0, nullptr);
    frame->footer_gc = footer_gc;
    XSetForeground(display, footer_gc->gc, 0);
    XFillRectangle(display, canvas, footer_gc->gc, 0, 0, 300, 200);

    // The footer clip is sized from this font, so it must exist before wm_frame_clip_footer runs.
    wm_conn->common.font = MLCreateFont(wm_conn, "fixed", nullptr);  // 13 high
    ASSERT_NE(wm_conn->common.font, nullptr);
    wm_frame_clip_footer(frame);
    XSetForeground(display, footer_gc->gc, 0xffffff);
    XFillRectangle(display, canvas, footer_gc->gc, 0, 0, 300, 200);
    XImage* image = XGetImage(display, canvas, 0, 0, 300, 200, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // The title font's height and 5 on each side.
    const int inset = 18;
    // Trace: with border 5 and footer 14, the clip runs from 200 - 5 - 14 = 181 to 194 down, and
    // from 18 to 281 across. The probes test each edge from both sides, plus the centre of the
    // frame.
    const int top = 200 - 5 - 14;
    const struct {
        int x, y;
        bool painted;
    } probes[] = {
        {inset, top, true},      {300 - inset - 1, 200 - 5 - 1, true},
        {inset - 1, top, false}, {300 - inset, top, false},
        {inset, top - 1, false}, {inset, 200 - 5, false},
        {150, 100, false},
    };
    for (const auto& p : probes) EXPECT_EQ(XGetPixel(image, p.x, p.y) != 0, p.painted) << p.x << "," << p.y;
    XDestroyImage(image);
    // The footer GC is detached before it is freed, so the frame keeps no pointer to freed memory.
    frame->footer_gc = nullptr;
    XFreeGC(display, footer_gc->gc);
    std::free(footer_gc);
    XFreePixmap(display, canvas);
}

// ---- unposition ------------------------------------------------------------------

struct GiveBackCase {
    std::string name;
    int gravity;  // of the size hints
    int title_height;
    ClientLook look;
    int frame_x, frame_y;  // where that gravity put the frame (border 9, title bar title_height + 2)
};
void PrintTo(const GiveBackCase& c, std::ostream* out) { *out << c.name; }

// SouthEastWithTitle traced: the frame is 120 + 18 = 138 wide against the client's outer 122, so x
// is 300 - 16 = 284. It is 80 + 18 + 19 = 117 high against 82, so y is 250 - 35 = 215.
// SouthWithABorderWiderThanTheFrames gives 100 + 3 = 103 and 500 - (117 - 104) = 487.
const GiveBackCase kGiveBackCases[] = {
    // The client's outer corner.
    {"NorthWestWithTitle", NorthWestGravity, 17, {200, 150, 120, 80, 1, NorthWestGravity, false}, 200, 150},
    // The bottom-right corner: 2 x (9 - 1) wider, and the title bar's 19 above.
    {"SouthEastWithTitle", SouthEastGravity, 17, {300, 250, 120, 80, 1, SouthEastGravity, true}, 284, 215},
    // The centre: half of 2 x (9 - 3) each way.
    {"CenterWithoutTitle", CenterGravity, 0, {50, 60, 90, 40, 3, CenterGravity, false}, 44, 54},
    // The client's inside stays: 9 left and 9 + 19 up.
    {"StaticKeepsItsGravity", StaticGravity, 17, {400, 300, 60, 60, 0, StaticGravity, true}, 391, 272},
    // The bottom's middle: the frame's border is 3 narrower than the client's.
    {"SouthWithABorderWiderThanTheFrames", SouthGravity, 17, {100, 500, 80, 80, 12, EastGravity, false}, 103, 487},
    // The top-right corner: 2 x (9 - 2) wider to the left.
    {"NorthEastSaveUnder", NorthEastGravity, 17, {10, 10, 100, 100, 2, NorthEastGravity, true}, -4, 10},
};

class GiveBack : public FrameInProcess, public testing::WithParamInterface<GiveBackCase> {};

TEST_P(GiveBack, TheClientReturnsAsItWasBeforeFraming) {
    const GiveBackCase& c = GetParam();
    make_client(c.look);
    frame_by_hand(c.look, c.gravity, 9, c.title_height, c.frame_x, c.frame_y);

    // The arguments after the frame are reposition, map and unmap, matching the flags the next
    // test varies.
    wm_frame_unposition_client(frame, 1, 1, 0);
    XSync(display, False);

    int border = -1;
    const Box g = box_of(client, &border);
    // A full give-back returns the client to the root with its old place, size, border, gravity
    // and save-under. It is mapped, no longer selected by the window manager's connection, and the
    // frame window is left unmapped.
    EXPECT_EQ(qortest::parent_of(display, client), screen->root);
    EXPECT_EQ(g.x, c.look.x);
    EXPECT_EQ(g.y, c.look.y);
    EXPECT_EQ(g.width, c.look.width);
    EXPECT_EQ(g.height, c.look.height);
    EXPECT_EQ(border, c.look.border);
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, client, &attributes));
    EXPECT_EQ(attributes.win_gravity, c.look.gravity);
    EXPECT_EQ(attributes.save_under != 0, c.look.save_under);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.your_event_mask, 0) << "the window manager listens no more";
    XWindowAttributes frame_attributes{};
    XGetWindowAttributes(display, frame->window, &frame_attributes);
    EXPECT_EQ(frame_attributes.map_state, IsUnmapped);
}

INSTANTIATE_TEST_SUITE_P(Cases, GiveBack, testing::ValuesIn(kGiveBackCases),
                         [](const testing::TestParamInfo<GiveBackCase>& info) { return info.param.name; });

TEST_F(FrameInProcess, GivingBackWithoutRepositionOrMapLeavesTheClientInTheFrame) {
    const struct {
        int map, unmap;
        int want_state;
    } cases[] = {{0, 1, IsUnmapped}, {1, 0, IsUnviewable}};
    for (const auto& c : cases) {
        // Each case frames a new client. The frame record is freed inside the loop, and the null
        // set after it keeps TearDown from freeing it twice.
        make_client(kPlainClient);
        frame_by_hand(kPlainClient, 9, 17);
        const Window inner = frame->inner;
        wm_frame_unposition_client(frame, 0, c.map, c.unmap);
        XSync(display, False);
        EXPECT_EQ(qortest::parent_of(display, client), inner);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, client, &attributes);
        EXPECT_EQ(attributes.map_state, c.want_state) << "map " << c.map << " unmap " << c.unmap;
        std::free(frame);
        frame = nullptr;
    }
}

// A frame flagged internal is left untouched even with all three flags set: the client stays in
// the inner window and the frame stays viewable.
TEST_F(FrameInProcess, InternalFramesAreNotGivenBack) {
    make_client(kPlainClient);
    frame_by_hand(kPlainClient, 9, 17);
    frame->frame_flags |= WM_FRAME_INTERNAL;
    wm_frame_unposition_client(frame, 1, 1, 1);
    XSync(display, False);
    EXPECT_EQ(qortest::parent_of(display, client), frame->inner);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, frame->window, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
}

}  // namespace
