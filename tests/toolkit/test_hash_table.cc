// The window table: growth, tags, shadowed keys and release of objects.
#include <gtest/gtest.h>

#include "toolkit/display/connection.h"

namespace {

// The destructor frees the table even when an assertion returns from the test early.
struct TableHandle {
    MLHashTable* table;
    explicit TableHandle(int buckets) : table(MLCreateHashTable(buckets)) {}
    ~TableHandle() { MLFreeHashTable(table); }
};

// Values of entries that are not toolkit objects (freeing the table calls
// the destroy of every object entry).
void* value_of(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }
// Only the addresses of these objects are stored and compared; the tests never read their
// contents.
MLObject classless[8];

TEST(WindowTable, BucketCountDefaultsTo128AndStaysAPowerOfTwo) {
    struct Case {
        int asked;
        uint32_t buckets;
    } cases[] = {{0, 128}, {-3, 128}, {1, 1}, {128, 128}, {256, 256}, {100, 128}};
    for (const Case& c : cases) {
        TableHandle t(c.asked);
        ASSERT_NE(t.table, nullptr);
        EXPECT_EQ(t.table->bucket_count, c.buckets) << "asked " << c.asked;
        EXPECT_EQ(t.table->entry_count, 0u);
    }
}

TEST(WindowTable, Holds103EntriesIn128BucketsAndDoublesBeforeThe104th) {
    TableHandle t(128);
    // 103 entries fit in 128 buckets without growth.
    for (int i = 1; i <= 103; ++i) MLAddHashTable(&t.table, 0x400000 + i, value_of(i), WmHashTypeFrame);
    EXPECT_EQ(t.table->bucket_count, 128u);
    EXPECT_EQ(t.table->entry_count, 103u);
    // The 104th entry doubles the table to 256 buckets before it is added. The loop that follows
    // checks that every value is still found after the rehash.
    MLAddHashTable(&t.table, 0x400000 + 104, value_of(104), WmHashTypeFrame);
    EXPECT_EQ(t.table->bucket_count, 256u);
    EXPECT_EQ(t.table->entry_count, 104u);
    for (int i = 1; i <= 104; ++i)
        EXPECT_EQ(MLLookupHashTable(t.table, 0x400000 + i, nullptr), value_of(i)) << "key " << i;
}

TEST(WindowTable, TagComesBackWithTheValueAndIsNotPartOfTheKey) {
    TableHandle t(8);
    const int tags[] = {MLHashTypeObject, WmHashTypeFrame, WmHashTypeIcon, WmHashTypeResizeHandle, WmHashTypeCmapWin};
    for (int tag : tags) MLAddHashTable(&t.table, 0x1000 + tag, &classless[tag], tag);
    for (int tag : tags) {
        int got = -1;
        EXPECT_EQ(MLLookupHashTable(t.table, 0x1000 + tag, &got), &classless[tag]);
        EXPECT_EQ(got, tag);
        // The tag bits of the stored word never match a key given whole.
        unsigned long tagged = (0x1000ul + tag) | (static_cast<unsigned long>(tag ? tag : 1) << MLHashTagShift);
        EXPECT_EQ(MLLookupHashTable(t.table, tagged, nullptr), nullptr);
    }
}

TEST(WindowTable, SecondEntryOfAKeyIsShadowedUntilTheFirstIsRemoved) {
    TableHandle t(4);
    MLAddHashTable(&t.table, 42, value_of(1), WmHashTypeFrame);
    // A second add under the same key does not replace the first. Lookups keep returning the entry
    // added first.
    MLAddHashTable(&t.table, 42, &classless[0], MLHashTypeObject);
    // Growth moves chains in order, so the shadowing survives doubling.
    for (int i = 0; i < 20; ++i) MLAddHashTable(&t.table, 1000 + i, value_of(i), WmHashTypeIcon);
    ASSERT_GT(t.table->bucket_count, 4u);
    int tag = -1;
    EXPECT_EQ(MLLookupHashTable(t.table, 42, &tag), value_of(1));
    EXPECT_EQ(tag, WmHashTypeFrame);
    // Each remove takes out one entry and returns 1. Once none is left under the key, it returns
    // 0.
    EXPECT_EQ(MLRemoveHashTable(t.table, 42), 1);
    EXPECT_EQ(MLLookupHashTable(t.table, 42, &tag), &classless[0]);
    EXPECT_EQ(tag, MLHashTypeObject);
    EXPECT_EQ(MLRemoveHashTable(t.table, 42), 1);
    EXPECT_EQ(MLRemoveHashTable(t.table, 42), 0);
    EXPECT_EQ(MLLookupHashTable(t.table, 42, nullptr), nullptr);
    // Only the 20 icon entries remain after both removals.
    EXPECT_EQ(t.table->entry_count, 20u);
}

TEST(WindowTable, NullTableFindsAndRemovesNothing) {
    int tag = 99;
    EXPECT_EQ(MLLookupHashTable(nullptr, 1, &tag), nullptr);
    // When nothing is found, the tag output is left untouched, here still 99.
    EXPECT_EQ(tag, 99);
    EXPECT_EQ(MLRemoveHashTable(nullptr, 1), 0);
    MLFreeHashTable(nullptr);
}

// Freeing the table runs the class destroy (flag 0) of every toolkit
// object in it, and of nothing else.
std::vector<std::pair<MLObject*, int>> destroyed;
// Records each destroy call and its flag so the test can check which objects the table freed.
int record_destroy(MLObject* object, int flag) {
    destroyed.emplace_back(object, flag);
    return 1;
}

TEST(WindowTable, FreeingRunsTheDestroyOfObjectEntriesOnly) {
    destroyed.clear();
    MLClassRec cls{};
    cls.destroy = record_destroy;
    MLObject a{}, b{}, frame{};
    a.class_rec = b.class_rec = frame.class_rec = &cls;
    MLHashTable* table = MLCreateHashTable(2);
    MLAddHashTable(&table, 10, &a, MLHashTypeObject);
    MLAddHashTable(&table, 11, &frame, WmHashTypeFrame);
    MLAddHashTable(&table, 12, &b, MLHashTypeObject);
    // The frame is stored twice, under two tags that are not MLHashTypeObject. Neither entry may
    // trigger a destroy, so only a and b are recorded.
    MLAddHashTable(&table, 13, &frame, WmHashTypeResizeHandle);
    MLFreeHashTable(table);
    ASSERT_EQ(destroyed.size(), 2u);
    for (auto [object, flag] : destroyed) {
        EXPECT_TRUE(object == &a || object == &b);
        EXPECT_EQ(flag, 0);
    }
}

}  // namespace
