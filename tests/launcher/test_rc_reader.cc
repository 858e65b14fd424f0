// The rc reader against small rc files: what it stores and every message it
// gives, exactly, with the line it names.
#include "tests/launcher/store_fixture.h"
#include "tests/support/process.h"

namespace {

using launcher_test::StoreTest;

// One rc file and what reading it must give: messages is the exact text of every warning and
// error, menus and bindings are the store as the fixture renders it afterwards, and what both
// describes the case and becomes its test name.
struct RcCase {
    const char* what;
    const char* rc;
    const char* messages;
    const char* menus;
    const char* bindings;
};

// Lets gtest print a case by its description, so a failing case is named instead of being shown as
// the struct's bytes.
void PrintTo(const RcCase& c, std::ostream* out) { *out << c.what; }

class RcReader : public StoreTest, public testing::WithParamInterface<RcCase> {};

// read_rc's result is compared to the expected messages before the store is checked, so a case
// with no message must expect the empty string.
TEST_P(RcReader, StoresAndReports) {
    const RcCase& c = GetParam();
    EXPECT_EQ(read_rc(c.rc), c.messages);
    EXPECT_EQ(menus(), c.menus);
    EXPECT_EQ(bindings(), c.bindings);
}

// A line of more than 1,023 characters is read as two: its first 1,023
// characters, then the rest. A line of exactly 1,023 is one line.
const std::string kLongLinesRestIsALine = "!" + std::string(1022, 'c') + "Button1 = : f.menu Root\n" +
                                          "Menu Root\n{\n \"a\" f.nop" + std::string(1013, ' ') + " \"b\" f.nop\n}\n";
const std::string kLongLinesRestIsNoLine = std::string(1023, 'x') + "\n" + std::string(1023, 'y') + "garbage\n" +
                                           "Menu Root\n{\n \"a\" f.nop" + std::string(1013, ' ') + "garbage\n}\n";

// In the rendered menus an item is [label|function|argument]: 102 is f.exec, 101 f.menu, 2
// f.title, 3 a separator, and 0 f.nop, an unknown function or one not carried out. A title is
// flanked by separators. Bindings read button/modifier-mask:function:argument, with key names
// prefixed "key", masks following X's (Shift 0x1, Ctrl 0x4, Alt 0x8), and -1 where a binding got
// no function.
const RcCase kCases[] = {
    {"brace on the Menu line", "Menu Root {\n \"a\" f.exec \"x\"\n}\n", "", "Root/0: [a|102|x]", ""},
    {"brace on the TearOffMenu line is not seen", "TearOffMenu T {\n \"a\" f.nop\n}\n{\n \"b\" f.nop\n}\n", "",
     "T/1: [b|0|-]", ""},
    {"other button set skipped, key set name in any case",
     "Buttons MyButtons\n{\n<Btn1Down> root f.menu A\n}\n"
     "Keys defaultkeybindings\n{\nAlt<Key>F1 root f.exec \"xterm\"\n}\n",
     "", "", "key F1/0x8:102:xterm "},
    {"click bound as down, other contexts warned once",
     "Buttons DefaultButtonBindings\n{\n<Btn1Click> root f.menu Root\n<Btn3Down> window f.menu Root\n"
     "<Btn2Down> icon f.menu Root\n}\n",
     "Warning: line 3: event Btn1Click not implemented, using Btn1Down\n"
     "Warning: line 4: binding ignored, only root context supported\n",
     "Root/7: ", "1/0x0:101:Root "},
    {"modifiers of a set line and root among contexts",
     "Buttons DefaultButtonBindings\n{\nShift Ctrl<Btn1Down> root|icon f.menu Root\n}\n",
     "Warning: line 3: binding ignored, only root context supported\n", "Root/7: ", "1/0x5:101:Root "},
    {"comments", "# Menu X\n! Menu Y\nMenu Root\n{\n \"a#b\" f.exec \"echo #1\" # trailing\n}\n", "",
     "Root/0: [a#b|102|echo #1]", ""},
    {"quoted and unquoted commands",
     "Menu Root\n{\n \"New shell\" f.exec \"xterm -ls -e sh\"\n Shell f.exec xterm\n}\n",
     "Error: line 4: f.exec argument missing\n", "Root/0: [New shell|102|xterm -ls -e sh] [Shell|0|-]", ""},
    {"title amid items", "Menu Root\n{\n \"a\" f.nop\n \"T\" f.title\n \"b\" f.nop\n}\n", "",
     "Root/0: [a|0|-] [-|3|-] [T|2|-] [-|3|-] [b|0|-]", ""},
    {"a function not carried out", "Menu Root\n{\n \"beep\" f.beep\n \"again\" f.beep\n}\n",
     "Warning: line 3: function \"f.beep\" not implemented\n", "Root/0: [beep|0|-] [again|0|-]", ""},
    {"function names in any case; one longer than any known is unknown",
     "Menu Root\n{\n \"a\" F.Exec \"x\"\n \"b\" f.RESTARTQORWM\n \"c\" f.Set_Behavior\n"
     " \"d\" f.restartqorwmrestart\n \"e\" f.exe\n}\n",
     "Warning: line 5: function \"f.Set_Behavior\" not implemented\n"
     "Error: line 6: function \"restartqorwmrestart\" unknown\n"
     "Error: line 7: function \"exe\" unknown\n",
     "Root/0: [a|102|x] [b|6|-] [c|0|-] [d|0|-] [e|0|-]", ""},
    {"key bindings: no such keysym, and one replacing another",
     "Keys DefaultKeyBindings\n{\n<Key>NoSuchKey root f.exec \"a\"\nAlt<Key>F2 root f.exec \"first\"\n"
     "Alt<Key>F2 root f.exec \"second\"\n}\n",
     "", "", "key F2/0x8:102:second key none/0x0:102:a "},
    {"every error of bindings and menus",
     "Buttons DefaultButtonBindings\n{\n"
     "Hyper<Btn1Down> root f.menu Root\n"
     "<> root f.menu Root\n"
     "<Btn9Down> root f.menu Root\n"
     "<Btn2Down> desk f.menu Root\n"
     "<Btn2Down> root f.frobnicate\n"
     "<Btn2Down> root nothing\n"
     "}\n"
     "Keys DefaultKeyBindings\n{\n"
     "Alt F3 root f.exec \"x\"\n"
     "Alt<Button>F3 root f.exec \"x\"\n"
     "Alt>F3< root f.exec \"x\"\n"
     "}\n"
     "Button7 = : f.menu Root\n"
     "Button2 = super : f.menu Root\n"
     "Menu Broken\n",
     "Error: line 3: illegal modifer \"Hyper\"\n"
     "Error: line 4: can't find <button_event_name>\n"
     "Error: line 5: illegal button event \"Btn9Down\"\n"
     "Error: line 6: illegal context \"desk\"\n"
     "Error: line 7: function \"frobnicate\" unknown\n"
     "Error: line 8: can't find function\n"
     "Error: line 12: can't find '<Key>'\n"
     "Error: line 13: expected '<Key>' not found\n"
     "Error: line 14: can't find '<Key>'\n"
     "Error: line 16: illegal button specification \"Button7\"\n"
     "Error: line 17: illegal modifer \"super\"\n"
     "Error: line 18: Unable to find matching brace for definition of menu \"Broken\"\n",
     "Broken/0: ; Root/0: ", "1/0x0:101:Root 2/0x0:101:Root "},
    {"a menu's brace is looked for past other lines", "Menu A\nMenu B\n{\n \"b\" f.nop\n}\n", "", "A/0: [b|0|-]", ""},
    {"mnemonics and accelerators",
     "Menu Root\n{\n \"Xterm\" _X Ctrl<Key>x f.exec \"xterm\"\n \"Other\" _O Ctrl<Key>o f.exec \"other\"\n"
     " \"Bad\" Ctrl<Kex>b f.nop\n}\n",
     "Warning: line 3: mnemonics not supported\nWarning: line 3: accelerators not supported\n"
     "Error: line 5: expected '<Key>' not found\n",
     "Root/0: [Xterm|102|xterm] [Other|102|other] [Bad|0|-]", ""},
    {"a label alone takes the next line's function or is dropped",
     "Menu Root\n{\n \"Long label\"\n   f.exec \"xterm\"\n \"Dropped\"\n}\n", "", "Root/0: [Long label|102|xterm]", ""},
    {"escapes of quoted strings",
     "Menu Root\n{\n \"tab\\there \\\"q\\\" \\x41\\101\\0x42 \\\\\" f.exec \"printf '\\\\n'\"\n}\n", "",
     "Root/0: [tab\there \"q\" AAB \\|102|printf '\\n']", ""},
    {"one-line bindings",
     "Button1 = shift|c : f.menu Root\nButton3 = m : f.exec \"xterm\"\nButton2 = : nothing here\n"
     "\"F5\" = m|s : f.exec \"xterm -ls\"\n\"F6\" = : broken\n",
     "Error: line 3: can't find function\nError: line 5: can't find function\n",
     "Root/7: ", "1/0x5:101:Root 2/0x0:-1: 3/0x8:102:xterm key F6/0x0:-1:- key F5/0x9:102:xterm -ls "},
    {"the bang form and a separator alone", "Menu Root\n{\n \"A\" !xterm -ls\n \"B\" !\"xterm -ls\"\n f.separator\n}\n",
     "", "Root/0: [A|102|xterm] [B|102|xterm -ls] [|3|-]", ""},
    {"a placeholder named again before its definition stays plain",
     "Button1 = : f.menu Later\nButton2 = : f.menu Later\nTearOffMenu Later\n{\n \"x\" f.nop\n}\n", "",
     "Later/0: [x|0|-]", "1/0x0:101:Later 2/0x0:101:Later "},
    {"a placeholder named once takes the definition's style",
     "Button1 = : f.menu Later\nTearOffMenu Later\n{\n \"x\" f.nop\n}\n", "", "Later/1: [x|0|-]", "1/0x0:101:Later "},
    {"the rest of a long line is read as the next line", kLongLinesRestIsALine.c_str(), "", "Root/0: [a|0|-] [b|0|-]",
     "1/0x0:101:Root "},
    {"the rest of a long line that is no line of the notation", kLongLinesRestIsNoLine.c_str(),
     "Error: line 7: can't find function\n", "Root/0: [a|0|-]", ""},
    {"mod5 has no short form",
     "Button1 = m5 : f.menu Root\nButton2 = MOD5 : f.menu Root\nButton3 = Mod5|M4 : f.menu Root\n",
     "Error: line 1: illegal modifer \"m5\"\n", "Root/0: ", "1/0x0:101:Root 2/0x80:101:Root 3/0xc0:101:Root "},
    {"control-D ends a block", "Menu Root\n{\n \"a\" f.nop\n\x04 \"b\" f.nop\nMenu Next\n{\n \"c\" f.nop\n}\n", "",
     "Next/0: [c|0|-]; Root/0: [a|0|-]", ""},
};

// gtest names may hold only letters, digits and underscores, so every other character becomes '_'.
// The cast keeps isalnum from getting a negative char. Two descriptions that map to the same name
// would make gtest reject the suite.
INSTANTIATE_TEST_SUITE_P(Fixtures, RcReader, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// Each hostile part comes before Menu Last, so finding Last with its one item shows the reader
// kept going to the end of the file after all of them.
TEST_F(StoreTest, HostileRcFilesAreReadSafely) {
    std::string rc;
    rc += std::string(10000, 'a') + "\n";  // a very long line
    rc += "Menu Long\n{\n \"" + std::string(900, 'x') + "\" f.exec \"" + std::string(5000, 'y') + "\"\n}\n";
    std::string binary;
    // The loop stops above 0 and skips the newline, so each copy is 254 bytes on a single line.
    // The NUL is put between the two copies, making a 509-byte line, under the 1,023 cut.
    for (int byte = 255; byte > 0; --byte)
        if (byte != '\n') binary += static_cast<char>(byte);
    rc += binary + '\0' + binary + "\n";                                     // binary bytes
    rc += "Menu Open\n{\n \"unterminated f.exec xterm\n \"ok\" f.nop\n}\n";  // an open quote
    for (int i = 0; i < 3000; ++i)
        rc += "Menu M" + std::to_string(i) + "\n{\n \"to self\" f.menu M" + std::to_string(i) + "\n}\n";
    rc += "Menu Last\n{\n \"x\" f.nop\n}\n";
    read_rc(rc);
    LaunchMenu* last = ll_find_menu_root("Last");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(items(last), "[x|0|-]");
    LaunchMenu* longest = ll_find_menu_root("Long");
    ASSERT_NE(longest, nullptr);
    // The line holding the item is cut long before its closing quote, yet exactly one item is
    // stored and no item is made from the remaining y's.
    ASSERT_EQ(longest->item_count, 1);
    // The line's first 1,023 characters make the item, its command cut
    // there; the rest of the command, read as lines of its own, holds no
    // function and makes no item.
    EXPECT_EQ(std::string(longest->first_item->label), std::string(900, 'x'));
    ASSERT_NE(longest->first_item->argument, nullptr);
    // Before the command come 2 + 900 + 10 = 912 characters, leaving room for at most 111 of its
    // y's within 1,023. That is fewer than 123, which is 1,023 - 900.
    EXPECT_LT(std::string(longest->first_item->argument).size(), 1023u - 900u);
    EXPECT_NE(ll_find_menu_root("M2999"), nullptr);
    // The open quote makes the rest of its line the label, and the menu ends up with that single
    // f.nop item rather than a separate "ok".
    EXPECT_EQ(items(ll_find_menu_root("Open")), "[unterminated f.exec xterm|0|-]");
}

// Lines longer than the reader takes at once, lines with a NUL byte and a
// comment line of 200,000 characters, repeated over more than 300 KB:
// wherever the file is split as it is read, each line is split the same
// way, 1,023 characters first (the NUL and what follows it count) and the
// rest as the next line.
TEST_F(StoreTest, LongAndNulLinesAreSplitTheSameWhereverTheyFallInTheFile) {
    // Two characters, 1,010 x's and "\" f.nop" make 1,019, and four spaces bring the line to
    // 1,023. The cut therefore falls just after the first item, and the f.exec item with 100 y's
    // is read as the next line.
    const std::string long_line =
        " \"" + std::string(1010, 'x') + "\" f.nop    \"t\" f.exec \"" + std::string(100, 'y') + "\"\n";
    std::string nul_line = " \"ab\" f.exec \"cd\"";
    nul_line += '\0';
    // The first 17 characters, the NUL and 1,005 z's make 1,023. The reader sees the first line
    // only up to the NUL, so the z's are never read and the "t" item is the next line.
    nul_line += std::string(1005, 'z') + " \"t\" f.nop\n";
    // The comment's rest is lines of "p" at the top level, which are ignored.
    std::string rc = "!" + std::string(200000, 'p') + "\n";
    rc += "Menu Long\n{\n";
    for (int i = 0; i < 150; ++i) rc += long_line;
    rc += "}\nMenu Nul\n{\n";
    for (int i = 0; i < 150; ++i) rc += nul_line;
    rc += "}\n";
    // No message at all is expected: neither the 195 further p lines nor any split-off item line
    // produces an error.
    EXPECT_EQ(read_rc(rc), "");
    LaunchMenu* long_menu = ll_find_menu_root("Long");
    LaunchMenu* nul = ll_find_menu_root("Nul");
    const std::string long_items = "[" + std::string(1010, 'x') + "|0|-] [t|102|" + std::string(100, 'y') + "]";
    const std::string nul_items = "[ab|102|cd] [t|0|-]";
    // Each menu repeats its two items 150 times, and the fixture separates items with single
    // spaces.
    std::string all_long = long_items, all_nul = nul_items;
    for (int i = 1; i < 150; ++i) {
        all_long += " " + long_items;
        all_nul += " " + nul_items;
    }
    EXPECT_EQ(items(long_menu), all_long);
    EXPECT_EQ(items(nul), all_nul);
}

// A file of several megabytes read from disk (the reader readies the heap
// for a store that size): every menu and item is stored, and reading it
// again after the store was freed gives the same store.
TEST_F(StoreTest, LargeFileIsReadWholeAndAgainAfterFreeing) {
    // Each menu's seven lines store eight items, because a title is followed by a separator.
    // 20,000 menus therefore hold 160,000 items.
    std::string rc;
    for (int i = 0; i < 20000; ++i) {
        const std::string n = std::to_string(i);
        rc += "Menu M" + n + "\n{\n \"Menu " + n + "\" f.title\n";
        for (int j = 0; j < 5; ++j) rc += " \"Command " + std::to_string(j) + "\" f.exec \"echo " + n + "\"\n";
        // The modulo sends M19999's cascade back to M0, so every f.menu names a menu that the file
        // defines.
        rc += " \"Next\" f.menu M" + std::to_string((i + 1) % 20000) + "\n}\n";
    }
    // 2u << 20 is 2,097,152 bytes, so the file is known to pass 2 MiB.
    ASSERT_GT(rc.size(), 2u << 20);
    qortest::TempDir dir;
    const std::string path = dir.write_file("large.rc", rc).string();
    for (int reading = 0; reading < 2; ++reading) {
        SCOPED_TRACE(reading);
        // Any warning or error that the reader writes while reading lands in the capture, which
        // must stay empty.
        qortest::StderrCapture capture;
        // ParseLrc reads from the path on disk, unlike read_rc, so this pass goes through reading
        // the file itself.
        ParseLrc(path.c_str());
        EXPECT_EQ(capture.text(), "");
        long menus = 0, items_stored = 0;
        // Menus are counted by walking the store's linked list from LaunchScr->menus, adding each
        // menu's item_count along the way.
        for (const LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next, ++menus)
            items_stored += menu->item_count;
        EXPECT_EQ(menus, 20000);
        EXPECT_EQ(items_stored, 20000 * 8);
        EXPECT_EQ(items(ll_find_menu_root("M19999")),
                  "[Menu 19999|2|-] [-|3|-] [Command 0|102|echo 19999] [Command 1|102|echo 19999] "
                  "[Command 2|102|echo 19999] [Command 3|102|echo 19999] [Command 4|102|echo 19999] [Next|101|M0]");
        // Freeing at the end of each pass means the second pass starts from an emptied store. That
        // pass must reproduce the same counts and the same M19999 items.
        ll_free_menus_and_keys();
    }
}

}  // namespace
