// Buttons on a real server: natural size from the pinned font, the look in
// every state read back pixel by pixel, and the press, leave, enter and
// release road driven through XTest.
#include "tests/toolkit/drawing_fixture.h"

#include <string>

#include "tests/support/xtest_input.h"
#include "toolkit/object/object_private.h"
#include "toolkit/widgets/button.h"

namespace {

using namespace drawtest;

// Counts calls of count_callback; SetUp sets it back to zero, and tests read it after a release to
// tell whether the button fired and how often.
int callbacks = 0;
// The button count_callback last received, so a test can check the callback was given the button
// that was clicked.
MLObject* callback_button = nullptr;
// When true, count_callback destroys the button it was called for; a test sets it before make, and
// SetUp clears it again.
bool destroy_in_callback = false;

// Installed on every button by make through MLArgCallback; it expects a real event and a reason of
// 0, and hands back the button pointer it received.
MLObject* count_callback(MLObject* button, XEvent* event, intptr_t reason) {
    ++callbacks;
    callback_button = button;
    EXPECT_NE(event, nullptr);
    EXPECT_EQ(reason, 0);
    // Destroying here happens inside the button's own event handling, which
    // ACallbackMayDestroyItsButton relies on to show the button and its window are gone
    // afterwards.
    if (destroy_in_callback) _MLDestroyObject(button, 1);
    return button;
}

// Adds an XTest input client to the drawing fixture, plus helpers that make a button at (kX, kY)
// and compare its pixels with the GC colours it should be drawn in.
class Buttons : public DrawingServer {
protected:
    void SetUp() override {
        DrawingServer::SetUp();
        callbacks = 0;
        callback_button = nullptr;
        destroy_in_callback = false;
        // The input client is opened on the server's display name, so pointer motion and button
        // presses reach the toolkit as real server events.
        input = std::make_unique<qortest::XTestInput>(server->display_name());
        // Parks the pointer at (600, 460), well away from a button at (50, 40), so no button
        // starts out under the pointer.
        input->move_pointer(600, 460);
    }
    void TearDown() override {
        input.reset();
        DrawingServer::TearDown();
    }

    // A managed, exposed top-level button at (kX, kY) in its natural size.
    MLButton* make(const char* text, std::vector<MLArg> extra = {}) {
        // A width and height of 0 leave the size to the button, which
        // NaturalSizeAndTextPlacementFollowTheFont checks; the label and the callback travel as
        // pointers cast to intptr_t.
        std::vector<MLArg> args = {{MLArgX, kX},
                                   {MLArgY, kY},
                                   {MLArgWidth, 0},
                                   {MLArgHeight, 0},
                                   {MLArgLabel, reinterpret_cast<intptr_t>(text)},
                                   {MLArgCallback, reinterpret_cast<intptr_t>(count_callback)}};
        // A test's own pairs, such as MLArgShadowWidth or MLArgSensitive, go after these defaults.
        args.insert(args.end(), extra.begin(), extra.end());
        // keep hands the button to the fixture; a test whose button destroys itself calls forget
        // on it.
        auto* button = keep(
            static_cast<MLButton*>(MLCreateButton(conn.get(), nullptr, args.data(), static_cast<int>(args.size()))));
        EXPECT_NE(button, nullptr);
        _MLManageObject(button, 1);
        // Waits until event handling has set MLObjectExposed on the managed button.
        EXPECT_TRUE(pump_until([&] { return (button->flags & MLObjectExposed) != 0; }));
        settle();  // the first draw is done
        return button;
    }

    // Reads the whole button window back from the server, from (0, 0) over its width and height.
    Pixels look(const MLButton* button) { return pixels(button->window, 0, 0, button->width, button->height); }

