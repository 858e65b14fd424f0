// The argument codes every object accepts: which pairs are consumed, what
// they set, how a composite parent may change or refuse new geometry, and
// what a zero width or height does to a window on a real server.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/toolkit/object_fixture.h"
#include "toolkit/object/object_private.h"

namespace {

using namespace objtest;

// These ten codes are the ones MLSetBaseArgs consumes; the first test checks that every other code
// is left alone.
constexpr long kBaseCodes[] = {MLArgDoubleBorder,
                               MLArgReconfigureChildren,
                               MLArgWidth,
                               MLArgHeight,
                               MLArgX,
                               MLArgY,
                               MLArgShadowWidth,
                               MLArgUserData,
                               MLArgLayout,
                               MLArgExposed};

TEST(BaseArgs, OnlyTheBaseCodesAreConsumed) {
    // The record gives the layout pair a valid pointer to read; its last four pairs are read back
    // as numerator and denominator in the next test.
    MLLayoutRec layout{{1, 2, 3, 4, 5, 6, 7, 8}, {{1, 2}, {0, 0}, {3, 4}, {1, 1}}};
    std::vector<MLArg> args;
    // Every code of the shared table but the base ones, around the base ones.
    for (long code = 1; code <= 115; code++) {
        if (std::find(std::begin(kBaseCodes), std::end(kBaseCodes), code) != std::end(kBaseCodes)) continue;
        if (code == MLArgConsumed) continue;
        args.push_back({code, 7});
    }
    // This index divides the untouched pairs from the base pairs that follow them.
    const size_t others = args.size();
    for (long code : kBaseCodes) args.push_back({code, code == MLArgLayout ? reinterpret_cast<intptr_t>(&layout) : 1});
    MLObject object{};
    // A pair is consumed by having its code replaced in place with MLArgConsumed.
    MLSetBaseArgs(&object, args.data(), static_cast<int>(args.size()));
    for (size_t i = 0; i < args.size(); i++) {
        if (i < others) {
            EXPECT_NE(args[i].code, MLArgConsumed) << "code " << args[i].code;
            EXPECT_EQ(args[i].value, 7);
        } else {
            EXPECT_EQ(args[i].code, MLArgConsumed) << "pair " << i;
        }
    }
}

TEST(BaseArgs, EachCodeSetsItsField) {
    MLLayoutRec layout{{9, 9, 9, 9, 9, 9, 9, 9}, {{1, 2}, {0, 0}, {3, 4}, {1, 1}}};
    MLObject object{};
    // ReconfigureChildren takes 5 to show that any nonzero value sets its flag.
    MLArg args[] = {{MLArgDoubleBorder, 1},
                    {MLArgReconfigureChildren, 5},
                    {MLArgShadowWidth, 4},
                    {MLArgUserData, -2},
                    {MLArgLayout, reinterpret_cast<intptr_t>(&layout)},
                    {MLArgExposed, 1},
                    {MLArgX, -3},
                    {MLArgY, 40000},
                    {MLArgWidth, 70000},
                    {MLArgHeight, -9}};
    MLSetBaseArgs(&object, args, std::size(args));
    // Each of the three flag codes sets one bit: DoubleBorder sets MLObjectDoubleBorder,
    // ReconfigureChildren sets MLObjectRelayoutChildren, and Exposed sets MLObjectExposed.
    EXPECT_EQ(object.flags, MLObjectDoubleBorder | MLObjectRelayoutChildren | MLObjectExposed);
    EXPECT_EQ(object.shadow_width, 4);
    EXPECT_EQ(object.user_data, -2);
    // The ratios are copied from the record's four pairs; a zero denominator is kept as given.
    EXPECT_EQ(object.ratios[0].numerator, 1);
    EXPECT_EQ(object.ratios[0].denominator, 2);
    EXPECT_EQ(object.ratios[1].denominator, 0);
    EXPECT_EQ(object.ratios[2].numerator, 3);
    EXPECT_EQ(object.ratios[3].denominator, 1);
    // 16-bit fields: out-of-range values are held at the ends, sizes at 0.
    EXPECT_EQ(object.x, -3);
    EXPECT_EQ(object.y, INT16_MAX);
    EXPECT_EQ(object.width, INT16_MAX);
    EXPECT_EQ(object.height, 0);

    MLArg clear[] = {{MLArgDoubleBorder, 0}, {MLArgReconfigureChildren, 0}, {MLArgExposed, 0}};
    MLSetBaseArgs(&object, clear, std::size(clear));
    EXPECT_EQ(object.flags, 0);
}

using ParentGeometry = ServerlessObjects;

TEST_F(ParentGeometry, OnlyRealChangesReachTheParent) {
    MLObject* box = add(&box_class, nullptr, {0, 0, 100, 100});
    MLObject* child = add(&plain_class, box, {1, 2, 3, 4});
    // The calls made during creation are cleared, so only this test's calls are counted.
    calls.clear();
    MLArg same[] = {{MLArgX, 1}, {MLArgY, 2}, {MLArgWidth, 3}, {MLArgHeight, 4}};
    MLSetBaseArgs(child, same, 4);
    EXPECT_TRUE(calls.empty());
    MLArg there_and_back[] = {{MLArgWidth, 50}, {MLArgWidth, 3}};
    // Both pairs are applied before the old geometry is compared, so 50 and then 3 comes to no
    // change.
    MLSetBaseArgs(child, there_and_back, 2);
    EXPECT_TRUE(calls.empty());

    MLArg moved[] = {{MLArgX, 60}, {MLArgHeight, 70}};
    MLSetBaseArgs(child, moved, 2);
    // Several changed pairs in one call give the parent one notice, not one per pair.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Call{child, "child", MLChildGeometry, 0}));
    EXPECT_EQ(child->x, 60);
    EXPECT_EQ(child->height, 70);
    // The extent is x plus width, 60 + 3 = 63, and y plus height, 2 + 70 = 72.
    EXPECT_EQ(static_cast<MLComposite*>(box)->extent_width, 63);
    EXPECT_EQ(static_cast<MLComposite*>(box)->extent_height, 72);
}

TEST_F(ParentGeometry, AParentThatClearsTheMaskRefusesTheChange) {
    MLObject* box = add(&vetoing_box_class, nullptr, {0, 0, 100, 100});
    MLObject* child = add(&plain_class, box, {1, 2, 3, 4});
    // Refused at creation too: the record still holds zeros.
    EXPECT_EQ(child->width, 0);
    MLArg args[] = {{MLArgWidth, 30}, {MLArgUserData, 8}};
    MLSetBaseArgs(child, args, 2);
    EXPECT_EQ(child->width, 0);
    EXPECT_EQ(child->user_data, 8);  // not geometry: kept
    // A refused pair is still consumed.
    EXPECT_EQ(args[0].code, MLArgConsumed);
}

// Zero sizes on a managed window.
class ZeroSize : public ObjectServer {};

TEST_F(ZeroSize, ZeroWidthUnmapsAndARealSizeMapsAgain) {
    MLObject* object = make(&plain_class, conn.get(), nullptr, {10, 10, 40, 30});
    // Passing 1 creates the window and maps it.
    _MLManageObject(object, 1);
    ASSERT_NE(object->window, 0u);
    EXPECT_EQ(map_state(object->window), IsViewable);

    struct Step {
        long code;
        long value;
        int map_state;
        int server_width, server_height;
        bool flagged;
    } steps[] = {
        {MLArgWidth, 0, IsUnmapped, 1, 30, true},     {MLArgHeight, 0, IsUnmapped, 1, 1, true},
        {MLArgWidth, 10, IsUnmapped, 10, 1, true},  // height still 0
        {MLArgHeight, 20, IsViewable, 10, 20, false}, {MLArgX, 5, IsViewable, 10, 20, false},
    };
    for (const Step& s : steps) {
        MLArg arg{s.code, s.value};
        MLSetBaseArgs(object, &arg, 1);
        XWindowAttributes a = attributes_of(object->window);
        EXPECT_EQ(a.map_state, s.map_state) << "code " << s.code << " value " << s.value;
        EXPECT_EQ(a.width, s.server_width);
        EXPECT_EQ(a.height, s.server_height);
        EXPECT_EQ((object->flags & MLObjectZeroSizeUnmapped) != 0, s.flagged);
    }
    // The move reached the server without unmapping the window.
    EXPECT_EQ(attributes_of(object->window).x, 5);
    _MLDestroyObject(object, 1);
}

TEST_F(ZeroSize, AZeroSizedObjectIsMappedOnlyOnceItHasASize) {
    MLObject* hidden = make(&plain_class, conn.get(), nullptr, {0, 0, 0, 25});
    MLObject* unmapped = make(&plain_class, conn.get(), nullptr, {0, 0, 0, 25});
    _MLManageObject(hidden, 1);
    // Passing 0 manages the object without asking for a map.
    _MLManageObject(unmapped, 0);
    EXPECT_EQ(attributes_of(hidden->window).width, 1);
    EXPECT_EQ(map_state(hidden->window), IsUnmapped);
    EXPECT_TRUE(hidden->flags & MLObjectZeroSizeUnmapped);
    // The flag marks only a window that was unmapped for its size; the second object was never
    // asked to map, so it never gets the flag.
    EXPECT_FALSE(unmapped->flags & MLObjectZeroSizeUnmapped);

    MLArg width{MLArgWidth, 12};
    MLSetBaseArgs(hidden, &width, 1);
    width = {MLArgWidth, 12};
    MLSetBaseArgs(unmapped, &width, 1);
    EXPECT_EQ(map_state(hidden->window), IsViewable);
    // Giving a real size maps only the window that was hidden for being zero-sized.
    EXPECT_EQ(map_state(unmapped->window), IsUnmapped);  // never asked to be mapped
    _MLDestroyObject(hidden, 1);
    _MLDestroyObject(unmapped, 1);
}

}  // namespace
