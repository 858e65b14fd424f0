// Replies of the setup extension decoded into the caller's records, and
// replies that claim more than they hold or than the caller has room for
// refused without reading past them.
#include <cstdlib>
#include <string>

#include "tests/toolkit/setup_ext_fixture.h"

namespace {

using namespace setup_test;

// An address entry as the terminal sends it: family, an unused byte, the
// length, then the bytes padded to whole words.
Bytes address_entry(unsigned family, const Bytes& address) {
    // The unused byte is 0xee rather than zero, so a decoder that read it as part of the family or
    // the length would give wrong values.
    Bytes entry =
        Bytes{static_cast<std::uint8_t>(family), 0xee} + shorts({static_cast<std::uint16_t>(address.size())}) + address;
    // Rounds up to a multiple of four: a four-byte header plus "unix:0" is 10 bytes, padded to 12.
    entry.resize((entry.size() + 3) / 4 * 4, 0);
    return entry;
}

// Names as the terminal sends them: a length byte, then the characters.
Bytes counted(std::initializer_list<std::string> names) {
    Bytes out;
    // For example, counted({"A", "", "BC"}) gives the bytes 1 'A' 0 2 'B' 'C'.
    for (const std::string& name : names) out = out + Bytes{static_cast<std::uint8_t>(name.size())} + text(name);
    return out;
}

// Uses the length rather than a terminator, so addresses that contain zero bytes compare whole.
std::string address_text(const XQORSetupAddress& address) { return std::string(address.address, address.length); }

using SetupExtReplies = PeerTest;

TEST_F(SetupExtReplies, FixedFieldsAreDecoded) {
    // The version comes from the two 16-bit fields at bytes 8 and 10.
    peer().answer(0, {Message::reply().u16(8, 2).u16(10, 5)});
    int major = 0, minor = 0;
    EXPECT_EQ(XQORSetupQueryVersion(display(), &major, &minor), 1);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 5);

    XQORSetupAttributes attributes{};
    peer().answer(3, {Message::reply().u32(8, 0x1234)});
    // The call returns the word at byte 8 as its result.
    EXPECT_EQ(XQORSetupChangeSetupAttributes(display(), 0, 0x1, &attributes), 0x1234);
    // Words are unsigned: all ones is a value, not the failure -1.
    peer().answer(3, {Message::reply().u32(8, 0xffffffff)});
    EXPECT_EQ(XQORSetupChangeSetupAttributes(display(), 0, 0x1, &attributes), 0xffffffffL);

    peer().answer(23, {Message::reply().u32(8, 11).u32(12, 0x80000000).u32(16, 13)});
    long first = 0, second = 0, third = 0;
    EXPECT_EQ(XQORSetupGetWindowBackground(display(), 1, &first, &second, &third), 1);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(second, 0x80000000L);
    EXPECT_EQ(third, 13);

    peer().answer(22, {Message::reply().u16(8, 660).u16(10, 25)});
    unsigned short delay = 500, rate = 30;
    // Both values are in-out: the reply's 660 and 25 replace the 500 and 30 passed in.
    EXPECT_EQ(XQORSetupChangeKeyRepeat(display(), &delay, &rate, 0), 1);
    EXPECT_EQ(delay, 660);
    EXPECT_EQ(rate, 25);

    peer().answer(19, {Message::reply().u32(8, 77)});
    EXPECT_EQ(XQORSetupAddXAuthorization(display(), 1, 4, "name", 4, "data"), 77);

    // Data the caller did not ask for is skipped.
    peer().answer(0, {Message::reply().u16(8, 4).extra(words({1, 2, 3}))});
    EXPECT_EQ(XQORSetupQueryVersion(display(), &major, &minor), 1);
    EXPECT_EQ(major, 4);
    // expect_in_step checks that the connection is still in step after the skipped data.
    expect_in_step();
}

