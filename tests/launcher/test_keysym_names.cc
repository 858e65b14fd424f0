// Key names read without Xlib: every name of the X keysym headers gives the
// keysym Xlib gives it, and the Unicode and numeric forms read as Xlib reads
// them.
#include <X11/Xlib.h>

#include <fstream>
#include <ostream>
#include <regex>
#include <string>

#include "launcher/keysym_names.h"

namespace {

struct NameCase {
    const char* name;
    KeySym keysym;
};

// How GoogleTest shows a row beside its name.
void PrintTo(const NameCase& row, std::ostream* out) {
    *out << '"' << row.name << "\" -> 0x" << std::hex << row.keysym << std::dec;
}

class KeysymNames : public ::testing::TestWithParam<NameCase> {};

// A row is named by its key name, with every character a test name cannot
// hold written as '_' (the empty name as "empty").
std::string RowName(const ::testing::TestParamInfo<NameCase>& info) {
    std::string name = info.param.name;
    if (name.empty()) return "empty";
    for (char& c : name)
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) c = '_';
    return name;
}

TEST_P(KeysymNames, NameGivesItsKeysym) {
    EXPECT_EQ(keysym_from_name(GetParam().name), GetParam().keysym) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, KeysymNames,
    ::testing::Values(NameCase{"F2", 0xffbf}, NameCase{"Return", 0xff0d}, NameCase{"a", 0x61}, NameCase{"A", 0x41},
                      NameCase{"space", 0x20}, NameCase{"Aacute", 0xc1}, NameCase{"XF86AudioMute", 0x1008ff12},
                      NameCase{"XF86BrightnessAuto", 0x100810f4}, NameCase{"U20AC", 0x10020ac}, NameCase{"U41", 0x41},
                      NameCase{"U7f", 0}, NameCase{"U110000", 0}, NameCase{"U20ACx", 0}, NameCase{"U+20AC", 0},
                      NameCase{"U 41", 0}, NameCase{"Ua0", 0xa0}, NameCase{"0x1234", 0x1234}, NameCase{"0x12z", 0},
                      NameCase{"0X41", 0}, NameCase{"0x", 0}, NameCase{"0x-1", 0}, NameCase{"0xffffffffffffffff", 0},
                      NameCase{"SunCopy", 0x1005ff72}, NameCase{"DRemove", 0x1000ff00},
                      NameCase{"hpBackTab", 0x1000ff74}, NameCase{"osfBackSpace", 0x1004ff08},
                      NameCase{"Reset", 0x1000ff6c}, NameCase{"Ydiaeresis", 0x13be},
                      NameCase{"XF86_Switch_VT_1", 0x1008fe01}, NameCase{"XF86__AudioMute", 0x1008ff12},
                      NameCase{"XF86___AudioMute", 0x1008ff12}, NameCase{"f2", 0}, NameCase{"NoSuchKey", 0},
                      NameCase{"", 0}),
    RowName);

// The names of the headers the table is made from, read here line by line,
// each compared with what Xlib makes of it.
TEST(KeysymNamesAgainstXlib, EveryHeaderNameAgrees) {
    const std::regex define(R"(^#define\s+([A-Za-z0-9]*)XK_(\w+)\s+(0x[0-9A-Fa-f]+|_EVDEVK\(0x[0-9A-Fa-f]+\)))");
    int names = 0;
    for (const char* header : {"keysymdef.h", "XF86keysym.h", "Sunkeysym.h", "DECkeysym.h", "HPkeysym.h"}) {
        std::ifstream in(std::string("/usr/include/X11/") + header);
        ASSERT_TRUE(in) << header;
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (!std::regex_search(line, match, define)) continue;
            const std::string name = match[1].str() + match[2].str();
            EXPECT_EQ(keysym_from_name(name.c_str()), XStringToKeysym(name.c_str())) << name;
            ++names;
        }
    }
    EXPECT_GT(names, 2000);
}

}  // namespace
