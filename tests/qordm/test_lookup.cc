// The lookup's pieces on their own: canonical paths, the per-terminal
// file's variables and the mount table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/process.h"
#include "unix/networking/qordm/config.h"
#include "unix/networking/qordm/userinfo.h"

namespace {

namespace fs = std::filesystem;

// Replaces every "{T}" with dir, so the case tables can name paths under a directory known only at
// run time; "{T}/a/b" with dir "/tmp/d" becomes "/tmp/d/a/b".
std::string expand(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, dir);
    return text;
}

class Paths : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory is made canonical because AbsolutePath returns a path with every link
        // resolved; if the temporary directory sat behind a link, the expected strings could never
        // match.
        t = fs::canonical(dir.path()).string();
        fs::create_directories(dir.path() / "a/b/c");
        fs::create_symlink("a/b", dir.path() / "rel");
        fs::create_symlink(t + "/a", dir.path() / "abs");
        // "up" leaves the test directory through ".." and comes back in by its name, so a ".."
        // inside a link target must be applied after the link is substituted.
        fs::create_symlink("../" + fs::path(t).filename().string() + "/a", dir.path() / "up");
        fs::create_symlink("loop", dir.path() / "loop");
        fs::create_symlink(t + "/a/b/", dir.path() / "slash");
        // link0 -> link1 -> ... -> link21 -> a: from linkN, 22 - N links.
        for (int i = 0; i < 21; ++i)
            fs::create_symlink("link" + std::to_string(i + 1), dir.path() / ("link" + std::to_string(i)));
        fs::create_symlink("a", dir.path() / "link21");
    }

    // Any non-zero return from AbsolutePath becomes nullopt, so refusals and results are checked
    // with the same EXPECT_EQ; the buffer holds kPathMax characters plus the terminating NUL.
    std::optional<std::string> resolve(const std::string& path) {
        char out[qordm::kPathMax + 1];
        if (qordm::AbsolutePath(expand(path, t).c_str(), out) != 0) return std::nullopt;
        return std::string(out);
    }

    qortest::TempDir dir;
    std::string t;
};

TEST_F(Paths, Resolved) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"{T}/a/b", "{T}/a/b"},
        {"{T}/a/./b/.", "{T}/a/b"},
        {"{T}/a/../a/b", "{T}/a/b"},
        {"{T}/a/b/..", "{T}/a"},
        {"{T}/rel", "{T}/a/b"},
        {"{T}/rel/c", "{T}/a/b/c"},
        {"{T}/abs/b/c", "{T}/a/b/c"},
        {"{T}/up/b", "{T}/a/b"},
        {"{T}/slash/c", "{T}/a/b/c"},
        {"{T}/rel/../b", "{T}/a/b"},
        {"{T}/link2", "{T}/a"},  // 20 links: the most one path may pass
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(resolve(in), expand(out, t)) << in;
}

TEST_F(Paths, Refused) {
    const char* cases[] = {
        "relative/path", "", "/..", "{T}/missing/x", "{T}/loop",
        "{T}/link1",  // 21 links
    };
    for (const char* in : cases) EXPECT_EQ(resolve(in), std::nullopt) << in;
    // "/" plus 1024 characters makes 1025, a length the test expects AbsolutePath to refuse.
    EXPECT_EQ(resolve("/" + std::string(1024, 'x')), std::nullopt);
}

// The name must start the line and match its case exactly, followed by "="; the value runs from
// after "=" to the newline or the end of file, spaces included, and an empty value still counts as
// a match.
TEST(Variables, FirstMatchingLineWins) {
    struct Case {
        std::string content;
        std::optional<std::string> value;
    };
    // In the last case the prefix is 5 + 1018 = 1023 characters, so "dave" is found only if the
    // piece after the first starts exactly at "USER=".
    const Case cases[] = {
        {"USER=alice\n", "alice"},
        {"USERNAME=x\nUSER=bob\nUSER=eve\n", "bob"},
        {"USER=\n", ""},
        {"USER=carol", "carol"},
        {"USER= spaced \n", " spaced "},
        {" USER=x\n", std::nullopt},
        {"user=x\n", std::nullopt},
        {"USER\n", std::nullopt},
        {"", std::nullopt},
        // a line longer than the buffer is read in pieces, each a line of its own
        {"JUNK=" + std::string(1018, 'j') + "USER=dave\n", "dave"},
    };
    qortest::TempDir dir;
    for (const Case& c : cases) {
        auto path = dir.write_file("term", c.content);
        FILE* file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        const char* value = qordm::getVariable(file, "USER");
        EXPECT_EQ(value ? std::optional<std::string>(value) : std::nullopt, c.value) << c.content;
        // The file is read from its start on every call.
        const char* again = qordm::getVariable(file, "USER");
        EXPECT_EQ(again ? std::optional<std::string>(again) : std::nullopt, c.value);
        std::fclose(file);
    }
}

class MountTable : public ::testing::Test {
protected:
    void SetUp() override {
        t = fs::canonical(dir.path()).string();
        fs::create_directories(dir.path() / "home/u1");
    }
    // Restoring the global keeps one test's table out of the next; saved is taken when the fixture
    // is built, before any test changes it.
    void TearDown() override { qordm::mount_table = saved; }

    int lookup(const std::string& table, const std::string& home) {
        // The path lives in a member because mount_table keeps only the char pointer; a local
        // string would leave that pointer dangling once lookup returned.
        table_path = dir.write_file("mounts", expand(table, t)).string();
        qordm::mount_table = table_path.c_str();
        return qordm::getNfsMountInfo(expand(home, t).c_str(), host, path);
    }

    qortest::TempDir dir;
    std::string t, table_path;
    const char* saved = qordm::mount_table;
    char host[257] = "";
    char path[qordm::kPathMax + 1] = "";
};

TEST_F(MountTable, ExportedPathPlusRestOfHome) {
    ASSERT_EQ(lookup("srv:/export/home {T}/home nfs rw 0 0\n", "{T}/home/u1"), 0);
    EXPECT_STREQ(host, "srv");
    EXPECT_STREQ(path, "/export/home/u1");
}

// With "/u1" appended, the result would be 1022 + 3 = 1025 characters and the call fails; when
// home is the mount point itself, nothing is appended and 1022 fits.
TEST_F(MountTable, ServerPathTooLongForTheRestOfHome) {
    std::string exported(1021, 'e');  // "/" and these: 1022 characters
    EXPECT_EQ(lookup("srv:/" + exported + " {T}/home nfs rw 0 0\n", "{T}/home/u1"), -1);
    EXPECT_EQ(lookup("srv:/" + exported + " {T}/home nfs rw 0 0\n", "{T}/home"), 0);
}

TEST_F(MountTable, RelativeHomeHasNone) { EXPECT_EQ(lookup("srv:/export {T}/home nfs rw 0 0\n", "home/u1"), -1); }

TEST_F(MountTable, UnreadableTable) {
    qordm::mount_table = "/nonexistent/mounts";
    char out[8];
    EXPECT_EQ(qordm::getNfsMountInfo(t.c_str(), out, path), -1);
}

}  // namespace
