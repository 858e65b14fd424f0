// The printcap reader against fixture files: lookup by any name, joined
// lines, "tc=" splicing and cancellation, getters, escapes, the sequential
// reader and the limits on entry length and splices.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "print/printcap.h"
#include "tests/support/capture.h"
#include "tests/support/process.h"

namespace {

const std::string fixture = QOR_SOURCE_DIR "/tests/print/data/printcap/printcap";

class PrintcapReader : public ::testing::Test {
protected:
    void SetUp() override { use_file(fixture); }
    void TearDown() override {
        endprent();
        printcap_file = saved_;
    }
    void use_file(const std::string& path) {
        path_ = path;
        printcap_file = path_.c_str();
    }
    // The decoded string capability, or nullopt when pgetstr gives null.
    std::optional<std::string> string_of(const char* id) {
        char* area = area_;
        char* value = pgetstr(id, &area);
        if (value == nullptr) return std::nullopt;
        EXPECT_EQ(area, value + std::string(value).size() + 1) << "area must move past the terminator";
        return std::string(value);
    }

    char entry_[printcap_buffer_size];
    char area_[printcap_buffer_size];

private:
    const char* saved_ = printcap_file;
    std::string path_;
};

struct StringCase {
    const char* printer;
    const char* id;
    std::optional<std::string> value;
};

TEST_F(PrintcapReader, FindsEntriesByAnyNameAndReadsStrings) {
    const std::vector<StringCase> cases = {
        {"lp", "sd", "/var/spool/lpd"},
        {"main printer", "sd", "/var/spool/lpd"},  // an alias with a blank
        {"ps", "sd", "/var/spool/lpd"},            // the last alias
        {"lp", "mx", std::nullopt},                // numeric, not a string
        {"lp", "sh", std::nullopt},                // a flag, not a string
        {"lp", "zz", std::nullopt},                // absent
        {"lp", "s", std::nullopt},                 // a one-letter id matches nothing
        {"draft", "sd", "/var/spool/draft"},       // continued lines join
        {"dr", "lp", "/dev/lp0"},                  // from the last continued line
        {"color", "lf", "/var/log/color"},         // its own value wins over base's
        {"color", "af", "/var/acct/base"},         // spliced in from base
        {"color", "sd", std::nullopt},             // cancelled, base's is hidden
        {"dup", "sd", "/var/spool/dup"},           // the first occurrence wins
        {"dup", "lf", "/var/log/base"},
        {"tcdeep", "af", "/var/acct/base"},  // two splices in a chain
        {"tcdeep", "sd", std::nullopt},      // the cancel travels along
        {"tcdeep", "lf", "/var/log/color"},
        {"exact15", "sd", "/var/spool/cut-name"},  // the longest "tc=" name followed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.id);
        ASSERT_EQ(pgetent(entry_, c.printer), 1);
        EXPECT_EQ(tbuf, entry_);
        EXPECT_EQ(string_of(c.id), c.value);
    }
}

TEST_F(PrintcapReader, SplicedEntryReplacesTheReference) {
    ASSERT_EQ(pgetent(entry_, "color"), 1);
    EXPECT_STREQ(entry_,
                 "color|cl:lf=/var/log/color:sd@:sh@:sd=/var/spool/base:lf=/var/log/base:"
                 "mx#1000:sh:af=/var/acct/base:");
    ASSERT_EQ(pgetent(entry_, "draft"), 1);
    EXPECT_STREQ(entry_, "draft|dr:\t:sd=/var/spool/draft:\t:lp=/dev/lp0:sh:");
}

struct MissCase {
    const char* printer;
    std::string diagnostic;
};

TEST_F(PrintcapReader, ReportsPrintersItCannotUse) {
    const std::vector<MissCase> cases = {
        {"lp9", ""},
        {"old", ""},     // only in a comment
        {"main", ""},    // a prefix of an alias is not the alias
        {"lpx", ""},     // nor is a longer name
        {"nobase", ""},  // its tc= names no entry
        {"loopa", "Infinite tc= loop\n"},
        // A 16-character reference is refused, not cut to the 15-character
        // entry abcdefghijklmno.
        {"longtc", "Bad termcap entry\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        qortest::StderrCapture errors;
        EXPECT_EQ(pgetent(entry_, c.printer), 0);
        EXPECT_EQ(errors.text(), c.diagnostic);
    }
}

TEST_F(PrintcapReader, EverySpliceLookupHasItsOwnHopBudget) {
    // A long-lived caller looks entries up again and again; earlier
    // lookups must not use up the limit that catches loops.
    for (int i = 0; i < 50; i++) {
        ASSERT_EQ(pgetent(entry_, "tcdeep"), 1) << "lookup " << i;
    }
    qortest::StderrCapture errors;
    EXPECT_EQ(pgetent(entry_, "loopb"), 0);
    EXPECT_EQ(errors.text(), "Infinite tc= loop\n");
    EXPECT_EQ(pgetent(entry_, "color"), 1);
}

TEST_F(PrintcapReader, ReadsNumbersAndFlags) {
    struct NumberCase {
        const char* printer;
        const char* id;
        int number;
        int flag;
    };
    const std::vector<NumberCase> cases = {
        {"lp", "mx", 0, 0},      {"lp", "pw", 132, 0},     {"lp", "pl", 066, 0},  // a leading 0 reads octal
        {"lp", "sh", -1, 1},     {"lp", "rw", -1, 0},                             // cancelled flag
        {"lp", "sd", -1, 0},                                                      // a string is neither
        {"lp", "zz", -1, 0},     {"lp", "m", -1, 0},                              // one letter matches nothing
        {"base", "mx", 1000, 0}, {"color", "mx", 1000, 0},                        // spliced in
        {"color", "sh", -1, 0},                                                   // cancelled before base's flag
        {"dup", "sh", -1, 1},                                                     // base's flag, spliced in
        {"dup", "pw", 80, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.id);
        ASSERT_EQ(pgetent(entry_, c.printer), 1);
        EXPECT_EQ(pgetnum(c.id), c.number);
        EXPECT_EQ(pgetflag(c.id), c.flag);
    }
}

TEST_F(PrintcapReader, DecodesEveryEscape) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"bo", "\033[1m"}, {"bl", "\a"}, {"co", ":"},  {"nl", "\n"}, {"cr", "\r"},  {"ht", "\t"}, {"bs", "\b"},
        {"ff", "\f"},      {"ca", "^"},  {"bk", "\\"}, {"cn", ":"},  {"oc", "A0x"}, {"ot", "q"},  {"cz", "\033"},
    };
    ASSERT_EQ(pgetent(entry_, "esc"), 1);
    for (const auto& [id, value] : cases) {
        SCOPED_TRACE(id);
        EXPECT_EQ(string_of(id), value);
    }
}

