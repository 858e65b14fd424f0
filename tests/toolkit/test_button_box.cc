// The button box on a private server: spacing of its buttons, its size in
// its parent, finding a button by index, and respacing when it is resized.
#include "tests/toolkit/shell_fixture.h"

#include <vector>

#include "toolkit/object/object_private.h"
#include "toolkit/widgets/button.h"
#include "toolkit/widgets/button_box.h"
#include "toolkit/display/connection.h"

namespace {

// Builds a button box inside a shell on the private server and reads back where the box placed its
// buttons.
class ButtonBoxTest : public shelltest::ShellServer {
protected:
    // A box in a parent shell of the given width, with buttons of the
    // given widths.
    MLObject* box_with(int parent_width, const std::vector<int>& widths, int box_x = 0) {
        // Sets the parent shell's width, puts the box at (box_x, 40) in it, and adds one button
        // labelled "B" per given width, in order.
        MLShell* parent = create();
        MLArg width{MLArgWidth, parent_width};
        MLSetShell(parent, &width, 1);
        MLArg box_pairs[] = {{MLArgX, box_x}, {MLArgY, 40}};
        MLObject* box = MLCreateButtonBox(conn.get(), parent, box_pairs, 2);
        for (int width : widths) {
            MLArg pairs[] = {{MLArgLabel, reinterpret_cast<intptr_t>("B")}, {MLArgWidth, width}};
            MLCreateButton(conn.get(), box, pairs, 2);
        }
        return box;
    }
    // Walks the box's children in creation order and collects their x; every button is expected at
    // y 8 in the box.
    std::vector<int> xs(MLObject* box) {
        std::vector<int> out;
        for (MLObject* child = static_cast<MLComposite*>(box)->children.first; child; child = child->next_sibling) {
            out.push_back(child->x);
            EXPECT_EQ(child->y, 8);
        }
        return out;
    }
};

TEST_F(ButtonBoxTest, SpacesButtonsAcrossItsWidth) {
    struct Case {
        const char* what;
        int box_width;
        std::vector<int> widths;
        std::vector<int> expected_x;
    };
    const Case cases[] = {
        {"none", 300, {}, {}},
        {"one sits at the left", 300, {60}, {6}},
        {"two at the two ends", 300, {60, 90}, {6, 204}},
        {"two wider than the box still end at its right", 100, {70, 70}, {6, 24}},
        {"three equal", 300, {60, 60, 60}, {6, 120, 234}},
        {"three unequal, gap truncated", 301, {50, 61, 70}, {6, 110, 225}},
        {"four", 400, {50, 50, 50, 50}, {6, 118, 230, 342}},
        {"no room: gaps go negative", 100, {60, 60, 60}, {6, 20, 34}},
    };
    // The first button sits 6 from the left and the last ends 6 from the right, and the width left
    // over is split into equal gaps by integer division. Four buttons of 50 in 400 leave 400 - 12
    // - 200 = 188, a gap of 62, so x runs 6, 118, 230, 342 and the last ends at 392. When they do
    // not fit, the gap goes negative and the buttons overlap: three of 60 in 100 give -46 and x of
    // 6, 20, 34.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MLObject* box = box_with(c.box_width, c.widths);
        ASSERT_NE(box, nullptr);
        MLButtonBoxRespace(box);
        // With the box at x 0, its width equals the parent's.
        EXPECT_EQ(box->width, c.box_width);
        EXPECT_EQ(xs(box), c.expected_x);
    }
}

TEST_F(ButtonBoxTest, SizeComesFromItsParentAndFirstButton) {
    MLObject* box = box_with(300, {60, 60}, 4);
    ASSERT_NE(box, nullptr);
    int width = -1, height = -1;
    // MLButtonBoxGetSizes returns the box and fills only the pointers it is given. With the box at
    // x 4 the width is 300 - 2 * 4 = 292, the same margin on both sides, and the height is the
    // first button's height plus 14.
    EXPECT_EQ(MLButtonBoxGetSizes(box, &width, &height), box);
    EXPECT_EQ(width, 300 - 2 * 4);
    EXPECT_EQ(height, MLButtonBoxGetButton(box, 0)->height + 14);
    EXPECT_EQ(MLButtonBoxGetSizes(box, nullptr, nullptr), box);

    // With no buttons there is no first button, and the height comes out as 0.
    MLObject* empty = box_with(200, {});
    MLButtonBoxGetSizes(empty, &width, &height);
    EXPECT_EQ(height, 0);
}

TEST_F(ButtonBoxTest, FindsButtonsByIndex) {
    MLObject* box = box_with(300, {60, 70, 80});
    ASSERT_NE(box, nullptr);
    struct Case {
        int index;
        int expected_width;  // 0: none
    };
    // Indexes count from 0 in child order; an index past the last or below 0 gives null, as does a
    // null box.
    for (const Case c : {Case{0, 60}, Case{2, 80}, Case{3, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.index);
        MLObject* button = MLButtonBoxGetButton(box, c.index);
        EXPECT_EQ(button ? button->width : 0, c.expected_width);
    }
    EXPECT_EQ(MLButtonBoxGetButton(nullptr, 0), nullptr);
}

TEST_F(ButtonBoxTest, RealisedBoxKeepsToTheBottomAndRespacesWhenResized) {
    MLObject* box = box_with(300, {60, 60, 60});
    ASSERT_NE(box, nullptr);
    // Managing the parent and its children realises the box, which then keeps the parent's width,
    // takes the first button's height plus 14, and selects StructureNotify and Exposure on its
    // window.
    _MLManageObjectAndChildren(box->parent, 1);
    XSync(display(), False);
    EXPECT_EQ(box->width, 300);
    EXPECT_EQ(box->height, MLButtonBoxGetButton(box, 0)->height + 14);
    EXPECT_EQ(box->ratios[MLRatioY].numerator, 1);
    EXPECT_EQ(box->ratios[MLRatioWidth].denominator, 1);
    EXPECT_EQ(box->ratios[MLRatioX].denominator, 0);
    long mask = selected(box->window);
    EXPECT_EQ(mask & (StructureNotifyMask | ExposureMask), StructureNotifyMask | ExposureMask);

    MLArg wider{MLArgWidth, 400};
    // Setting a width of 400 respaces at once: 400 - 12 - 180 = 208 gives gaps of 104 and x of 6,
    // 170, 334.
    MLSetButtonBox(box, &wider, 1);
    EXPECT_EQ(xs(box), (std::vector<int>{6, 170, 334}));
    // Its own ConfigureNotify is taken in.
    XEvent event{};
    event.type = ConfigureNotify;
    event.xconfigure.window = box->window;
    event.xconfigure.x = 3;
    event.xconfigure.y = 44;
    event.xconfigure.width = 250;
    event.xconfigure.height = 30;
    // The handler copies the reported width and y into the box and reports the event as handled.
    EXPECT_EQ(MLButtonBoxEventHandler(box, &event), 1);
    EXPECT_EQ(box->width, 250);
    EXPECT_EQ(box->y, 44);
    XEvent expose{};
    expose.type = Expose;
    expose.xexpose.window = box->window;
    expose.xexpose.count = 1;
    // An Expose with more to follow (count 1) is still taken as handled.
    EXPECT_EQ(MLButtonBoxEventHandler(box, &expose), 1);
    XEvent motion{};
    motion.type = MotionNotify;
    motion.xany.window = box->window;
    // MotionNotify is not one of the box's events, so the handler returns 0.
    EXPECT_EQ(MLButtonBoxEventHandler(box, &motion), 0);
}

}  // namespace
