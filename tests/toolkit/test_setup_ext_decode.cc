// Decoding of the variable data in setup extension replies, at the edges of
// the data it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/setup_ext/setup_ext_decode.h"

namespace {

// Builds test data from int literals, so bytes such as 255 need no cast at each use; each value
// keeps only its low byte.
std::vector<char> bytes(std::initializer_list<int> values) {
    std::vector<char> out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST(SetupExtDecode, AddressEntries) {
    struct Case {
        const char* what;
        std::vector<char> data;
        std::size_t count;
        bool ok;
        std::vector<std::string> addresses;
    };
    // Lengths are 16-bit in the host's (little-endian) order.
    const Case cases[] = {
        {"nothing", {}, 0, true, {}},
        {"one entry", bytes({0, 0, 4, 0, 'a', 'b', 'c', 'd'}), 1, true, {"abcd"}},
        {"padding between entries", bytes({0, 0, 1, 0, 'x', 0, 0, 0, 6, 0, 2, 0, 'y', 'z'}), 2, true, {"x", "yz"}},
        {"last entry without its padding", bytes({0, 0, 5, 0, '1', '2', '3', '4', '5'}), 1, true, {"12345"}},
        {"empty address", bytes({9, 0, 0, 0}), 1, true, {""}},
        {"length one past the end", bytes({0, 0, 5, 0, 'a', 'b', 'c', 'd'}), 1, false, {}},
        {"header cut short", bytes({0, 0, 4}), 1, false, {}},
        {"second entry missing", bytes({0, 0, 0, 0}), 2, false, {}},
        {"length in the high byte", bytes({0, 0, 0, 1, 'a'}), 1, false, {}},
    };
    // Each entry is two leading bytes, a 16-bit length, then the bytes padded to four: in "padding
    // between entries" 'x' takes 1 byte plus 3 of padding, so the second header starts at offset
    // 8; "length in the high byte" asks for 256 bytes, past the 5 given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> data = c.data;
        // One slot more than count, so a decoder that writes one entry too many writes inside the
        // vector, not past it.
        std::vector<XQORSetupAddress> out(c.count + 1);
        ASSERT_EQ(setup_decode::addresses(data.data(), data.size(), c.count, out.data()), c.ok);
        if (!c.ok) continue;
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(std::string(out[i].address, static_cast<std::size_t>(out[i].length)), c.addresses[i]);
            // Decoded addresses point into the given buffer rather than into copies, and each one
            // ends inside it.
            EXPECT_GE(out[i].address, data.data());
            EXPECT_LE(out[i].address + out[i].length, data.data() + data.size());
        }
    }
}

TEST(SetupExtDecode, CountedNamesInPlace) {
    struct Case {
        const char* what;
        std::vector<char> data;
        std::size_t count;
        bool ok;
        std::vector<std::string> names;
    };
    // A length byte of 255 followed by 255 'n' bytes, the most one length byte can count.
    std::vector<char> longest(256, 'n');
    longest[0] = static_cast<char>(255);
    const Case cases[] = {
        {"two names", bytes({2, 'a', 'b', 3, 'c', 'd', 'e'}), 2, true, {"ab", "cde"}},
        {"empty names", bytes({0, 0, 1, 'z'}), 3, true, {"", "", "z"}},
        {"a name of 255 bytes", longest, 1, true, {std::string(255, 'n')}},
        {"padding after the names is left", bytes({1, 'q', 0, 0}), 1, true, {"q"}},
        {"a name one past the end", bytes({3, 'a', 'b'}), 1, false, {}},
        {"a missing length byte", bytes({1, 'a'}), 2, false, {}},
        {"nothing", {}, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> data = c.data;
        std::vector<char*> out(c.count);
        ASSERT_EQ(setup_decode::counted_names(data.data(), data.size(), c.count, out.data()), c.ok);
        if (!c.ok) continue;
        // The first name must start at the buffer itself, not after its length byte, and each name
        // is compared as a NUL-terminated string; so for {2,'a','b',3,'c','d','e'}, "ab" and "cde"
        // with their terminators must fit in those same 7 bytes.
        EXPECT_EQ(out[0], data.data());
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(out[i], c.names[i]);
    }
}

}  // namespace
