// The standard converters and the readers of resource row tables.
#include <gtest/gtest.h>  // before the X headers, whose macros clash with it

#include "resource_util.h"
#include "toolkit/resources/toolkit_strings.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr long kUntouched = 0x5a5a;

struct LongCase {
    const char* text;
    int ok;
    long value;  // stored value; kUntouched when the slot must stay as it was
};

using LongConverter = int (*)(MLConnection*, const char*, void*);

// Each case starts its slot at kUntouched and passes a null connection, so these converters must
// work with no server at all. The input text, or "(null)", is streamed into each failure message
// so a broken case can be identified.
void check_long_cases(LongConverter converter, std::initializer_list<LongCase> cases) {
    for (const LongCase& c : cases) {
        long slot = kUntouched;
        // Both sides are reduced to true or false, so any nonzero return counts as success and
        // matches ok == 1.
        EXPECT_EQ(converter(nullptr, c.text, &slot) != 0, c.ok != 0) << (c.text ? c.text : "(null)");
        EXPECT_EQ(slot, c.value) << (c.text ? c.text : "(null)");
    }
}

// Conversion stops at the first non-digit, so "12abc" gives 12, and text with no digits still
// succeeds and stores 0. Only a null text fails, and even then the slot is overwritten with 0
// rather than left untouched.
TEST(Converters, Int) {
    check_long_cases(
        MLCvtInt,
        {{"42", 1, 42}, {"-7", 1, -7}, {"  15", 1, 15}, {"12abc", 1, 12}, {"abc", 1, 0}, {"", 1, 0}, {nullptr, 0, 0}});
}

// Only the start of the text decides the value: "yesterday" reads as true and "offset" as false.
// Text too short to settle on a word ("of", "o"), digits, empty or null text all fail and leave
// the slot as it was.
TEST(Converters, Boolean) {
    check_long_cases(MLCvtBool, {{"yes", 1, 1},
                                 {"True", 1, 1},
                                 {"on", 1, 1},
                                 {"yesterday", 1, 1},
                                 {"no", 1, 0},
                                 {"FALSE", 1, 0},
                                 {"off", 1, 0},
                                 {"offset", 1, 0},
                                 {"of", 0, kUntouched},
                                 {"o", 0, kUntouched},
                                 {"1", 0, kUntouched},
                                 {"", 0, kUntouched},
                                 {nullptr, 0, kUntouched}});
}

// Names match whatever their case. Some shortened names are still accepted ("iron_cros") and
// others are not ("iron_cro", "watc"), exactly as these cases fix. A failure never writes the
// slot.
TEST(Converters, Cursor) {
    check_long_cases(MLCvtStringToCursor, {{"watch", 1, 150},
                                           {"WATCH", 1, 150},
                                           {"X_cursor", 1, 0},
                                           {"xterm", 1, 152},
                                           {"left_ptr", 1, 68},
                                           {"iron_cross", 1, 66},
                                           {"iron_cros", 1, 66},
                                           {"iron_cro", 0, kUntouched},
                                           {"watc", 0, kUntouched},
                                           {"no_such_cursor", 0, kUntouched},
                                           {"", 0, kUntouched},
                                           {nullptr, 0, kUntouched}});
}

// The converter stores the caller's own pointer, not a copy, so the check is pointer equality. A
// null text fails but still clears the slot to null.
TEST(Converters, StringStoresThePointerItself) {
    const char* text = "#00b8a8";
    const char* slot = "old";
    EXPECT_TRUE(MLCvtString(nullptr, text, &slot));
    EXPECT_EQ(slot, text);
    EXPECT_FALSE(MLCvtString(nullptr, nullptr, &slot));
    EXPECT_EQ(slot, nullptr);
}

// One virtual X server is shared by the whole suite: it is started once before the first test and
// destroyed after the last. Each test opens its own connection, loaded with its own resource
// lines.
class XConverters : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<qortest::Xvfb>(); }
    static void TearDownTestSuite() { server_.reset(); }

    // A failed connection is recorded but still returned, so each test must ASSERT on it before
    // using it.
    restest::ConnectionPtr connect(const std::vector<std::string>& lines = {}) {
        restest::ConnectionPtr conn = restest::connect(*server_, lines);
        EXPECT_NE(conn, nullptr);
        return conn;
    }

    // Walks the connection's singly linked font list, skipping entries without a name, to see
    // whether a font is still held by the cache.
    static bool cached(MLConnection* conn, const char* name) {
        for (MLFontRec* font = conn->fonts; font; font = font->next)
            if (font->name && strcmp(font->name, name) == 0) return true;
        return false;
    }

    // Being static inline, this member needs no out-of-class definition and is shared by every
    // test of the fixture.
    static inline std::unique_ptr<qortest::Xvfb> server_;
};

