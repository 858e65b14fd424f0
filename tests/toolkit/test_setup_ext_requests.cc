// The setup extension's requests, byte for byte, as the fake terminal
// server receives them.
#include <functional>

#include "tests/toolkit/setup_ext_fixture.h"

namespace {

using namespace setup_test;

class SetupExtRequests : public PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        // Empty but well-formed replies, so that the calls return.
        for (int minor : {0, 2, 3, 9, 11, 13, 15, 18, 19, 22, 23, 24}) peer().answer(minor, {Message::reply()});
        // Query client, minor 12, gets a reply followed by 28 zero bytes of extra data instead of
        // the empty reply the minors above get.
        peer().answer(12, {Message::reply().extra(Bytes(28, 0))});
        // Get XDMCP info, minor 14, gets a reply whose word at offset 12 is 2, followed by two
        // zero bytes of extra data.
        peer().answer(14, {Message::reply().u32(12, 2).extra({0, 0})});
    }

    // Runs `call` and returns the one request it sent, in hex.
    std::string sent_by(const std::function<void(Display*)>& call) {
        // The count is taken before the call so that only requests sent by `call` are returned,
        // whatever the fixture or earlier calls sent.
        const std::size_t seen = peer().requests().size();
        call(display());
        std::vector<Bytes> sent = requests_since(seen);
        // Zero or several requests give a text such as "(0 requests)", which never matches a hex
        // dump, so the failure shows how many were sent.
        if (sent.size() != 1) return "(" + std::to_string(sent.size()) + " requests)";
        return setup_peer::hex(sent[0]);
    }
};

struct RequestCase {
    const char* what;
    std::function<void(Display*)> call;
    Bytes expected;
};

