// The Motif window-manager properties against a real server: what the
// writers put on a window is read back exactly, null data deletes, and the
// readers refuse a property of the wrong type, format or length that
// another client put there.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/toolkit/object_fixture.h"
#include "toolkit/shell/motif_hints.h"

namespace {

class MotifHints : public objtest::ObjectServer {
protected:
    void SetUp() override {
        ObjectServer::SetUp();
        window = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 10, 10, 0, 0, 0);
        // The window is made on the fixture's own display, so the writers and readers under test
        // act on a window that the probe and the peer did not create.
        XSync(display(), False);
        // The probe opens its own connection on the same server's display name, so what it reads
        // back is what the server holds, not what the fixture's connection remembers.
        probe.emplace(server->display_name());
    }
    void TearDown() override {
        // The probe is reset first, so its connection is closed before the base fixture tears
        // itself down.
        probe.reset();
        ObjectServer::TearDown();
    }
    std::optional<qortest::PropertyValue> read_back(const char* name) {
        // The sync waits until every request made through the fixture's display has been handled,
        // so the probe sees the writes just made; a false result means the window has no such
        // property.
        XSync(display(), False);
        return probe->property(window, name);
    }
    // Another client puts raw data on the window.
    void put(const char* name, const char* type, int format, const std::vector<long>& items) {
        // The data goes through the peer connection, so the readers meet it as a property written
        // by a second client.
        Display* other = peer.get();
        const Atom property = XInternAtom(other, name, False);
        const Atom type_atom = XInternAtom(other, type, False);
        std::vector<unsigned char> bytes;
        std::vector<short> shorts;
        const unsigned char* data = nullptr;
        // Xlib takes format-8 data as bytes and format-16 data as shorts, so the items are
        // narrowed into a buffer of that width; format 32 passes the longs as they are, since Xlib
        // reads 32-bit property data from an array of long.
        if (format == 8) {
            for (long item : items) bytes.push_back(static_cast<unsigned char>(item));
            data = bytes.data();
        } else if (format == 16) {
            for (long item : items) shorts.push_back(static_cast<short>(item));
            data = reinterpret_cast<const unsigned char*>(shorts.data());
        } else {
            data = reinterpret_cast<const unsigned char*>(items.data());
        }
        // The element count is items.size() in units of the format, so {7, 1, 2, 3, 0, 0, 0, 0} at
        // format 16 is eight shorts, sixteen bytes.
        XChangeProperty(other, window, property, type_atom, format, PropModeReplace, data,
                        static_cast<int>(items.size()));
        // The sync puts the property on the server before the reader under test looks for it.
        XSync(other, False);
    }

    Window window = 0;
    // It is held in an optional so it can be made after the base SetUp and dropped before the base
    // TearDown.
    std::optional<qortest::Probe> probe;
};

TEST_F(MotifHints, AtomsAreInternedOnceAndOnFirstUse) {
    // No Motif atom is interned until a Motif call needs one.
    EXPECT_EQ(conn->motif_wm_hints, None);
    // The fresh window has no hints, so null comes back, yet this first call interns all four
    // atoms; each one is checked against the probe's own interning of the same name.
    EXPECT_EQ(MLGetMotifWmHints(conn.get(), window), nullptr);  // the first use interns them
    EXPECT_EQ(conn->motif_wm_hints, probe->atom("_MOTIF_WM_HINTS"));
    EXPECT_EQ(conn->motif_wm_menu, probe->atom("_MOTIF_WM_MENU"));
    EXPECT_EQ(conn->motif_wm_messages, probe->atom("_MOTIF_WM_MESSAGES"));
    EXPECT_EQ(conn->motif_wm_info, probe->atom("_MOTIF_WM_INFO"));
    // It returns 1 for a connection that has a display, and 0 for one without a display or for no
    // connection at all.
    EXPECT_EQ(MLInternMotifAtoms(conn.get()), 1);
    MLConnection no_display{};
    EXPECT_EQ(MLInternMotifAtoms(&no_display), 0);
    EXPECT_EQ(MLInternMotifAtoms(nullptr), 0);
}

TEST_F(MotifHints, HintsAndInfoAreWrittenAndReadBackExactly) {
    const MLMotifWmHints hints{MLMotifFunctionsValid | MLMotifInputModeValid, 0x3f, 0x75, MLMotifSystemModal};
    MLSetMotifWmHints(conn.get(), window, &hints);
    auto written = read_back("_MOTIF_WM_HINTS");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->type_name, "_MOTIF_WM_HINTS");
    EXPECT_EQ(written->format, 32);
    // The record goes out as four 32-bit items in field order, flags first, typed with the
    // property's own atom; 5 is the two valid bits ORed, and 2 is the input mode.
    EXPECT_EQ(written->items, (std::vector<long>{5, 0x3f, 0x75, 2}));
    MLMotifWmHints* read = MLGetMotifWmHints(conn.get(), window);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->flags, hints.flags);
    EXPECT_EQ(read->functions, hints.functions);
    EXPECT_EQ(read->decorations, hints.decorations);
    EXPECT_EQ(read->input_mode, hints.input_mode);
    // Each reader returns a record that the caller frees with XFree.
    XFree(read);

    const MLMotifWmInfo info{2, window};
    MLSetMotifWmInfo(conn.get(), window, &info);
    written = read_back("_MOTIF_WM_INFO");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->type_name, "_MOTIF_WM_INFO");
    EXPECT_EQ(written->format, 32);
    // The info goes out as two items, the flags and then the window id.
    EXPECT_EQ(written->items, (std::vector<long>{2, static_cast<long>(window)}));
    MLMotifWmInfo* read_info = MLGetMotifWmInfo(conn.get(), window);
    ASSERT_NE(read_info, nullptr);
    EXPECT_EQ(read_info->flags, 2);
    EXPECT_EQ(read_info->window, window);
    XFree(read_info);
}

