// Class chains, the object tree, child lists, the default child handler and
// coordinate translation between related objects: none of it needs a server.
#include <gtest/gtest.h>

#include "tests/toolkit/object_fixture.h"
#include "toolkit/object/object_private.h"

namespace {

using namespace objtest;

class ObjectTree : public ServerlessObjects {
protected:
    void SetUp() override {
        ServerlessObjects::SetUp();
        // The distinctive user data and a shadow width of 3 are set on the connection before any
        // object is made, so the preparation test can see that each new object copies them.
        conn.default_user_data = 0x5eed;
        conn.common.shadowWidth = 3;
    }
    // Walks the composite's child list from first through next_sibling, giving the children in
    // list order. The cast is unchecked, so box must really be a composite or the read of children
    // is meaningless.
    static std::vector<const MLObject*> children_of(MLObject* box) {
        std::vector<const MLObject*> out;
        for (MLObject* c = static_cast<MLComposite*>(box)->children.first; c; c = c->next_sibling) out.push_back(c);
        return out;
    }
};

// _MLIsSubclass answers 1 when the object's class is the given class or any class up its
// superclass chain, and 0 otherwise. A null object or a null class also gives 0 rather than a
// crash.
TEST_F(ObjectTree, SubclassWalksTheSuperclassChain) {
    MLObject* plain = add(&plain_class, nullptr);
    MLObject* sub = add(&plain_subclass, nullptr);
    MLObject* box = add(&box_class, nullptr);
    struct Case {
        const MLObject* object;
        const MLClassRec* class_rec;
        int expected;
    } cases[] = {
        {plain, &plain_class, 1},
        {sub, &plain_subclass, 1},
        {sub, &plain_class, 1},       // a superclass
        {plain, &plain_subclass, 0},  // a subclass is not a superclass
        {box, &MLCompositeMetaClassRec, 1},
        {plain, &MLCompositeMetaClassRec, 0},
        {nullptr, &plain_class, 0},
        {plain, nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(_MLIsSubclass(c.object, c.class_rec), c.expected);
    // Only box_class reaches MLCompositeMetaClassRec in its chain, so only the box counts as a
    // composite; a null object is simply not one.
    EXPECT_TRUE(_MLIsComposite(box));
    EXPECT_FALSE(_MLIsComposite(plain));
    EXPECT_FALSE(_MLIsComposite(nullptr));
}

// A class that names itself as its superclass would make a naive walk spin forever; the walk must
// stop and report no match.
TEST_F(ObjectTree, ALoopInAClassChainEndsTheWalk) {
    MLClassRec looping{};
    looping.superclass = &looping;
    MLObject object{};
    object.class_rec = &looping;
    EXPECT_EQ(_MLIsSubclass(&object, &plain_class), 0);
}

// The fixture's add() prepares an object under an optional parent; the expectations check the
// copied connection defaults, the parent link, and that no window exists before the object is
// managed.
TEST_F(ObjectTree, PreparedObjectsTakeTheConnectionDefaultsAndJoinTheirParent) {
    MLObject* box = add(&box_class, nullptr);
    MLObject* first = add(&plain_class, box);
    MLObject* second = add(&plain_class, box);
    EXPECT_EQ(first->connection, &conn);
    EXPECT_EQ(first->class_rec, &plain_class);
    EXPECT_EQ(first->parent, box);
    EXPECT_EQ(first->user_data, 0x5eed);
    EXPECT_EQ(first->shadow_width, 3);
    EXPECT_EQ(first->window, 0u);
    EXPECT_EQ(children_of(box), (std::vector<const MLObject*>{first, second}));
    EXPECT_EQ(second->prev_sibling, first);
    EXPECT_EQ(static_cast<MLComposite*>(box)->children.last, second);

    // The parent hears of each child twice during creation: added, created.
    std::vector<long> codes;
    // The fixture records each child-handler call as a "child" note whose detail is the code, so
    // filtering by object gives the sequence of codes that one child produced, in order.
    for (const Call& c : calls)
        if (c.what == "child" && c.object == first) codes.push_back(c.detail);
    EXPECT_EQ(codes, (std::vector<long>{MLChildAdded, MLChildGeometry, MLChildCreated}));
}

// Each case removes the head, the middle or the tail of a three-element list, the three places
// where the first, last and sibling links need different handling.
TEST_F(ObjectTree, ChildListsUnlinkFromAnyPlace) {
    MLObject a{}, b{}, c{};
    struct Case {
        MLObject* removed;
        std::vector<const MLObject*> left;
    } cases[] = {{&a, {&b, &c}}, {&b, {&a, &c}}, {&c, {&a, &b}}};
    for (const Case& k : cases) {
        MLChildList list{};
        // The same three objects are reused in every case, so each case starts from a fresh empty
        // list and adds them again in the order a, b, c.
        for (MLObject* o : {&a, &b, &c}) MLAddChild(&list, o);
        MLRemoveChild(&list, k.removed);
        std::vector<const MLObject*> left;
        for (MLObject* o = list.first; o; o = o->next_sibling) left.push_back(o);
        EXPECT_EQ(left, k.left);
        EXPECT_EQ(list.last, k.left.back());
        EXPECT_EQ(list.first->prev_sibling, nullptr);
        // A removed object must be fully unlinked, or a later MLAddChild elsewhere would inherit
        // stale neighbours.
        EXPECT_EQ(k.removed->prev_sibling, nullptr);
        EXPECT_EQ(k.removed->next_sibling, nullptr);
    }
    // The last one out leaves an empty list; an object never added changes nothing.
    MLChildList list{};
    MLAddChild(&list, &a);
    MLObject stranger{};
    // Removing an object that was never added must leave the list as it was, not break the chain
    // at a null neighbour.
    MLRemoveChild(&list, &stranger);
    EXPECT_EQ(list.first, &a);
    MLRemoveChild(&list, &a);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
}

// The handler is asked about a geometry change and updates only the parent's extent; the mask
// passed in comes back unchanged.
TEST_F(ObjectTree, DefaultChildHandlerGrowsTheExtentOnly) {
    MLObject* box = add(&box_class, nullptr, {0, 0, 100, 100});
    MLObject* child = add(&plain_class, box);
    auto* composite = static_cast<MLComposite*>(box);
    // The extent is zeroed so the cases start from a known state; they then run in sequence and
    // build on one another. The extent is the largest x+width and y+height seen: 10+30=40 and
    // 20+40=60 first, and the later smaller sums leave it there.
    composite->extent_width = composite->extent_height = 0;
    struct Case {
        MLGeometryChanges changes;
        int16_t width, height;  // extent afterwards
    } cases[] = {
        {{10, 20, 30, 40}, 40, 60},
        {{0, 0, 5, 5}, 40, 60},        // never shrinks
        {{-50, -50, 10, 10}, 40, 60},  // negative edges count as 0
        {{30000, 0, 30000, 1}, INT16_MAX, 60},
    };
    for (const Case& c : cases) {
        unsigned int mask = MLGeometryWidth;
        MLGeometryChanges changes = c.changes;
        MLCompositeChildHandler(child, MLChildGeometry, &mask, &changes);
        EXPECT_EQ(mask, static_cast<unsigned>(MLGeometryWidth));
        EXPECT_EQ(composite->extent_width, c.width);
        EXPECT_EQ(composite->extent_height, c.height);
    }
}

// _MLIsChild counts an object as its own child and looks only upward. _MLFindAncestor starts at
// the object itself and matches by class or superclass: the leaf is a plain_subclass, so asking
// for plain_class returns the leaf.
TEST_F(ObjectTree, AncestorsAndChildhood) {
    MLObject* outer = add(&box_class, nullptr);
    MLObject* inner = add(&box_class, outer);
    MLObject* leaf = add(&plain_subclass, inner);
    MLObject* other = add(&plain_class, nullptr);
    EXPECT_TRUE(_MLIsChild(leaf, outer));
    EXPECT_TRUE(_MLIsChild(leaf, leaf));
    EXPECT_FALSE(_MLIsChild(outer, leaf));
    EXPECT_FALSE(_MLIsChild(leaf, other));
    EXPECT_EQ(_MLFindAncestor(leaf, &box_class), inner);
    EXPECT_EQ(_MLFindAncestor(leaf, &plain_class), leaf);  // the object itself, by its superclass
    EXPECT_EQ(_MLFindAncestor(inner, &plain_class), nullptr);
}

// With no parent, or a parent that is not a composite, there is no child handler to call; the
// object itself is returned and the recorded calls stay empty.
TEST_F(ObjectTree, NotifyingWithoutACompositeParentReturnsTheObject) {
    MLObject* lone = add(&plain_class, nullptr);
    MLObject* plain_parent = add(&plain_class, nullptr);
    MLObject* under_plain = add(&plain_class, plain_parent);
    calls.clear();
    EXPECT_EQ(_MLNotifyChildHandler(lone, MLChildManaged), lone);
    EXPECT_EQ(_MLNotifyChildHandler(under_plain, MLChildManaged), under_plain);
    EXPECT_TRUE(calls.empty());
}

// Translation up the chain adds each object's offset and translation down subtracts it. For
// example, from child to grandparent, (1, 2) becomes (1+5+20, 2+7+30) = (26, 39); the reverse
// gives (1-5-20, 2-7-30) = (-24, -35).
TEST_F(ObjectTree, TranslationAlongTheParentChainNeedsNoServer) {
    MLObject* grandparent = add(&box_class, nullptr, {100, 100, 300, 300});
    MLObject* parent = add(&box_class, grandparent, {20, 30, 200, 200});
    MLObject* child = add(&plain_class, parent, {5, 7, 10, 10});
    struct Case {
        const MLObject* from;
        const MLObject* to;
        int16_t x, y;
    } cases[] = {
        {child, grandparent, 1 + 5 + 20, 2 + 7 + 30},
        {grandparent, child, 1 - 5 - 20, 2 - 7 - 30},
        {child, parent, 1 + 5, 2 + 7},
        {child, child, 1, 2},
        {nullptr, nullptr, 1, 2},
    };
    // The connection has no display: any server request would fail.
    for (const Case& c : cases) {
        int16_t x = 0, y = 0;
        EXPECT_EQ(_MLTranslateCoordinates(c.from, c.to, 1, 2, &x, &y), 1);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // Unrelated objects without windows cannot be translated.
    MLObject* stranger = add(&plain_class, nullptr);
    int16_t x = 0, y = 0;
    // With no shared ancestor and no windows to ask the server about, the call reports failure
    // with 0.
    EXPECT_EQ(_MLTranslateCoordinates(child, stranger, 1, 2, &x, &y), 0);
}

}  // namespace