TEST_F(SetupExtRequests, EveryRequestHasItsLayout) {
    XQORSetupXAttributes x_attributes{};
    XQORSetupAttributes attributes{};
    // Word i holds 100 + i, so each value in a request names the attribute word it came from: 100
    // is word 0, 112 is word 12.
    for (int i = 0; i < 13; ++i) x_attributes.words[i] = attributes.words[i] = 100 + i;
    // The last LED value has its top bit set, to check that it goes out as the 32-bit word
    // 0x80000000.
    const long leds[3] = {1, 2, 0x80000000L};

    // In the setup-attribute cases, bit 0x10 has no word, so the bits above it take one word less:
    // mask 0x220 (bits 5 and 9) sends words 4 and 8, that is 104 and 108, and bit 0x2000 sends
    // word 12, 112. Add X authorization and change access send only the low byte of their first
    // argument: 0x107 goes out as 7, 0x1234 as 0x34.
    const RequestCase cases[] = {
        {"query version", [](Display* d) { int a, b; XQORSetupQueryVersion(d, &a, &b); },
         request(0, shorts({1, 0}))},
        {"change X attributes, mask 0", [&](Display* d) { XQORSetupChangeXAttributes(d, 0, &x_attributes); },
         request(1, words({0}))},
        {"change X attributes, words in bit order",
         [&](Display* d) { XQORSetupChangeXAttributes(d, 0x1005, &x_attributes); },
         request(1, words({0x1005, 100, 102, 112}))},
        {"change X attributes, bits above 0x1000 carry no word",
         [&](Display* d) { XQORSetupChangeXAttributes(d, 0x6001, &x_attributes); },
         request(1, words({0x6001, 100}))},
        {"get X attributes", [&](Display* d) { XQORSetupGetXAttributes(d, 0x3, &x_attributes); },
         request(2, words({3}))},
        {"change setup attributes, mask 0x220",
         [&](Display* d) { XQORSetupChangeSetupAttributes(d, 9, 0x220, &attributes); },
         request(3, words({9, 0x220, 104, 108}))},
        {"change setup attributes, bit 0x10 has no word",
         [&](Display* d) { XQORSetupChangeSetupAttributes(d, 1, 0x1f, &attributes); },
         request(3, words({1, 0x1f, 100, 101, 102, 103}))},
        {"change setup attributes, last bit",
         [&](Display* d) { XQORSetupChangeSetupAttributes(d, -1, 0x2000, &attributes); },
         request(3, words({0xffffffff, 0x2000, 112}))},
        {"push grab", [](Display* d) { XQORSetupPushGrab(d); }, request(5)},
        {"pop grab", [](Display* d) { XQORSetupPopGrab(d); }, request(6)},
        {"destroy client", [](Display* d) { XQORSetupDestroyClient(d, 0x400001); }, request(7, words({0x400001}))},
        {"set LEDs", [&](Display* d) { XQORSetupSetLEDs(d, 3, leds); },
         request(8, words({3, 1, 2, 0x80000000}))},
        {"set no LEDs", [](Display* d) { XQORSetupSetLEDs(d, 0, nullptr); }, request(8, words({0}))},
        {"get LEDs", [](Display* d) { int n; long b[4]; XQORSetupGetLEDs(d, &n, b, 4); }, request(9)},
        {"change access sends the low byte only", [](Display* d) { XQORSetupChangeAccess(d, 0x1234); },
         request(10, {0x34, 0, 0, 0})},
        {"list clients", [](Display* d) { int n; long* c; XQORSetupListClients(d, 5, &n, &c); },
         request(11, words({5}))},
        {"query client",
         [](Display* d) {
             // The address and name flags go out together as the word 3; the returned data is
             // released before the lambda ends.
             XQORSetupClientData data;
             XQORSetupQueryClient(d, 0x600000, XQORSetupClientAddress | XQORSetupClientName, &data);
             XQORFreeClientData(&data);
         },
         request(12, words({0x600000, 3}))},
        {"list authorization protocols",
         [](Display* d) { int n; XQORSetupFreeAuthorizationList(XQORSetupListAuthorizationProtocols(d, &n)); },
         request(13)},
        {"get XDMCP info",
         [](Display* d) {
             // The reply from the fixture's canned answer for minor 14 fills `info`, which is
             // released again before the lambda ends.
             XQORSetupXDMCPInfo info;
             XQORSetupGetXDMCPInfo(d, &info);
             XQORFreeXDMCPInfo(&info);
         },
         request(14)},
        {"list connection addresses", [](Display* d) { int n; free(XQORSetupListConnectionAddresses(d, &n)); },
         request(15)},
        {"reset server", [](Display* d) { XQORSetupResetServer(d, 2); }, request(16, words({2}))},
        {"change magic windows, words of the set bits",
         [](Display* d) { XQORSetupChangeMagicWindows(d, 0x5, 11, 22, 33); }, request(17, words({5, 11, 33}))},
        {"change magic windows, mask 0", [](Display* d) { XQORSetupChangeMagicWindows(d, 0, 11, 22, 33); },
         request(17, words({0}))},
        {"get magic windows", [](Display* d) { long a, b; XQORSetupGetMagicWindows(d, 0x3, &a, &b); },
         request(18, words({3}))},
        {"add X authorization: a 5-byte name takes 8 bytes",
         [](Display* d) { XQORSetupAddXAuthorization(d, 0x107, 5, "ABCDE", 3, "xyz"); },
         request(19, Bytes{7, 0, 0, 0} + shorts({5, 3}) + text("ABCDE") + Bytes{0, 0, 0} + text("xyz") + Bytes{0})},
        {"add X authorization, word-sized name and no data",
         [](Display* d) { XQORSetupAddXAuthorization(d, 1, 4, "NAME", 0, nullptr); },
         request(19, Bytes{1, 0, 0, 0} + shorts({4, 0}) + text("NAME"))},
        {"click keyboard", [](Display* d) { XQORSetupClickKeyboard(d, 1); }, request(20, words({1}))},
        {"ring bell", [](Display* d) { XQORSetupRingBell(d, 50, 440, -1); }, request(21, words({50, 440, 0xffffffff}))},
        {"change key repeat",
         [](Display* d) {
             // Delay and rate go by pointer and are sent as two 16-bit values, followed by the
             // word 1.
             unsigned short delay = 500, rate = 30;
             XQORSetupChangeKeyRepeat(d, &delay, &rate, 1);
         },
         request(22, shorts({500, 30}) + words({1}))},
        {"get window background",
         [](Display* d) { long a, b, c; XQORSetupGetWindowBackground(d, 0x20, &a, &b, &c); },
         request(23, words({0x20}))},
        {"send config data, padded",
         [](Display* d) {
             unsigned char* r;
             int n;
             // Five bytes of data follow the length word 5 and are padded with three zero bytes to
             // a whole word.
             XQORSetupSendConfigData(d, "hello", 5, &r, &n);
         },
         request(24, words({5}) + text("hello") + Bytes{0, 0, 0})},
        {"send no config data",
         [](Display* d) {
             unsigned char* r;
             int n;
             // No data with length 0 sends the length word alone, with no padding.
             XQORSetupSendConfigData(d, nullptr, 0, &r, &n);
         },
         request(24, words({0}))},
    };
    // Each case is compared as hex text, with `c.what` attached, so a failing case names itself
    // and shows both byte strings.
    for (const RequestCase& c : cases) EXPECT_EQ(sent_by(c.call), setup_peer::hex(c.expected)) << c.what;
}