TEST_F(XConverters, FontLoadsThroughTheCache) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    // The slot is preset to a non-null dummy so the test can see the converter overwrite it. The
    // same is done before each failing call below.
    MLFontRec* font = reinterpret_cast<MLFontRec*>(0x1);
    ASSERT_TRUE(MLCvtFont(conn.get(), "fixed", &font));
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->font, nullptr);
    EXPECT_TRUE(cached(conn.get(), "fixed"));
    // Releases the reference the converter took on the cached font.
    MLFreeFont(font);

    // An unknown pattern, an empty name and a null name must all fail, and each must store
    // nullptr.
    for (const char* bad : {"-no-such-font-*", "", static_cast<const char*>(nullptr)}) {
        font = reinterpret_cast<MLFontRec*>(0x1);
        EXPECT_FALSE(MLCvtFont(conn.get(), bad, &font)) << (bad ? bad : "(null)");
        EXPECT_EQ(font, nullptr);
    }
    font = reinterpret_cast<MLFontRec*>(0x1);
    // A null connection fails even for a name that loads elsewhere.
    EXPECT_FALSE(MLCvtFont(nullptr, "fixed", &font));
    EXPECT_EQ(font, nullptr);
}

TEST_F(XConverters, TextFontTakesOnlyFixedWidthFonts) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    MLFontRec* font = nullptr;
    ASSERT_TRUE(MLCvtTextFont(conn.get(), "fixed", &font));
    ASSERT_NE(font, nullptr);
    // Equal minimum and maximum glyph widths show that the font accepted here is fixed-width.
    EXPECT_EQ(font->font->min_bounds.width, font->font->max_bounds.width);
    MLFreeFont(font);

    font = reinterpret_cast<MLFontRec*>(0x1);
    // The large label font is refused, so it is taken to have glyphs of unequal width.
    EXPECT_FALSE(MLCvtTextFont(conn.get(), mlsi_largeLabelFont, &font));
    EXPECT_EQ(font, nullptr);
    // The refused font's reference was dropped: it is no longer cached.
    EXPECT_FALSE(cached(conn.get(), mlsi_largeLabelFont));
    // An unknown font is refused too, and it also leaves the slot null.
    EXPECT_FALSE(MLCvtTextFont(conn.get(), "-no-such-font-*", &font));
    EXPECT_EQ(font, nullptr);
}

// Target structure for the row readers: each row writes its converted value at its own offsetof
// within it.
struct Settings {
    long number;
    long flag;
    const char* text;
    long cursor;
};

// Values from the database where they convert, else the row's default.
TEST_F(XConverters, RowReadersFallBackToTheDefault) {
    restest::ConnectionPtr conn =
        connect({"qortest.number: 12", "qortest.flag: of", "qortest.text: hello", "*cursor: no_such_cursor"});
    ASSERT_NE(conn, nullptr);
    // Names are packed into intptr_t because the same row fields hold quarks in the form read by
    // MLGetQResources.
    auto s_row = [](const char* name, const char* class_name, MLConverter converter, size_t offset,
                    const char* default_text) {
        return MLResourceRow{reinterpret_cast<intptr_t>(name), reinterpret_cast<intptr_t>(class_name), converter,
                             offset, default_text};
    };
    // Expected results: number comes from the database (12). The database's "of" fails, so flag
    // falls back to "on" (1). text has no default but the database gives "hello". For cursor, the
    // database value and the default both fail.
    const MLResourceRow rows[] = {
        s_row("number", "Number", MLCvtInt, offsetof(Settings, number), "3"),
        s_row("flag", "Flag", MLCvtBool, offsetof(Settings, flag), "on"),  // "of" fails: default
        s_row("text", "Text", MLCvtString, offsetof(Settings, text), nullptr),
        s_row("cursor", "Cursor", MLCvtStringToCursor, offsetof(Settings, cursor), "bogus"),  // both fail
    };
    Settings settings{0, 0, nullptr, kUntouched};
    // The arrays are sized to the depth plus two, as in the two-level test, with every entry after
    // the prefix left as NULLQUARK.
    XrmQuark names[] = {conn->name_quark, NULLQUARK, NULLQUARK};
    XrmQuark classes[] = {conn->class_quark, NULLQUARK, NULLQUARK};
    // The count is 3 because only rows that got a converted value are counted; the cursor row gets
    // none.
    EXPECT_EQ(MLGetSResources(conn.get(), names, classes, 1, &settings, rows, 4), 3);
    EXPECT_EQ(settings.number, 12);
    EXPECT_EQ(settings.flag, 1);
    EXPECT_STREQ(settings.text, "hello");
    // Since neither value converted, the cursor field keeps its starting sentinel.
    EXPECT_EQ(settings.cursor, kUntouched);

    // The same rows as quarks read the same values.
    MLResourceRow q_rows[4];
    // Copies each row and swaps its name and class strings for their quarks, leaving the
    // converter, offset and default as they were.
    for (int i = 0; i < 4; i++) {
        q_rows[i] = rows[i];
        q_rows[i].name = XrmStringToQuark(reinterpret_cast<const char*>(rows[i].name));
        q_rows[i].class_name = XrmStringToQuark(reinterpret_cast<const char*>(rows[i].class_name));
    }
    Settings again{0, 0, nullptr, kUntouched};
    EXPECT_EQ(MLGetQResources(conn.get(), names, classes, 1, &again, q_rows, 4), 3);
    EXPECT_EQ(again.number, 12);
    EXPECT_EQ(again.flag, 1);
    EXPECT_STREQ(again.text, "hello");
}