TEST(PrintcapDecode, StopsAtTheEndOfTheValue) {
    struct DecodeCase {
        std::string text;  // the value as written, with whatever follows it
        std::string decoded;
    };
    const std::vector<DecodeCase> cases = {
        {"abc:next=x", "abc"}, {"\\1x", std::string("\001x")},  // one octal digit
        {"\\1234", "S4"},                                       // at most three digits: 0123
        {"\\18", "\b"},                                         // decimal digits are read, or-ed in: 1<<3 | 8
        {"^a^@", "\001"},                                       // ^@ is a NUL, which ends the C string
        {"ab^", "ab"},                                          // a cut-off escape yields nothing
        {"ab\\", "ab"},        {"^:", "\032"},                  // '^' takes the next character, even ':'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Whatever lies past the terminator must never be read.
        std::string text = c.text + std::string(1, '\0') + "GARBAGE";
        char area[64];
        char* next = area;
        char* value = pdecode(text.data(), &next);
        EXPECT_EQ(value, area);
        EXPECT_EQ(std::string(value), c.decoded);
    }
}

TEST(PrintcapDecode, AppendsOneStringAfterAnother) {
    char first[] = "one:";
    char second[] = "two";
    char area[16];
    char* next = area;
    char* a = pdecode(first, &next);
    char* b = pdecode(second, &next);
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "two");
    EXPECT_EQ(b, area + 4);
    EXPECT_EQ(next, area + 8);
}

