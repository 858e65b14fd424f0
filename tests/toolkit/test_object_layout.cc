// A composite that changes size lays its children out again by their
// ratios: a share of the change for each attached ratio, the whole change
// for 1/1, nothing for an unattached one.
#include <gtest/gtest.h>

#include "tests/toolkit/object_fixture.h"
#include "toolkit/object/object_private.h"

namespace {

using namespace objtest;

// Sets one of the object's four ratios; a denominator of 0 leaves the object unattached on that
// axis, as the "unattached" case shows.
void attach(MLObject* object, MLRatioIndex which, uint8_t numerator, uint8_t denominator) {
    object->ratios[which] = {numerator, denominator};
}

using Relayout = ServerlessObjects;

// Each case applies numerator/denominator of the width or height change to one field. Traced: 1/3
// of +100 adds 33 to give 133; 1/3 of -100 truncates toward zero to -33, giving 67; 2/5 of a 100
// height change adds 40 to 50, giving 90.
TEST_F(Relayout, EachRatioTakesItsShareOfTheChange) {
    struct Case {
        const char* name;
        MLRatioIndex which;
        MLRatio ratio;
        int dw, dh;
        Geometry expected;  // from {10, 20, 100, 50}
    } cases[] = {
        {"half the width", MLRatioWidth, {1, 2}, 100, 0, {10, 20, 150, 50}},
        {"all the width", MLRatioWidth, {1, 1}, 100, 0, {10, 20, 200, 50}},
        {"all the width, 3/3", MLRatioWidth, {3, 3}, 7, 0, {10, 20, 107, 50}},
        {"unattached", MLRatioWidth, {1, 0}, 100, 0, {10, 20, 100, 50}},
        {"a third, rounded down", MLRatioWidth, {1, 3}, 100, 0, {10, 20, 133, 50}},
        {"a third of a shrink", MLRatioWidth, {1, 3}, -100, 0, {10, 20, 67, 50}},
        {"never below 1", MLRatioWidth, {1, 1}, -500, 0, {10, 20, 1, 50}},
        {"x follows the width change", MLRatioX, {1, 1}, 30, 90, {40, 20, 100, 50}},
        {"y follows the height change", MLRatioY, {1, 2}, 30, 90, {10, 65, 100, 50}},
        {"height", MLRatioHeight, {2, 5}, 30, 100, {10, 20, 100, 90}},
    };
    for (const Case& c : cases) {
        // A fresh box and child for each case keeps the cases independent, since a relayout also
        // updates the child's base size.
        MLObject* box = add(&box_class, nullptr, {0, 0, 300, 300});
        MLObject* child = add(&plain_class, box, {10, 20, 100, 50});
        attach(child, c.which, c.ratio.numerator, c.ratio.denominator);
        _MLCompositeReconfigureChildren(box, c.dw, c.dh);
        EXPECT_EQ(child->x, c.expected.x) << c.name;
        EXPECT_EQ(child->y, c.expected.y) << c.name;
        EXPECT_EQ(child->width, c.expected.width) << c.name;
        EXPECT_EQ(child->height, c.expected.height) << c.name;
    }
}

// Before any relayout the base width is 0. After growing by 100 at 1/2, the base is the new size,
// 150 by 50. The shrink of 100 then takes half from that base, 150-50 = 100, not from the original
// width.
TEST_F(Relayout, TheBaseSizeCarriesOverFromOneResizeToTheNext) {
    MLObject* box = add(&box_class, nullptr, {0, 0, 300, 300});
    MLObject* child = add(&plain_class, box, {0, 0, 100, 50});
    attach(child, MLRatioWidth, 1, 2);
    EXPECT_EQ(child->base_width, 0);
    _MLCompositeReconfigureChildren(box, 100, 0);
    EXPECT_EQ(child->base_width, 150);
    EXPECT_EQ(child->base_height, 50);
    _MLCompositeReconfigureChildren(box, -100, 0);
    EXPECT_EQ(child->width, 100);
    EXPECT_EQ(child->base_width, 100);
}

// Only children with an attached ratio are set; loose has none and is never set. The layout flag
// is raised during each set call and cleared afterwards.
TEST_F(Relayout, ChildrenAreSetOnceWithTheLayoutFlagRaised) {
    MLObject* box = add(&box_class, nullptr, {0, 0, 300, 300});
    MLObject* first = add(&plain_class, box);
    MLObject* loose = add(&plain_class, box);
    MLObject* last = add(&plain_class, box);
    for (MLObject* o : {first, last}) attach(o, MLRatioHeight, 1, 1);
    // A second flag on last checks that clearing the layout flag leaves the object's other flags
    // alone.
    last->flags |= MLObjectDoubleBorder;

    struct Case {
        int dh;
        std::vector<const MLObject*> order;
    } cases[] = {
        {-5, {first, last}},  // shrinking (or no height change): front to back
        {0, {first, last}},
        {5, {last, first}},  // growing: back to front
    };
    for (const Case& c : cases) {
        calls.clear();
        _MLCompositeReconfigureChildren(box, 0, c.dh);
        std::vector<const MLObject*> order;
        for (const Call& call : calls) {
            if (call.what != "set") continue;
            order.push_back(call.object);
            EXPECT_TRUE(call.flags & MLObjectBeingLaidOut);
        }
        EXPECT_EQ(order, c.order) << "dh " << c.dh;
    }
    for (MLObject* o : {first, loose, last}) EXPECT_FALSE(o->flags & MLObjectBeingLaidOut);
    EXPECT_TRUE(last->flags & MLObjectDoubleBorder);
}

// A null object or an empty mask returns 0. Only the fields named in the mask change, so y becomes
// 8 and width 7 while x and height keep 1 and 4. A class without a set method cannot be configured
// and also returns 0.
TEST_F(Relayout, ConfigureBuildsPairsForTheMaskBits) {
    MLObject* object = add(&plain_class, nullptr, {1, 2, 3, 4});
    EXPECT_EQ(_MLConfigureObject(nullptr, MLGeometryX, 0, 0, 0, 0), 0);
    EXPECT_EQ(_MLConfigureObject(object, 0, 9, 9, 9, 9), 0);
    EXPECT_EQ(_MLConfigureObject(object, MLGeometryY | MLGeometryWidth, 9, 8, 7, 6), 1);
    EXPECT_EQ(object->x, 1);
    EXPECT_EQ(object->y, 8);
    EXPECT_EQ(object->width, 7);
    EXPECT_EQ(object->height, 4);
    MLClassRec no_set = plain_class;
    no_set.set = nullptr;
    object->class_rec = &no_set;
    EXPECT_EQ(_MLConfigureObject(object, MLGeometryX, 5, 0, 0, 0), 0);
}

// The same relayout on a real server: the children's windows follow.
class ManagedRelayout : public ObjectServer {};

TEST_F(ManagedRelayout, ChildWindowsFollowTheirParent) {
    MLObject* box = make(&box_class, conn.get(), nullptr, {0, 0, 200, 100});
    MLObject* stretching = make(&plain_class, conn.get(), box, {0, 0, 100, 20});
    MLObject* anchored = make(&plain_class, conn.get(), box, {150, 80, 40, 10});
    MLObject* fixed = make(&plain_class, conn.get(), box, {5, 5, 10, 10});
    attach(stretching, MLRatioWidth, 1, 2);
    attach(anchored, MLRatioX, 1, 1);
    attach(anchored, MLRatioY, 1, 1);
    // All windows must exist and be mapped before the resize, so the check afterwards reads real
    // server geometry.
    _MLManageObjectAndChildren(box, 1);

    MLArg grow[] = {{MLArgWidth, 300}, {MLArgHeight, 150}};
    // MLSetBaseArgs resizes only the box itself; the children move only when the relayout is
    // called with the same change of 100 by 50.
    MLSetBaseArgs(box, grow, 2);
    _MLCompositeReconfigureChildren(box, 100, 50);

    // Traced from the change of 100 by 50: stretching gets half of 100 for a width of 150;
    // anchored takes the whole change, moving from 150,80 to 250,130; fixed has no ratio and
    // stays.
    struct Expect {
        MLObject* object;
        int x, y, width, height;
    } expected[] = {
        {stretching, 0, 0, 150, 20},
        {anchored, 250, 130, 40, 10},
        {fixed, 5, 5, 10, 10},
    };
    for (const Expect& e : expected) {
        XWindowAttributes a = attributes_of(e.object->window);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.width, e.width);
        EXPECT_EQ(a.height, e.height);
        EXPECT_EQ(a.map_state, IsViewable);
    }
    EXPECT_EQ(attributes_of(box->window).width, 300);
    _MLDestroyObject(box, 1);
}

}  // namespace