    // The bevel and the inside of a button as drawn: the border in the
    // given GC colours, the inside in `inside` except for text in
    // `text_colour` within the text's box, and some text at all.
    void expect_look(const MLButton* button, unsigned long top_left, unsigned long bottom_right, unsigned long inside,
                     unsigned long text_colour) {
        const Pixels got = look(button);
        // t is the bevel thickness that bevel_side uses to sort a pixel into the border.
        const int t = button->shadow_width;
        // The text box spans x in [label_x, label_x + text_width) and y in [label_y - ascent,
        // label_y + descent); for "OK" with a 2-pixel bevel that is x 5 to 16 and y 5 to 17.
        const int text_left = button->label_x, text_right = button->label_x + button->text_width;
        const int text_top = button->label_y - font->ascent, text_bottom = button->label_y + font->descent;
        int text_pixels = 0;
        for (int y = 0; y < got.height; y++)
            for (int x = 0; x < got.width; x++) {
                const unsigned long pixel = got.at(x, y);
                // bevel_side gives 0 inside the bevel, 1 for a top or left border pixel and
                // another nonzero value for a bottom or right one.
                const int side = bevel_side(x, y, button->width, button->height, t);
                if (side) {
                    // ASSERT returns from expect_look at the first wrong pixel, so the report
                    // names only that pixel.
                    ASSERT_EQ(pixel, side == 1 ? top_left : bottom_right) << "border pixel " << x << "," << y;
                    continue;
                }
                // A pixel in the text colour counts as text only inside the text box; the same
                // colour outside it falls through to the inside check and fails.
                if (pixel == text_colour && x >= text_left && x < text_right && y >= text_top && y < text_bottom) {
                    ++text_pixels;
                    continue;
                }
                ASSERT_EQ(pixel, inside) << "inside pixel " << x << "," << y;
            }
        // Requires at least one text pixel, so a label that was never drawn fails even when every
        // pixel matches the inside colour.
        EXPECT_GT(text_pixels, 0);
    }

    // Creates a small probe window with the toolkit connection's visual, depth and window
    // attributes, without the event-mask and cursor bits, and reads back what clearing it leaves.
    unsigned long window_background() {
        // The colour the server clears toolkit windows to.
        Window probe = XCreateWindow(display(), RootWindow(display(), conn->screen), 0, 0, 4, 4, 0,
                                     static_cast<int>(conn->depth), InputOutput, conn->visual,
                                     conn->window_mask & ~(CWEventMask | CWCursor), &conn->window_attributes);
        XMapWindow(display(), probe);
        // The map is synced to the server before the clear and the read, so the probe is on screen
        // when its pixel is taken.
        XSync(display(), False);
        XClearWindow(display(), probe);
        // Pixel (1, 1) is read from the cleared probe, which has a border width of 0.
        unsigned long pixel = pixels(probe, 1, 1, 1, 1).at(0, 0);
        XDestroyWindow(display(), probe);
        return pixel;
    }

    // Raised, armed and insensitive, each read back.
    void check_looks();

    // Moves the pointer to (x, y) inside a button, taking the button window's origin as (kX, kY)
    // on the screen.
    void at(int x, int y) { input->move_pointer(kX + x, kY + y); }

    // The position make gives every button; at() and the moves off the button are computed from
    // it.
    static constexpr int kX = 50, kY = 40;
    std::unique_ptr<qortest::XTestInput> input;
};

TEST_F(Buttons, NaturalSizeAndTextPlacementFollowTheFont) {
    // "fixed": 6 pixels a character, ascent 11, descent 2. A bevel t adds
    // one character and 2t across, the descent and 4t down.
    struct Case {
        const char* text;
        int shadow;
        int width, height, text_width, label_x, label_y;
    } cases[] = {{"OK", 2, 22, 23, 12, 5, 16},
                 {"Cancel", 2, 46, 23, 36, 5, 16},
                 {"x", 0, 6, 13, 6, 0, 11},
                 {"Wide label", 5, 76, 35, 60, 8, 22}};
    // Each case fits the rule above and the text is centred: for "OK" with t = 2, width 12 + 6 + 4
    // = 22, height 13 + 2 + 8 = 23, label_x (22 - 12) / 2 = 5 and label_y 11 + (23 - 13) / 2 = 16.
    // With t = 0 ("x") nothing is added at all, so the button is exactly the size of its text.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " shadow " + std::to_string(c.shadow));
        MLButton* button = make(c.text, {{MLArgShadowWidth, c.shadow}});
        EXPECT_EQ(button->width, c.width);
        EXPECT_EQ(button->height, c.height);
        EXPECT_EQ(button->text_width, c.text_width);
        // text_height is the font's ascent plus descent, 13, whatever the text.
        EXPECT_EQ(button->text_height, 13);
        EXPECT_EQ(button->label_x, c.label_x);
        EXPECT_EQ(button->label_y, c.label_y);
        XWindowAttributes attributes;
        // The server's window size must agree with the fields, so the window was sized along with
        // the struct.
        XGetWindowAttributes(display(), button->window, &attributes);
        EXPECT_EQ(attributes.width, c.width);
        EXPECT_EQ(attributes.height, c.height);
        // Each case is destroyed, so the next one is made fresh at the same place.
        destroy(button);
    }
}