// Per-client lookups go two levels deep: application, then client.
TEST_F(XConverters, RowsAtDepthTwoUnderAClient) {
    // The first line is a full name path, the second a full class path, the third a wildcard. With
    // client name "xterm" the name line wins (5). With "other" only the class line still matches
    // fully, giving 6. The loose "*number" line loses in both cases.
    restest::ConnectionPtr conn = connect({"qortest.xterm.number: 5", "QORtest.XTerm.Number: 6", "*number: 1"});
    ASSERT_NE(conn, nullptr);
    // With offset 0 the value is written at the base address itself, which is &value.
    const MLResourceRow row{static_cast<intptr_t>(XrmStringToQuark("number")),
                            static_cast<intptr_t>(XrmStringToQuark("Number")), MLCvtInt, 0, "0"};
    XrmQuark names[] = {conn->name_quark, XrmStringToQuark("xterm"), NULLQUARK, NULLQUARK};
    XrmQuark classes[] = {conn->class_quark, XrmStringToQuark("XTerm"), NULLQUARK, NULLQUARK};
    long value = 0;
    // Depth 2 covers the application quark followed by the client quark.
    EXPECT_EQ(MLGetQResources(conn.get(), names, classes, 2, &value, &row, 1), 1);
    EXPECT_EQ(value, 5);
    names[1] = XrmStringToQuark("other");
    EXPECT_EQ(MLGetQResources(conn.get(), names, classes, 2, &value, &row, 1), 1);
    EXPECT_EQ(value, 6);
}

// Only String values are converted; a value stored under another
// representation counts as absent.
TEST_F(XConverters, ValuesOfAnotherTypeAreIgnored) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    // Takes the display's own database, so the entry put below lands where the readers look.
    XrmDatabase database = XrmGetDatabase(conn->display);
    // sizeof "9" is 2, so the size counts the terminating null.
    XrmValue value{sizeof "9", const_cast<char*>("9")};
    // The value is stored under the type "Int" instead of "String".
    XrmPutResource(&database, "qortest.number", "Int", &value);
    XrmQuark names[] = {conn->name_quark, XrmStringToQuark("number"), NULLQUARK};
    XrmQuark classes[] = {conn->class_quark, XrmStringToQuark("Number"), NULLQUARK};
    long number = 0;
    // Here the name and class paths already end with the resource itself. The stored "9" is
    // ignored, the default "4" is converted, and 1 is returned.
    EXPECT_EQ(ml_get_resource_row(conn.get(), names, classes, MLCvtInt, &number, "4"), 1);
    EXPECT_EQ(number, 4);
    // With no usable value and no default, nothing is converted and the call returns 0.
    EXPECT_EQ(ml_get_resource_row(conn.get(), names, classes, MLCvtInt, &number, nullptr), 0);
    // A null connection returns 0 even when a default exists.
    EXPECT_EQ(ml_get_resource_row(nullptr, names, classes, MLCvtInt, &number, "4"), 0);
}

}  // namespace