// A request whose length would not fit its header is not sent at all; the
// longest one that fits goes whole.
TEST_F(SetupExtRequests, RequestsLongerThanTheConnectionTakesAreRefused) {
    // XMaxRequestSize counts in 4-byte units. A set LEDs request with n values takes n + 2 units,
    // so most - 1 values need most + 1 units and are refused, while most - 2 values fill exactly
    // `most` units.
    const long most = XMaxRequestSize(display());
    // One vector serves both LED calls; neither call reads more than most - 1 entries.
    std::vector<long> leds(static_cast<std::size_t>(most), 7);
    const std::size_t seen = peer().requests().size();

    EXPECT_EQ(XQORSetupSetLEDs(display(), static_cast<int>(most - 1), leds.data()), 0);
    // Sending most * 4 - 7 bytes pads them to most * 4 - 4 bytes, that is most - 1 units, plus two
    // units of header and length, so most + 1 in all and one too many.
    std::vector<char> config(static_cast<std::size_t>(most) * 4, 'c');
    // Both outputs start at values the refusing call must overwrite, which shows it clears them to
    // null and 0.
    unsigned char* reply = nullptr;
    int reply_length = -1;
    EXPECT_EQ(
        XQORSetupSendConfigData(display(), config.data(), static_cast<int>(config.size() - 7), &reply, &reply_length),
        0);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(reply_length, 0);
    // Neither refused call reached the fake server.
    EXPECT_TRUE(requests_since(seen).empty());

    EXPECT_EQ(XQORSetupSetLEDs(display(), static_cast<int>(most - 2), leds.data()), 1);
    std::vector<Bytes> sent = requests_since(seen);
    ASSERT_EQ(sent.size(), 1u);
    // The request that fits is sent whole: `most` units, or most * 4 bytes.
    EXPECT_EQ(sent[0].size(), static_cast<std::size_t>(most) * 4);
    expect_in_step();
}

TEST_F(SetupExtRequests, BadArgumentsSendNothing) {
    const std::size_t seen = peer().requests().size();
    // The name lengths go out as 16-bit values, which 70000 does not fit.
    const std::string name(70000, 'n');
    EXPECT_EQ(XQORSetupAddXAuthorization(display(), 1, 70000, name.c_str(), 0, nullptr), 0);
    // A negative length, a null name with a non-zero length, a negative LED count, null LEDs with
    // a count of 2, and null config data with a length of 4 are each refused in the same way.
    EXPECT_EQ(XQORSetupAddXAuthorization(display(), 1, -1, name.c_str(), 0, nullptr), 0);
    EXPECT_EQ(XQORSetupAddXAuthorization(display(), 1, 3, nullptr, 0, nullptr), 0);
    EXPECT_EQ(XQORSetupSetLEDs(display(), -1, nullptr), 0);
    EXPECT_EQ(XQORSetupSetLEDs(display(), 2, nullptr), 0);
    EXPECT_EQ(XQORSetupSendConfigData(display(), nullptr, 4, nullptr, nullptr), 0);
    // No refused call sent any bytes to the fake server.
    EXPECT_TRUE(requests_since(seen).empty());
    expect_in_step();
}

}  // namespace