TEST_F(Buttons, BestHeightIsAnEmptyButtonWithAOnePixelBevel) {
    EXPECT_EQ(MLButtonBestHeight(conn.get()), 19);  // "fixed": ascent 11, two descents of 2, 4
    // The result is also stored on the connection in button_best_height.
    EXPECT_EQ(conn->button_best_height, MLButtonBestHeight(conn.get()));
    // A null connection yields 0 rather than a size.
    EXPECT_EQ(MLButtonBestHeight(nullptr), 0);
}

// Shared by the 24-bit and the 8-bit fixture. Raised has select_gc on the top and left and
// bottom_shadow_gc on the bottom and right over the window background; armed swaps the two and
// fills with armed_fill_gc; insensitive keeps the raised bevel and draws the text in
// insensitive_text_gc.
void Buttons::check_looks() {
    MLButton* button = make("Apply");
    const unsigned long top = foreground_of(conn->select_gc), bottom = foreground_of(conn->bottom_shadow_gc);
    const unsigned long text = foreground_of(conn->text_gc);
    const unsigned long paper = window_background();
    // With equal colours, the swapped bevel of the armed look could not be told from the raised
    // one.
    ASSERT_NE(top, bottom);
    {
        SCOPED_TRACE("raised");
        expect_look(button, top, bottom, paper, text);
    }
    {
        SCOPED_TRACE("armed");
        XGCValues fill{};
        XGetGCValues(display(), conn->armed_fill_gc->gc, GCFillStyle, &fill);
        // Only a solid fill makes the armed inside a single colour that expect_look can compare
        // with the GC's foreground.
        ASSERT_EQ(fill.fill_style, FillSolid);
        at(5, 5);
        input->press_button(1);
        // MLButtonPressed is set once the press inside the button has been handled.
        ASSERT_TRUE(pump_until([&] { return (button->button_flags & MLButtonPressed) != 0; }));
        expect_look(button, bottom, top, foreground_of(conn->armed_fill_gc), text);
        input->release_button(1);
        // Releasing inside the button gives one callback and returns it to the raised look.
        ASSERT_TRUE(pump_until([&] { return callbacks == 1; }));
        expect_look(button, top, bottom, paper, text);
    }
    {
        SCOPED_TRACE("insensitive");
        MLArg off[] = {{MLArgSensitive, 0}};
        MLSetButton(button, off, 1);
        // MLSetButton marks each pair it took in by setting its code to MLArgConsumed.
        EXPECT_EQ(off[0].code, MLArgConsumed);
        // Only the text colour changes when the button goes insensitive; the bevel and the inside
        // stay as they were when raised.
        expect_look(button, top, bottom, paper, foreground_of(conn->insensitive_text_gc));
    }
}

TEST_F(Buttons, RaisedArmedAndInsensitiveLooks) { check_looks(); }

// The same on an 8-bit PseudoColor screen, through the toolkit colormap.
class Buttons8 : public Buttons {
protected:
    // Starts this suite's server at depth 8.
    static void SetUpTestSuite() { start(8); }
};

TEST_F(Buttons8, RaisedArmedAndInsensitiveLooks) {
    // Confirms that the connection really is 8 bits deep before the shared checks run.
    ASSERT_EQ(conn->depth, 8);
    check_looks();
}

TEST_F(Buttons, MonochromeArmedLookFillsWithTheBackgroundFill) {
    // Cleared before make; the armed inside is then expected in background_fill_gc's colour,
    // rather than in armed_fill_gc's as in check_looks.
    ml_forced_colour_screen = 0;
    MLButton* button = make("Mono");
    at(4, 4);
    input->press_button(1);
    ASSERT_TRUE(pump_until([&] { return (button->button_flags & MLButtonPressed) != 0; }));
    XGCValues fill{};
    XGetGCValues(display(), conn->background_fill_gc->gc, GCFillStyle, &fill);
    // As in check_looks, a solid fill style is needed for the inside to be one colour.
    ASSERT_EQ(fill.fill_style, FillSolid);
    expect_look(button, foreground_of(conn->bottom_shadow_gc), foreground_of(conn->select_gc),
                foreground_of(conn->background_fill_gc), foreground_of(conn->text_gc));
    // Lets go of the button so no press is left held on the server after the test.
    input->release_button(1);
}

