// Options that name resources are entered loosely bound under the program
// name, after the resource files: they win over loose file entries and lose
// to entries bound tightly to the program.
#include <gtest/gtest.h>
#include <X11/Xresource.h>

#include <string>
#include <vector>

#include "wm/lifecycle/wm.h"

namespace {

// One case: the options that follow the program name, the resource to look up under the program's
// full name and class, and the value that lookup should find.
struct OptionResource {
    std::vector<std::string> options;
    const char* name;        // looked up as qorwm.<name>
    const char* class_name;  // and QORwm.<class_name>
    const char* expected;    // null: not set
};

// Returns the empty string both when nothing matches and when the match carries no data, so a case
// expecting "not set" compares against "".
std::string lookup(XrmDatabase database, const char* name, const char* class_name) {
    char* type = nullptr;
    XrmValue value{};
    std::string full_name = std::string("qorwm.") + name, full_class = std::string("QORwm.") + class_name;
    if (!XrmGetResource(database, full_name.c_str(), full_class.c_str(), &type, &value) || !value.addr) return "";
    return std::string(value.addr);
}

// Builds the database from file_text, standing for the resource files, and only then lets
// wm_parse_options add the option entries, so the precedence tests below see options entered after
// file entries.
XrmDatabase parse_into(const char* file_text, const std::vector<std::string>& options) {
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(file_text);
    // argv[0] is the program name, as in a real command line, so options start at index 1 and the
    // count passed includes it: for {"-bw", "7"} the count is 3.
    std::vector<std::string> storage = {"qorwm"};
    storage.insert(storage.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& arg : storage) argv.push_back(arg.data());
    // argv ends with a null pointer as in main; the count passed does not include it.
    argv.push_back(nullptr);
    // Here the database is given and the display-name and synchronous outputs are null; the
    // FirstPass test below calls it the other way round.
    wm_parse_options(static_cast<int>(storage.size()), argv.data(), &database, nullptr, nullptr);
    return database;
}

class OptionResourceTest : public testing::TestWithParam<OptionResource> {};

TEST_P(OptionResourceTest, EntersTheResource) {
    XrmDatabase database = parse_into("", GetParam().options);
    const char* expected = GetParam().expected;
    // A null expectation is compared as "", the value lookup gives for a resource that was never
    // entered.
    EXPECT_EQ(lookup(database, GetParam().name, GetParam().class_name), expected ? expected : "");
    XrmDestroyDatabase(database);
}

// "-bsfoo" still enters backingStore, so an argument that begins with an option's letters is taken
// as that option. "-nostip" turns stippleIcons off, but stippleTitles, which shares the class
// Stipple, stays unset, so the entry is made under the name and not the class. "-launch", "-s" and
// "-display" enter no display resource.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionResourceTest,
    testing::Values(OptionResource{{"-bs"}, "backingStore", "BackingStore", "on"},
                    OptionResource{{"-bsfoo"}, "backingStore", "BackingStore", "on"},
                    OptionResource{{"-bw", "7"}, "borderWidth", "BorderWidth", "7"},
                    OptionResource{{"-fn", "fixed"}, "font", "Font", "fixed"},
                    OptionResource{{"-f", "my.rc"}, "configFile", "ConfigFile", "my.rc"},
                    OptionResource{{"-fx", "other.rc"}, "configFile", "ConfigFile", "other.rc"},
                    OptionResource{{"-ib"}, "useIconBox", "UseIconBox", "on"},
                    OptionResource{{"-id", "se-v"}, "iconDirection", "IconDirection", "se-v"},
                    OptionResource{{"-ifn", "9x15"}, "iconFont", "Font", "9x15"},
                    OptionResource{{"-kf", "pointer"}, "keyboardFocusPolicy", "KeyboardFocusPolicy", "pointer"},
                    OptionResource{{"-ko", "25"}, "keepOnScreen", "KeepOnScreen", "25"},
                    OptionResource{{"-nostip"}, "stippleIcons", "Stipple", "off"},
                    OptionResource{{"-nostip"}, "stippleTitles", "Stipple", nullptr},
                    OptionResource{{"-pack"}, "packIcons", "PackIcons", "on"},
                    OptionResource{{"-xrm", "qorwm.moveThreshold: 9"}, "moveThreshold", "MoveThreshold", "9"},
                    OptionResource{{"-launch", "-s", "-display", ":5"}, "display", "Display", nullptr}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Xrm prefers an entry bound tightly to qorwm over the option's loose one, so the file's 3 beats
// the option's 7.
TEST(OptionResourcePrecedence, TightFileEntryWinsOverOption) {
    XrmDatabase database = parse_into("qorwm.borderWidth: 3\n", {"-bw", "7"});
    EXPECT_EQ(lookup(database, "borderWidth", "BorderWidth"), "3");
    XrmDestroyDatabase(database);
}

// A file entry that starts with * matches nothing by name, so the option's entry under the program
// name beats it and 7 is found.
TEST(OptionResourcePrecedence, OptionWinsOverLooseFileEntry) {
    XrmDatabase database = parse_into("*borderWidth: 3\n", {"-bw", "7"});
    EXPECT_EQ(lookup(database, "borderWidth", "BorderWidth"), "7");
    XrmDestroyDatabase(database);
}

// Both options write the same resource, and the second one replaces the first in the database, so
// 9 is found.
TEST(OptionResourcePrecedence, LaterOptionReplacesEarlier) {
    XrmDatabase database = parse_into("", {"-bw", "7", "-bw", "9"});
    EXPECT_EQ(lookup(database, "borderWidth", "BorderWidth"), "9");
    XrmDestroyDatabase(database);
}

// With no database and both outputs given, only -display and -s are read: name is set to ":3" and
// synchronous to 1, and -bw 7 is passed over.
TEST(FirstPass, TakesOnlyTheDisplayAndSynchronousMode) {
    std::vector<std::string> storage = {"qorwm", "-display", ":3", "-s", "-bw", "7"};
    std::vector<char*> argv;
    for (auto& arg : storage) argv.push_back(arg.data());
    const char* name = nullptr;
    int synchronous = 0;
    wm_parse_options(static_cast<int>(storage.size()), argv.data(), nullptr, &name, &synchronous);
    EXPECT_STREQ(name, ":3");
    EXPECT_EQ(synchronous, 1);
}

}  // namespace