TEST_F(MotifHints, MenuTextAndMessagesAreWrittenAndReadBackExactly) {
    // A text with a NUL inside and longer than one request's worth of
    // 32-bit units is still read whole.
    std::string menu = "Restart f.restart\n";
    menu.push_back('\0');
    menu += std::string(300000, 'm');
    MLSetMotifWmMenu(conn.get(), window, menu.data(), static_cast<int>(menu.size()));
    auto written = read_back("_MOTIF_WM_MENU");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->type, XA_STRING);
    EXPECT_EQ(written->format, 8);
    EXPECT_EQ(written->text, menu);
    int length = -1;
    // The length comes back through the out parameter; because of the NUL inside, the text must be
    // compared by that length and not read as a C string.
    char* text = MLGetMotifWmMenu(conn.get(), window, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), menu);
    XFree(text);

    // Two atoms are interned by name and one is predefined, to show that the atom ids pass through
    // unchanged.
    const Atom messages[] = {probe->atom("_QOR_ONE"), probe->atom("_QOR_TWO"), XA_PRIMARY};
    MLSetMotifWmMessages(conn.get(), window, messages, 3);
    written = read_back("_MOTIF_WM_MESSAGES");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->type, XA_ATOM);
    EXPECT_EQ(written->format, 32);
    EXPECT_EQ(written->items,
              (std::vector<long>{static_cast<long>(messages[0]), static_cast<long>(messages[1]), XA_PRIMARY}));
    int count = -1;
    Atom* atoms = MLGetMotifWmMessages(conn.get(), window, &count);
    ASSERT_NE(atoms, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<Atom>(atoms, atoms + count), std::vector<Atom>(messages, messages + 3));
    XFree(atoms);
}

TEST_F(MotifHints, NullDataDeletesEachProperty) {
    const MLMotifWmHints hints{MLMotifDecorationsValid, 0, 0x2, 0};
    const MLMotifWmInfo info{0, window};
    const Atom messages[] = {XA_PRIMARY};
    MLSetMotifWmHints(conn.get(), window, &hints);
    MLSetMotifWmInfo(conn.get(), window, &info);
    MLSetMotifWmMenu(conn.get(), window, "x", 1);
    MLSetMotifWmMessages(conn.get(), window, messages, 1);
    for (const char* name : {"_MOTIF_WM_HINTS", "_MOTIF_WM_INFO", "_MOTIF_WM_MENU", "_MOTIF_WM_MESSAGES"})
        ASSERT_TRUE(read_back(name)) << name;

    // A null data pointer deletes the property even when a length of 5 comes with it, as for the
    // menu and the messages.
    MLSetMotifWmHints(conn.get(), window, nullptr);
    MLSetMotifWmInfo(conn.get(), window, nullptr);
    MLSetMotifWmMenu(conn.get(), window, nullptr, 5);
    MLSetMotifWmMessages(conn.get(), window, nullptr, 5);
    for (const char* name : {"_MOTIF_WM_HINTS", "_MOTIF_WM_INFO", "_MOTIF_WM_MENU", "_MOTIF_WM_MESSAGES"})
        EXPECT_FALSE(read_back(name)) << name;
}

TEST_F(MotifHints, NegativeLengthsWriteNothing) {
    MLSetMotifWmMenu(conn.get(), window, "menu", -1);
    const Atom messages[] = {XA_PRIMARY};
    MLSetMotifWmMessages(conn.get(), window, messages, -3);
    // The window is fresh, so this shows only that a negative length creates no property.
    EXPECT_FALSE(read_back("_MOTIF_WM_MENU"));
    EXPECT_FALSE(read_back("_MOTIF_WM_MESSAGES"));
}

TEST_F(MotifHints, WithoutAnXConnectionNothingHappens) {
    // A zero-initialised connection has no display.
    MLConnection no_display{};
    const MLMotifWmHints hints{};
    MLSetMotifWmHints(&no_display, window, &hints);
    EXPECT_EQ(MLGetMotifWmHints(&no_display, window), nullptr);
    int length = -1, count = -1;
    EXPECT_EQ(MLGetMotifWmMenu(&no_display, window, &length), nullptr);
    EXPECT_EQ(MLGetMotifWmMessages(nullptr, window, &count), nullptr);
    // The out-lengths are set to 0 even when the reader returns nothing, so a caller never keeps a
    // stale value.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(count, 0);
}