// MLButtonPressed follows the pointer in and out while MLButtonArmed stays set until the release,
// and only a release inside fires the callback.
TEST_F(Buttons, LeavingShowsReleasedAndReenteringPressedThenOneCallback) {
    MLButton* button = make("Go");
    at(3, 3);
    input->press_button(1);
    ASSERT_TRUE(pump_until([&] { return (button->button_flags & MLButtonPressed) != 0; }));
    EXPECT_TRUE(button->button_flags & MLButtonArmed);

    // Goes 20 pixels past the button's bottom-right corner, clear of its window.
    input->move_pointer(kX + button->width + 20, kY + button->height + 20);
    ASSERT_TRUE(pump_until([&] { return !(button->button_flags & MLButtonPressed); }));
    EXPECT_TRUE(button->button_flags & MLButtonArmed);
    const unsigned long top = foreground_of(conn->select_gc);
    // Pixel (0, 0) is a top-left bevel pixel, so its colour tells raised (select_gc) from sunken
    // (bottom_shadow_gc).
    EXPECT_EQ(look(button).at(0, 0), top);  // raised again

    at(4, 4);
    ASSERT_TRUE(pump_until([&] { return (button->button_flags & MLButtonPressed) != 0; }));
    EXPECT_EQ(look(button).at(0, 0), foreground_of(conn->bottom_shadow_gc));  // sunken

    input->release_button(1);
    ASSERT_TRUE(pump_until([&] { return callbacks > 0; }));
    // Settling the input connection too lets any second, late callback arrive before the count is
    // checked.
    settle(input->display());
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(callback_button, button);
    // Both flags are clear after the release inside.
    EXPECT_EQ(button->button_flags & (MLButtonArmed | MLButtonPressed), 0);
    EXPECT_EQ(look(button).at(0, 0), top);
}

TEST_F(Buttons, AReleaseOnTheRightEdgeCountsOnePixelBeyondDoesNot) {
    struct Case {
        int beyond;  // release x = width + beyond
        int callbacks;
    } cases[] = {{-1, 1}, {0, 1}, {1, 0}, {30, 0}};
    // One button serves all cases. Each case presses at (2, 2), moves to x = width + beyond on the
    // same row, releases, and waits for MLButtonArmed to clear, which it does whether or not the
    // release was inside. With a width of W, releases at W - 1 and W fire, while W + 1 and W + 30
    // do not.
    MLButton* button = make("Edge");
    for (const Case& c : cases) {
        SCOPED_TRACE("release at width + " + std::to_string(c.beyond));
        // Reset per case, since the button and the count carry over from the case before.
        callbacks = 0;
        at(2, 2);
        input->press_button(1);
        ASSERT_TRUE(pump_until([&] { return (button->button_flags & MLButtonArmed) != 0; }));
        at(button->width + c.beyond, 2);
        input->release_button(1);
        ASSERT_TRUE(pump_until([&] { return !(button->button_flags & MLButtonArmed); }));
        EXPECT_EQ(callbacks, c.callbacks);
    }
}

TEST_F(Buttons, AnInsensitiveButtonIgnoresPressAndRelease) {
    MLButton* button = make("Off", {{MLArgSensitive, 0}});
    const Pixels before = look(button);
    at(4, 4);
    input->press_button(1);
    settle(input->display());
    // The press never arms the button, and the pixels stay exactly as they were before it.
    EXPECT_EQ(button->button_flags & (MLButtonArmed | MLButtonPressed), 0);
    EXPECT_EQ(look(button).values, before.values);
    input->release_button(1);
    settle(input->display());
    EXPECT_EQ(callbacks, 0);

    // The handler is also called directly with bare events that hold only a type: a ButtonPress is
    // reported as handled even while the button is insensitive, and a KeyPress is not.
    XEvent press{};
    press.type = ButtonPress;
    EXPECT_EQ(MLButtonEventHandler(button, &press), 1);  // consumed all the same
    XEvent key{};
    key.type = KeyPress;
    EXPECT_EQ(MLButtonEventHandler(button, &key), 0);
}