TEST_F(SetupExtReplies, AnErrorFailsTheCall) {
    qortest::ErrorTrap trap(display());
    XQORSetupAttributes attributes{};
    peer().answer(3, {Message::error(BadValue, 3)});
    // This call's failure value is -1, since 0 is a valid result word; the other two calls fail
    // with 0.
    EXPECT_EQ(XQORSetupChangeSetupAttributes(display(), 0, 0x220, &attributes), -1);
    peer().answer(19, {Message::error(BadAccess, 19)});
    EXPECT_EQ(XQORSetupAddXAuthorization(display(), 1, 0, nullptr, 0, nullptr), 0);
    peer().answer(11, {Message::error(BadAlloc, 11)});
    int count = -1;
    // clients starts as a non-null dummy so the check can see that the failed call set it to null,
    // and count is reset to 0.
    long* clients = reinterpret_cast<long*>(1);
    EXPECT_EQ(XQORSetupListClients(display(), 0, &count, &clients), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(clients, nullptr);
    // The trap reports BadValue, the error the first of the three calls was answered with.
    EXPECT_EQ(trap.sync(), BadValue);
    expect_in_step();
}

TEST_F(SetupExtReplies, CountedWordsGoToTheSetBitsInOrder) {
    XQORSetupXAttributes x{};
    // -5 marks words the call must leave alone.
    for (long& w : x.words) w = -5;
    peer().answer(2, {Message::reply(3).extra(words({7, 8, 9}))});
    // Mask 0x1005 has bits 0, 2 and 12 set, so the three words 7, 8 and 9 go to words[0], words[2]
    // and words[12] in that order.
    EXPECT_EQ(XQORSetupGetXAttributes(display(), 0x1005, &x), 1);
    EXPECT_EQ(x.words[0], 7);
    EXPECT_EQ(x.words[2], 8);
    EXPECT_EQ(x.words[12], 9);
    EXPECT_EQ(x.words[1], -5);

    // Fewer words than set bits fill the first of them.
    peer().answer(2, {Message::reply(1).extra(words({70}))});
    // Bits 1 and 2 are set: the one word, 70, lands in words[1], and words[2] keeps the 8 from the
    // call above.
    EXPECT_EQ(XQORSetupGetXAttributes(display(), 0x0006, &x), 1);
    EXPECT_EQ(x.words[1], 70);
    EXPECT_EQ(x.words[2], 8);

    long leds[4] = {-5, -5, -5, -5};
    int count = -1;
    peer().answer(9, {Message::reply(3).extra(words({1, 0, 0xffffffff}))});
    // Three words for a buffer of four: count becomes 3, leds[3] keeps -5, and the all-ones word
    // comes back equal to 0xffffffffL.
    EXPECT_EQ(XQORSetupGetLEDs(display(), &count, leds, 4), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(leds[2], 0xffffffffL);
    EXPECT_EQ(leds[3], -5);

    long first = -5, second = -5;
    peer().answer(18, {Message::reply(1).extra(words({44}))});
    // Bit 1 alone selects the second output, so the single word goes to second and first is
    // untouched; with 0x7 below, the two words fill first and then second.
    EXPECT_EQ(XQORSetupGetMagicWindows(display(), 0x2, &first, &second), 1);
    EXPECT_EQ(first, -5);
    EXPECT_EQ(second, 44);
    peer().answer(18, {Message::reply(2).extra(words({31, 32}))});
    EXPECT_EQ(XQORSetupGetMagicWindows(display(), 0x7, &first, &second), 1);
    EXPECT_EQ(first, 31);
    EXPECT_EQ(second, 32);
    expect_in_step();
}

// Each reply claims more words than it holds or than the caller's storage
// takes: the call fails, nothing is written, and the connection stays in step.
TEST_F(SetupExtReplies, CountedWordsBeyondTheReplyOrTheBufferAreRefused) {
    struct Case {
        const char* what;
        int minor;
        Bytes reply;
    };
    const Case cases[] = {
        {"X attributes: count past the length field", 2, Message::reply(3).extra(words({1, 2}))},
        {"X attributes: more words than set bits", 2, Message::reply(4).extra(words({1, 2, 3, 4}))},
        {"LEDs: count past the length field", 9, Message::reply(4).extra(words({1, 2, 3}))},
        {"LEDs: more words than the buffer holds", 9, Message::reply(5).extra(words({1, 2, 3, 4, 5}))},
        {"LEDs: length field alone too short", 9, Message::reply(2).u32(4, 1).extra({})},
        {"magic windows: more words than set bits", 18, Message::reply(2).extra(words({1, 2}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer().answer(c.minor, {c.reply});
        XQORSetupXAttributes x{};
        for (long& w : x.words) w = -5;
        // Eight slots while the call is told four, so a write past the stated size would change
        // leds[4] to leds[7] and fail the checks below.
        long leds[8] = {-5, -5, -5, -5, -5, -5, -5, -5};
        long first = -5, second = -5;
        int count = -1;
        int result = 0;
        // Mask 0x7 has three set bits, fewer than the four words in the second case.
        if (c.minor == 2) result = XQORSetupGetXAttributes(display(), 0x7, &x);
        if (c.minor == 9) result = XQORSetupGetLEDs(display(), &count, leds, 4);
        // Mask 0x1 has one set bit, fewer than the two words sent.
        if (c.minor == 18) result = XQORSetupGetMagicWindows(display(), 0x1, &first, &second);
        EXPECT_EQ(result, 0);
        for (long w : x.words) EXPECT_EQ(w, -5);
        for (long w : leds) EXPECT_EQ(w, -5);
        EXPECT_EQ(first, -5);
        // GetLEDs resets count to 0 when it fails; the other calls are never given count, so it
        // stays -1.
        EXPECT_EQ(count, c.minor == 9 ? 0 : -1);
        expect_in_step();
    }
}

TEST_F(SetupExtReplies, ClientListsAreBoundedByTheReply) {
    struct Case {
        const char* what;
        Bytes reply;
        int result;
        std::vector<long> clients;
    };
    const Case cases[] = {
        {"three clients",
         Message::reply().u32(8, 3).extra(words({0x400000, 0x600000, 0xa00000})),
         1,
         {0x400000, 0x600000, 0xa00000}},
        {"none", Message::reply().u32(8, 0), 1, {}},
        {"fewer than the data holds", Message::reply().u32(8, 1).extra(words({0x400000, 9})), 1, {0x400000}},
        {"count past the length field", Message::reply().u32(8, 5).extra(words({1, 2, 3})), 0, {}},
        {"count near the word limit", Message::reply().u32(8, 0xffffffff).extra(words({1})), 0, {}},
    };
    // The count is the word at byte 8; with count 1 and two words, only the first word is taken,
    // while counts past the words present, up to 0xffffffff, fail with an empty result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer().answer(11, {c.reply});
        int count = -1;
        long* clients = nullptr;
        EXPECT_EQ(XQORSetupListClients(display(), 0, &count, &clients), c.result);
        ASSERT_EQ(count, static_cast<int>(c.clients.size()));
        // A list is returned exactly when it is non-empty: a count of 0 succeeds yet gives null.
        EXPECT_EQ(clients == nullptr, c.clients.empty());
        for (int i = 0; i < count; ++i) EXPECT_EQ(clients[i], c.clients[static_cast<std::size_t>(i)]);
        // The caller releases the list with std::free.
        std::free(clients);
        expect_in_step();
    }
}

TEST_F(SetupExtReplies, QueryClientFillsTheRecord) {
    // Apart from the client id, the mask and the last word, each word's value is its byte offset
    // in the reply (12 at 12, 44 at 44), so a field read from the wrong place shows up as a wrong
    // number.
    const Bytes fixed = words({32, 0x00a00000, 0x3f, 44, 48, 52, 0x80000056});
    const Bytes address = address_entry(0, {127, 0, 0, 1});
    // reply(9) supplies the detail checked below; byte 8 gives the address size in words (2) and
    // byte 10 the name's length (5).
    peer().answer(12, {Message::reply(9)
                           .u16(8, static_cast<unsigned>(address.size() / 4))
                           .u16(10, 5)
                           .u32(12, 12)
                           .u32(16, 16)
                           .u32(20, 20)
                           .u32(24, 24)
                           .u32(28, 28)
                           .extra(fixed + address + text("xterm"))});
    XQORSetupClientData data;
    ASSERT_EQ(XQORSetupQueryClient(display(), 0xa00000, XQORSetupClientAddress | XQORSetupClientName, &data), 1);
    EXPECT_EQ(data.word_12, 12);
    EXPECT_EQ(data.word_16, 16);
    EXPECT_EQ(data.word_28, 28);
    EXPECT_EQ(data.word_32, 32);
    EXPECT_EQ(XQORSetupClientID(&data), 0x00a00000);
    EXPECT_EQ(XQORSetupClientResourceMask(&data), 0x3f);
    EXPECT_EQ(data.word_44, 44);
    EXPECT_EQ(data.word_56, 0x80000056L);
    EXPECT_EQ(data.detail, 9);
    ASSERT_NE(data.address, nullptr);
    EXPECT_EQ(data.address->family, 0);
    EXPECT_EQ(address_text(*data.address), address_text({0, 4, const_cast<char*>("\x7f\0\0\x01")}));
    ASSERT_NE(data.name, nullptr);
    EXPECT_STREQ(data.name, "xterm");
    XQORFreeClientData(&data);
    EXPECT_EQ(data.address, nullptr);
    // Freeing also nulls the pointers, so the record can be passed to the next query.
    EXPECT_EQ(data.name, nullptr);

    // Only what was asked for is read: here the name alone.
    peer().answer(12, {Message::reply().u16(8, 3).u16(10, 8).extra(fixed + text("xclock12"))});
    ASSERT_EQ(XQORSetupQueryClient(display(), 1, XQORSetupClientName, &data), 1);
    EXPECT_EQ(data.address, nullptr);
    EXPECT_STREQ(data.name, "xclock12");
    XQORFreeClientData(&data);
    expect_in_step();
}

TEST_F(SetupExtReplies, MalformedQueryClientRepliesLeaveAnEmptyRecord) {
    const Bytes fixed = words({1, 2, 3, 4, 5, 6, 7});
    struct Case {
        const char* what;
        Bytes reply;
    };
    const Case cases[] = {
        {"fewer than the seven fixed words", Message::reply().extra(words({1, 2, 3}))},
        {"address words past the length field",
         Message::reply().u16(8, 4).extra(fixed + address_entry(0, {1, 2, 3, 4}))},
        {"address length past its words",
         Message::reply().u16(8, 2).extra(fixed + Bytes{0, 0} + shorts({9}) + Bytes{1, 2, 3, 4})},
        {"name past the length field", Message::reply().u16(10, 9).extra(fixed + text("abcd"))},
    };
    // In "address length past its words", byte 8 allots 2 words, or 8 bytes, but the entry's
    // length of 9 needs 13 bytes with its header.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer().answer(12, {c.reply});
        XQORSetupClientData data;
        // Garbage in every field, so the checks show that the failed call cleared the record
        // itself.
        std::memset(&data, 0x5a, sizeof data);
        EXPECT_EQ(XQORSetupQueryClient(display(), 1, XQORSetupClientAddress | XQORSetupClientName, &data), 0);
        EXPECT_EQ(data.address, nullptr);
        EXPECT_EQ(data.name, nullptr);
        EXPECT_EQ(data.client_id, 0);
        // The record is freed after a failure too, with its pointers already null.
        XQORFreeClientData(&data);
        expect_in_step();
    }
}

TEST_F(SetupExtReplies, AuthorizationNamesAreBoundedByTheReply) {
    struct Case {
        const char* what;
        Bytes reply;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"two names",
         Message::reply().u32(8, 2).extra(counted({"MIT-MAGIC-COOKIE-1", "XDM-AUTHORIZATION-1"})),
         {"MIT-MAGIC-COOKIE-1", "XDM-AUTHORIZATION-1"}},
        {"an empty name between two", Message::reply().u32(8, 3).extra(counted({"A", "", "BC"})), {"A", "", "BC"}},
        {"a name that fills the data exactly", Message::reply().u32(8, 1).extra(counted({"abc"})), {"abc"}},
        {"none", Message::reply().u32(8, 0), {}},
        {"more names than the data holds", Message::reply().u32(8, 3).extra(counted({"one", "two"})), {}},
        {"a name running past the data", Message::reply().u32(8, 1).extra(Bytes{9} + text("abc")), {}},
        {"a count past the length field", Message::reply().u32(8, 9).extra(counted({"ab"})), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer().answer(13, {c.reply});
        int count = -1;
        // Returns the names and sets count; on a malformed reply, count is 0 and the result is
        // null.
        char** names = XQORSetupListAuthorizationProtocols(display(), &count);
        ASSERT_EQ(count, static_cast<int>(c.names.size()));
        EXPECT_EQ(names == nullptr, c.names.empty());
        for (int i = 0; i < count; ++i) EXPECT_EQ(names[i], c.names[static_cast<std::size_t>(i)]);
        XQORSetupFreeAuthorizationList(names);
        expect_in_step();
    }
    // The free function also accepts a null list.
    XQORSetupFreeAuthorizationList(nullptr);
}

TEST_F(SetupExtReplies, XDMCPInfoIsDecoded) {
    const Bytes strings = counted({"first", "second"});  // 13 bytes, padded to 16
    const Bytes v6(16, 0xfe);
    // Byte 8 is the address count and byte 12 the strings' byte length, 13; the addresses begin
    // after the strings are padded to 16.
    peer().answer(14, {Message::reply()
                           .u32(8, 2)
                           .u32(12, static_cast<std::uint32_t>(strings.size()))
                           .extra(strings + Bytes{0, 0, 0} + address_entry(0, {10, 0, 0, 1}) + address_entry(6, v6))});
    XQORSetupXDMCPInfo info;
    ASSERT_EQ(XQORSetupGetXDMCPInfo(display(), &info), 1);
    EXPECT_STREQ(info.first, "first");
    EXPECT_STREQ(info.second, "second");
    ASSERT_EQ(info.address_count, 2);
    EXPECT_EQ(info.addresses[0].family, 0);
    EXPECT_EQ(address_text(info.addresses[0]), std::string("\x0a\0\0\x01", 4));
    EXPECT_EQ(info.addresses[1].family, 6);
    EXPECT_EQ(address_text(info.addresses[1]), std::string(16, '\xfe'));
    XQORFreeXDMCPInfo(&info);
    // Freeing nulls the strings and zeroes the count.
    EXPECT_EQ(info.first, nullptr);
    EXPECT_EQ(info.address_count, 0);

    // Empty strings and no addresses.
    peer().answer(14, {Message::reply().u32(12, 2).extra({0, 0})});
    ASSERT_EQ(XQORSetupGetXDMCPInfo(display(), &info), 1);
    EXPECT_STREQ(info.first, "");
    EXPECT_STREQ(info.second, "");
    EXPECT_EQ(info.addresses, nullptr);
    XQORFreeXDMCPInfo(&info);
    expect_in_step();
}

TEST_F(SetupExtReplies, MalformedXDMCPInfoLeavesAnEmptyRecord) {
    const Bytes strings = counted({"ab", "cd"}) + Bytes{0, 0};  // 6 bytes, padded to 8
    struct Case {
        const char* what;
        Bytes reply;
    };
    const Case cases[] = {
        {"strings area past the length field", Message::reply().u32(12, 40).extra(strings)},
        {"a string running past its area", Message::reply().u32(12, 4).extra(strings)},
        {"only one string", Message::reply().u32(12, 3).extra(counted({"ab"}))},
        {"more addresses than entries",
         Message::reply().u32(8, 3).u32(12, 6).extra(strings + address_entry(0, {1, 2, 3, 4}))},
        {"an address running past the data",
         Message::reply().u32(8, 1).u32(12, 6).extra(strings + Bytes{0, 0} + shorts({12}) + Bytes{1, 2, 3, 4})},
    };
    // The strings area holds 2 'a' 'b' 2 'c' 'd' plus padding: an area length of 4 ends inside
    // "cd", and one of 3 holds only the first string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer().answer(14, {c.reply});
        XQORSetupXDMCPInfo info;
        std::memset(&info, 0x5a, sizeof info);
        EXPECT_EQ(XQORSetupGetXDMCPInfo(display(), &info), 0);
        EXPECT_EQ(info.first, nullptr);
        EXPECT_EQ(info.second, nullptr);
        EXPECT_EQ(info.address_count, 0);
        EXPECT_EQ(info.addresses, nullptr);
        expect_in_step();
    }
}

TEST_F(SetupExtReplies, ConnectionAddressesAreBoundedByTheReply) {
    struct Case {
        const char* what;
        Bytes reply;
        std::vector<std::string> addresses;
    };
    const Case cases[] = {
        {"two addresses",
         Message::reply().u32(8, 2).extra(address_entry(0, {192, 168, 1, 9}) + address_entry(254, text("unix:0"))),
         {std::string("\xc0\xa8\x01\x09"), "unix:0"}},
        {"an empty address", Message::reply().u32(8, 1).extra(address_entry(5, {})), {""}},
        {"none", Message::reply().u32(8, 0), {}},
        {"more addresses than entries", Message::reply().u32(8, 2).extra(address_entry(0, {1, 2, 3, 4})), {}},
        {"a length running past the data",
         Message::reply().u32(8, 1).extra(Bytes{0, 0} + shorts({5}) + Bytes{1, 2, 3, 4}),
         {}},
        {"a count past what the data could hold", Message::reply().u32(8, 0x40000000).extra(Bytes(8, 0)), {}},
    };
    // Each entry needs at least a 4-byte header, so the 8 bytes in the last case hold at most two
    // entries, far below 0x40000000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer().answer(15, {c.reply});
        int count = -1;
        XQORSetupAddress* addresses = XQORSetupListConnectionAddresses(display(), &count);
        ASSERT_EQ(count, static_cast<int>(c.addresses.size()));
        EXPECT_EQ(addresses == nullptr, c.addresses.empty());
        for (int i = 0; i < count; ++i) EXPECT_EQ(address_text(addresses[i]), c.addresses[static_cast<std::size_t>(i)]);
        // The caller releases the array with std::free.
        std::free(addresses);
        expect_in_step();
    }
}

TEST_F(SetupExtReplies, ConfigDataComesBackWhole) {
    peer().answer(24, {Message::reply().extra(text("ret-data"))});
    unsigned char* data = nullptr;
    int length = -1;
    // The returned data and its length are what follows the reply's fixed part, 8 bytes here.
    ASSERT_EQ(XQORSetupSendConfigData(display(), "x", 1, &data, &length), 1);
    ASSERT_EQ(length, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 8), "ret-data");
    std::free(data);

    // A reply with no data still succeeds, giving a null pointer and a length of 0.
    peer().answer(24, {Message::reply()});
    EXPECT_EQ(XQORSetupSendConfigData(display(), "x", 1, &data, &length), 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    expect_in_step();
}

}  // namespace