// A property some other client wrote, and which reader must refuse it.
struct Hostile {
    // This label names the generated test and is also what PrintTo shows.
    const char* what;
    // The property name also chooses which reader the test calls.
    const char* property;
    const char* type;
    int format;
    // The items are narrowed by put() to the width given by format.
    std::vector<long> items;
};

// This lets gtest print a failing case by its label instead of as a dump of the struct's bytes.
void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.what; }

class HostileMotifProperty : public MotifHints, public ::testing::WithParamInterface<Hostile> {};

TEST_P(HostileMotifProperty, IsTakenAsAbsent) {
    const Hostile& h = GetParam();
    put(h.property, h.type, h.format, h.items);
    const std::string property = h.property;
    // The final else covers _MOTIF_WM_MESSAGES, the only other property name in the table.
    if (property == "_MOTIF_WM_HINTS") {
        EXPECT_EQ(MLGetMotifWmHints(conn.get(), window), nullptr);
    } else if (property == "_MOTIF_WM_INFO") {
        EXPECT_EQ(MLGetMotifWmInfo(conn.get(), window), nullptr);
    } else if (property == "_MOTIF_WM_MENU") {
        int length = -1;
        EXPECT_EQ(MLGetMotifWmMenu(conn.get(), window, &length), nullptr);
        // A refused menu also leaves the length at 0.
        EXPECT_EQ(length, 0);
    } else {
        int count = -1;
        EXPECT_EQ(MLGetMotifWmMessages(conn.get(), window, &count), nullptr);
        EXPECT_EQ(count, 0);
    }
}

// Some cases carry the right byte count in the wrong format: HintsInFormat16 is eight shorts and
// HintsInFormat8 is sixteen bytes, both sixteen bytes like four 32-bit words, and InfoInFormat16
// is four shorts, like two words; so the readers must check the format and not the byte size. The
// other cases have the wrong type, too few items, or none. The lambda names each test after its
// label.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileMotifProperty,
    ::testing::Values(Hostile{"HintsThreeItems", "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", 32, {7, 1, 2}},
                      Hostile{"HintsEmpty", "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", 32, {}},
                      Hostile{"HintsOfTypeCardinal", "_MOTIF_WM_HINTS", "CARDINAL", 32, {7, 1, 2, 3}},
                      Hostile{"HintsInFormat16", "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", 16, {7, 1, 2, 3, 0, 0, 0, 0}},
                      Hostile{"HintsInFormat8", "_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", 8, std::vector<long>(16, 1)},
                      Hostile{"InfoOneItem", "_MOTIF_WM_INFO", "_MOTIF_WM_INFO", 32, {2}},
                      Hostile{"InfoOfTypeWindow", "_MOTIF_WM_INFO", "WINDOW", 32, {2, 1}},
                      Hostile{"InfoInFormat16", "_MOTIF_WM_INFO", "_MOTIF_WM_INFO", 16, {2, 0, 1, 0}},
                      Hostile{"MenuOfTypeAtom", "_MOTIF_WM_MENU", "ATOM", 32, {1, 2}},
                      Hostile{"MenuInFormat16", "_MOTIF_WM_MENU", "STRING", 16, {'a', 'b'}},
                      Hostile{"MenuInFormat32", "_MOTIF_WM_MENU", "STRING", 32, {'a', 'b'}},
                      Hostile{"MenuEmpty", "_MOTIF_WM_MENU", "STRING", 8, {}},
                      Hostile{"MessagesOfTypeString", "_MOTIF_WM_MESSAGES", "STRING", 8, {'a', 'b', 'c', 'd'}},
                      Hostile{"MessagesOfTypeCardinal", "_MOTIF_WM_MESSAGES", "CARDINAL", 32, {1, 2}},
                      Hostile{"MessagesInFormat16", "_MOTIF_WM_MESSAGES", "ATOM", 16, {1, 2}},
                      Hostile{"MessagesEmpty", "_MOTIF_WM_MESSAGES", "ATOM", 32, {}}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.what); });

// Lengths above the least: the hints take their four words and no more,
// and a longer info its two.
TEST_F(MotifHints, LongerHintsAndInfoGiveTheirLeadingWords) {
    // Six words are written; the reader keeps the first four, so input_mode is 3 and 99 and 98 are
    // ignored.
    put("_MOTIF_WM_HINTS", "_MOTIF_WM_HINTS", 32, {7, 1, 2, 3, 99, 98});
    MLMotifWmHints* hints = MLGetMotifWmHints(conn.get(), window);
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->flags, 7);
    EXPECT_EQ(hints->input_mode, 3);
    XFree(hints);
    // Three words are written; flags 1 and window 42 come from the first two, and the 7 is
    // dropped.
    put("_MOTIF_WM_INFO", "_MOTIF_WM_INFO", 32, {1, 42, 7});
    MLMotifWmInfo* info = MLGetMotifWmInfo(conn.get(), window);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->flags, 1);
    EXPECT_EQ(info->window, 42u);
    XFree(info);
}

}  // namespace