TEST_F(Buttons, ACallbackMayDestroyItsButton) {
    // Set before make, so the click below makes the callback destroy the button.
    destroy_in_callback = true;
    MLButton* button = make("Close");
    // Taken out of the fixture's keeping, because the button is gone once its callback has run.
    forget(button);  // it goes in its own callback
    // The window id is copied now; the button struct is not read after the callback.
    const Window window = button->window;
    at(3, 3);
    input->click(1);
    ASSERT_TRUE(pump_until([&] { return callbacks == 1; }));
    // Flushes the destroy so the server has acted on it before the window is queried.
    XSync(display(), False);
    // The connection's window table no longer maps the window to an object.
    EXPECT_EQ(MLLookupHashTable(conn->window_table, window, nullptr), nullptr);
    qortest::ErrorTrap trap(display());
    XWindowAttributes attributes;
    XGetWindowAttributes(display(), window, &attributes);
    // A nonzero result from the trap means the query raised an X error, so the window no longer
    // exists.
    EXPECT_NE(trap.sync(), 0);  // the window went with the button
}

TEST_F(Buttons, OpaqueLabelsArePaddedWithTwoBlanks) {
    MLButton* plain = make("OK");
    EXPECT_STREQ(plain->label, "OK");
    EXPECT_EQ(plain->label_length, 2);
    MLButton* opaque = make("OK", {{MLArgOpaque, 1}});
    // Opaque adds two blanks on each side, so "OK" becomes "  OK  " of length 6; the four extra
    // characters of 6 pixels each widen the button by 24.
    EXPECT_STREQ(opaque->label, "  OK  ");
    EXPECT_EQ(opaque->label_length, 6);
    EXPECT_EQ(opaque->width - plain->width, 24);  // four blanks of "fixed"
    // An empty label is stored as no label: the pointer becomes null and the length 0.
    MLArg none[] = {{MLArgLabel, reinterpret_cast<intptr_t>("")}};
    MLSetButton(opaque, none, 1);
    EXPECT_EQ(opaque->label, nullptr);  // an empty text is no text
    EXPECT_EQ(opaque->label_length, 0);
}

TEST_F(Buttons, NoExposeSelectsNoExposeAndDrawsAtOnce) {
    MLButton* button = make("Now", {{MLArgNoExpose, 1}});
    // With MLArgNoExpose, make's wait for MLObjectExposed ends without an Expose, and the window
    // selects button presses but not exposures.
    EXPECT_TRUE(button->flags & MLObjectExposed);
    XWindowAttributes attributes;
    XGetWindowAttributes(display(), button->window, &attributes);
    EXPECT_FALSE(attributes.your_event_mask & ExposureMask);
    EXPECT_TRUE(attributes.your_event_mask & ButtonPressMask);
    // Turning the option off again selects ExposureMask once more and clears MLButtonNoExpose.
    MLArg back[] = {{MLArgNoExpose, 0}};
    MLSetButton(button, back, 1);
    XGetWindowAttributes(display(), button->window, &attributes);
    EXPECT_TRUE(attributes.your_event_mask & ExposureMask);
    EXPECT_FALSE(button->button_flags & MLButtonNoExpose);
}

TEST_F(Buttons, BorderGCsAndFontAreCountedReferencesGivenBack) {
    MLGCRec* shared[] = {conn->text_gc, conn->insensitive_text_gc, conn->bottom_shadow_gc, conn->select_gc};
    int before[4];
    // Records the counts of the GCs and the font that buttons share, to compare after this button
    // is destroyed.
    for (int i = 0; i < 4; i++) before[i] = shared[i]->refcount;
    const int font_before = conn->common.font->refcount;
    MLGCRec* red = colour_gc(kRed);
    MLButton* button = make("Refs", {{MLArgButtonTopGC, reinterpret_cast<intptr_t>(red)}});
    EXPECT_EQ(button->top_gc, red);
    // Two references: the one colour_gc returned to the test and the one the button took.
    EXPECT_EQ(red->refcount, 2);
    EXPECT_EQ(look(button).at(0, 0), kRed);
    // A value of 0 puts back the shared default: the top GC becomes select_gc again and the red
    // GC's count drops back to 1.
    MLArg back[] = {{MLArgTopShadowGC, 0}, {MLArgLabelFont, 0}};
    MLSetButton(button, back, 2);
    EXPECT_EQ(button->top_gc, conn->select_gc);
    EXPECT_EQ(red->refcount, 1);
    destroy(button);
    // After destroy, every shared GC and the font are back at their counts from before the button,
    // so each reference it took was given back.
    for (int i = 0; i < 4; i++) EXPECT_EQ(shared[i]->refcount, before[i]) << "shared GC " << i;
    EXPECT_EQ(conn->common.font->refcount, font_before);
}

}  // namespace