TEST_F(PrintcapReader, ReadsEntriesInOrderSkippingComments) {
    std::vector<std::string> names;
    for (int got; (got = getprent(entry_)) == 1;) {
        EXPECT_EQ(tbuf, entry_);
        std::string entry = entry_;
        names.push_back(entry.substr(0, entry.find(':')));
    }
    const std::vector<std::string> expected = {"lp|main printer|ps",
                                               "draft|dr",
                                               "base|common settings",
                                               "color|cl",
                                               "dup",
                                               "tcdeep",
                                               "nobase",
                                               "loopa",
                                               "loopb",
                                               "abcdefghijklmno",
                                               "longtc",
                                               "exact15",
                                               "esc"};
    EXPECT_EQ(names, expected);
    // At the end the file is closed; the next call starts over.
    ASSERT_EQ(getprent(entry_), 1);
    EXPECT_EQ(std::string(entry_).substr(0, 2), "lp");
}

TEST_F(PrintcapReader, MissingFileIsReported) {
    qortest::TempDir dir;
    use_file((dir.path() / "absent").string());
    EXPECT_EQ(pgetent(entry_, "lp"), -1);
    EXPECT_EQ(getprent(entry_), -1);
}

TEST_F(PrintcapReader, CutsEntriesThatAreTooLong) {
    qortest::TempDir dir;
    // 4096 characters of entry, then "xy:" that no longer fits.
    std::string head = "big:sd=/var/spool/big:";
    std::string filler = "zz=" + std::string(printcap_entry_max - head.size() - 4, 'f') + ":";
    std::string entry = head + filler + "xy:";
    ASSERT_EQ(head.size() + filler.size(), std::size_t(printcap_entry_max));
    use_file(dir.write_file("printcap", entry + "\nafter:sd=/after:\n").string());

    {
        qortest::StderrCapture errors;
        ASSERT_EQ(pgetent(entry_, "big"), 1);
        EXPECT_EQ(errors.text(), "Termcap entry too long\n");
        EXPECT_EQ(std::string(entry_), head + filler);
        EXPECT_EQ(string_of("sd"), "/var/spool/big");
    }
    {
        // The rest of the long line starts the next entry; nothing is lost.
        qortest::StderrCapture errors;
        EXPECT_EQ(pgetent(entry_, "xy"), 0);  // "xy:" has no capability field
        ASSERT_EQ(pgetent(entry_, "after"), 1);
        EXPECT_EQ(errors.text(), "Termcap entry too long\nBad termcap entry\nTermcap entry too long\n");
    }
    {
        qortest::StderrCapture errors;
        std::vector<std::string> entries;
        while (getprent(entry_) == 1) entries.push_back(entry_);
        EXPECT_EQ(errors.text(), "Termcap entry too long\n");
        EXPECT_EQ(entries, (std::vector<std::string>{head + filler, "xy:", "after:sd=/after:"}));
    }
}

TEST_F(PrintcapReader, CutsSplicesThatAreTooLong) {
    qortest::TempDir dir;
    std::string caps = "sd=/var/spool/huge:" + std::string(4000, 'h') + ":";
    use_file(dir.write_file("printcap",
                            "small:lf=/var/log/small:" + std::string(200, 's') + ":tc=huge:\nhuge:" + caps + "\n")
                 .string());
    qortest::StderrCapture errors;
    ASSERT_EQ(pgetent(entry_, "small"), 1);
    EXPECT_EQ(errors.text(), "Termcap entry too long\n");
    EXPECT_EQ(std::string(entry_).size(), std::size_t(printcap_entry_max));
    EXPECT_EQ(string_of("sd"), "/var/spool/huge");
    EXPECT_EQ(string_of("lf"), "/var/log/small");
}

}  // namespace
