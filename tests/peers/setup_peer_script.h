// What the setup extension's fake X server and the tests that drive it
// share: the codes it advertises and the text files through which a test
// scripts its answers and reads back the requests it received.
#pragma once

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace setup_peer {

using Bytes = std::vector<std::uint8_t>;

// Codes no stock X server hands out: Xvfb's extensions end well below them.
constexpr int kMajorOpcode = 200;
constexpr int kFirstEvent = 120;
constexpr int kFirstError = 200;
constexpr const char* kExtensionName = "QOR-SETUP";

// The messages sent for each minor code, in order; a minor code without
// messages gets no answer.
using Script = std::map<int, std::vector<Bytes>>;

// Script file: one message per line, "<minor> <hex bytes>"; blank lines and
// lines starting with '#' are skipped. Request log: one request per line,
// its bytes in hex. parse_hex is false on a character that is not a hex
// digit or an odd digit count.
inline std::string hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xf];
    }
    return text;
}

namespace detail {

inline int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace detail

inline bool parse_hex(const std::string& text, Bytes& out) {
    out.clear();
    if (text.size() % 2) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = detail::digit(text[i]), low = detail::digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return true;
}

inline std::string format_script(const Script& script) {
    std::string text;
    for (const auto& [minor, messages] : script)
        for (const Bytes& message : messages) text += std::to_string(minor) + " " + hex(message) + "\n";
    return text;
}

inline Script parse_script(const std::string& text) {
    Script script;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int minor = -1;
        std::string digits;
        Bytes message;
        if (fields >> minor >> digits && parse_hex(digits, message)) script[minor].push_back(message);
    }
    return script;
}

inline std::vector<Bytes> parse_log(const std::string& text) {
    std::vector<Bytes> requests;
    std::istringstream in(text);
    std::string line;
    Bytes request;
    while (std::getline(in, line))
        if (parse_hex(line, request)) requests.push_back(request);
    return requests;
}

}  // namespace setup_peer
