// Placement and natural sizes: even spacing of a row of objects, the
// default-size scan of argument pairs, and the bevelled-text sizes for a
// font on a real server.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/drawing_fixture.h"
#include "tests/toolkit/object_fixture.h"

namespace {

using objtest::Geometry;
using objtest::plain_class;

class Respace : public objtest::ServerlessObjects {
protected:
    // Square objects, one per size, all at 0,0 with no parent, so only MLRespaceObjects moves
    // them.
    std::vector<MLObject*> row(const std::vector<int>& sizes) {
        std::vector<MLObject*> objects;
        for (int size : sizes) objects.push_back(add(&plain_class, nullptr, Geometry{0, 0, size, size}));
        return objects;
    }
};

// In the first case, the free 47 - 30 = 17 pixels are shared over four gaps (before, between and
// after) as 4 each with a rest of 1. The leading gap of 4 puts x at 11, the first inner gap takes
// the extra pixel, which gives 26, and then 40 follows.
TEST_F(Respace, ObjectsAreSpreadEvenlyWithTheRestGivenOutFromTheLeft) {
    struct Case {
        const char* label;
        int horizontal;
        std::vector<int> sizes;
        int room;
        std::vector<int> places;  // x from an origin of 7 (horizontal), or y from 3
    } cases[] = {
        {"three of 10 in 47: gap 4, rest 1", 1, {10, 10, 10}, 47, {11, 26, 40}},
        {"exact fit", 1, {10, 20}, 30, {7, 17}},
        {"one in the middle", 1, {10}, 30, {17}},
        {"vertical", 0, {5, 5}, 20, {6, 15}},
        {"rest of two", 0, {1, 1, 1}, 9, {4, 7, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<MLObject*> objects = row(c.sizes);
        // The dimension that is not spread is 1000, so it never limits the fit.
        const int width = c.horizontal ? c.room : 1000, height = c.horizontal ? 1000 : c.room;
        ASSERT_EQ(MLRespaceObjects(c.horizontal, objects.data(), static_cast<int>(objects.size()), 7, 3, width, height),
                  1);
        for (size_t i = 0; i < objects.size(); i++) {
            EXPECT_EQ(c.horizontal ? objects[i]->x : objects[i]->y, c.places[i]) << "object " << i;
            // Across the row, each object sits at the origin: y 3 for a row, x 7 for a column.
            EXPECT_EQ(c.horizontal ? objects[i]->y : objects[i]->x, c.horizontal ? 3 : 7) << "object " << i;
        }
    }
}

// Each failure returns 0 and moves nothing. Two objects of 10 need 20, one more than 19.
TEST_F(Respace, NothingMovesWhenTheyDoNotFitOrThereAreNone) {
    std::vector<MLObject*> objects = row({10, 10});
    // A position no respacing would choose, so any move shows.
    objects[0]->x = 100;
    struct Case {
        const char* label;
        MLObject** objects;
        int count, width;
    } cases[] = {
        {"too narrow", objects.data(), 2, 19},
        {"no objects", objects.data(), 0, 100},
        {"a negative count", objects.data(), -1, 100},
        {"no array", nullptr, 2, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MLRespaceObjects(1, c.objects, c.count, 0, 0, c.width, 50), 0);
        EXPECT_EQ(objects[0]->x, 100);
    }
}

// Pairs are scanned in order. A width or height pair whose value is 0 in its low 16 bits is marked
// MLArgConsumed and sets the matching default flag. A nonzero one clears the flag and is left for
// the caller. A zero-sized object starts with both flags set.
TEST_F(Respace, DefaultSizeScanConsumesOnlyTheZeroSizes) {
    struct Case {
        const char* label;
        Geometry size;
        std::vector<MLArg> pairs;
        int flags;
        std::vector<long> codes_after;
    } cases[] = {
        {"sized object, no pairs", {0, 0, 5, 5}, {}, 0, {}},
        {"zero-sized object", {0, 0, 0, 0}, {}, MLDefaultWidth | MLDefaultHeight, {}},
        {"width given", {0, 0, 0, 0}, {{MLArgWidth, 30}}, MLDefaultHeight, {MLArgWidth}},
        {"zero width asks for the natural one",
         {0, 0, 5, 5},
         {{MLArgWidth, 0}, {MLArgX, 0}},
         MLDefaultWidth,
         {MLArgConsumed, MLArgX}},
        {"last pair wins", {0, 0, 5, 5}, {{MLArgHeight, 0}, {MLArgHeight, 9}}, 0, {MLArgConsumed, MLArgHeight}},
        {"only the low 16 bits count", {0, 0, 5, 5}, {{MLArgWidth, 0x10000}}, MLDefaultWidth, {MLArgConsumed}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        MLObject* object = add(&plain_class, nullptr, c.size);
        EXPECT_EQ(MLScanSetDefaultSizeArgs(object, c.pairs.data(), static_cast<int>(c.pairs.size())), c.flags);
        for (size_t i = 0; i < c.pairs.size(); i++) EXPECT_EQ(c.pairs[i].code, c.codes_after[i]) << "pair " << i;
    }
    // With no object the scan returns 0.
    EXPECT_EQ(MLScanSetDefaultSizeArgs(nullptr, nullptr, 0), 0);
}

TEST(StringLength, NullIsEmpty) {
    EXPECT_EQ(mlstrlen(nullptr), 0);
    EXPECT_EQ(mlstrlen(""), 0);
    EXPECT_EQ(mlstrlen("label"), 5);
}

TEST(NoopCallback, GivesBackItsFirstArgument) {
    MLObject object{};
    EXPECT_EQ(MLNoopCallback(&object, nullptr, 7), &object);
}

// ---- sizes in a real font ----------------------------------------------------------

using Sizes = drawtest::DrawingServer;

// In the "Longer text" case, the text is 11 characters of 6 plus an extra 6, so 72 wide. Adding
// one character and 2t = 8 gives 86, and label_x centres the text at (86 - 72) / 2 = 7. The height
// is 13 + 3 = 16, plus the descent 2 and 4t = 16, which gives 34.
TEST_F(Sizes, BevelledTextSizesFollowTheFontMetrics) {
    // "fixed": 6 pixels a character, ascent 11, descent 2. A bevel t adds
    // one character and 2t across, the descent and 4t down.
    struct Case {
        const char* text;
        int extra_width, extra_height, thickness;
        int16_t width, height, label_x, label_y, text_width, text_height;
    } cases[] = {{"OK", 0, 0, 2, 22, 23, 5, 16, 12, 13},
                 {"OK", 0, 0, 0, 12, 13, 0, 11, 12, 13},
                 {"", 0, 0, 1, 8, 19, 4, 14, 0, 13},
                 {"Longer text", 6, 3, 4, 86, 34, 7, 23, 72, 16},
                 {"W", 0, 0, 30, 72, 135, 33, 72, 6, 13}};
    MLFontRec* record = conn->common.font;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' thickness " + std::to_string(c.thickness));
        const int length = static_cast<int>(strlen(c.text));
        const int t = c.thickness;
        int16_t width = -1, height = -1, label_x = -1, label_y = -1, text_width = -1, text_height = -1;
        EXPECT_EQ(MLButtonSizes(record, c.text, length, c.extra_width, c.extra_height, t, &width, &height, &label_x,
                                &label_y, &text_width, &text_height),
                  record);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(label_x, c.label_x);
        EXPECT_EQ(label_y, c.label_y);
        EXPECT_EQ(text_width, c.text_width);
        EXPECT_EQ(text_height, c.text_height);
        // Every output is optional.
        MLButtonSizes(record, c.text, length, c.extra_width, c.extra_height, t, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr);
    }
    // A null font record gives null and writes no output.
    int16_t untouched = 99;
    EXPECT_EQ(MLButtonSizes(nullptr, "x", 1, 0, 0, 1, &untouched, nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(untouched, 99);
}

// Only the dimensions named in flags take the natural size; the others keep the object's own. The
// text is centred in the final size. A width of 80 puts label_x at (80 - 18) / 2 = 31, the natural
// 28 at 5. A height of 40 moves label_y down by (40 - 23) / 2 = 8, from 16 to 24.
TEST_F(Sizes, LabelSizeSetsOnlyTheAskedSizesAndCentresTheText) {
    // "Mid" in "fixed" with a bevel of 2 is 28x23 by nature, its text 18x13.
    struct Case {
        int flags;
        int width, height;  // before
        int16_t sized_width, sized_height, label_x, label_y;
    } cases[] = {{0, 80, 40, 80, 40, 31, 24},
                 {MLDefaultWidth, 80, 40, 28, 40, 5, 24},
                 {MLDefaultHeight, 80, 40, 80, 23, 31, 16},
                 {MLDefaultWidth | MLDefaultHeight, 0, 0, 28, 23, 5, 16}};
    objtest::reset_records();
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        // The object is made on the real connection, because the label is measured in the server's
        // font.
        MLObject* object = objtest::make(&plain_class, conn.get(), nullptr, {0, 0, c.width, c.height});
        int16_t label_x = -1, label_y = -1, text_width = -1, text_height = -1;
        EXPECT_EQ(MLComputeLabelSize(object, conn->common.font, "Mid", 3, 0, 0, 2, c.flags, &label_x, &label_y,
                                     &text_width, &text_height),
                  object);
        EXPECT_EQ(object->width, c.sized_width);
        EXPECT_EQ(object->height, c.sized_height);
        EXPECT_EQ(label_x, c.label_x);
        EXPECT_EQ(label_y, c.label_y);
        EXPECT_EQ(text_width, 18);
        EXPECT_EQ(text_height, 13);
        // Each case's object is freed here, before the next one is made.
        MemFree(object);
    }
    objtest::reset_records();
}

}  // namespace
