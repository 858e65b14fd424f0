// The folders a private tmpfs must bind back, and the tmpfs itself: a
// program kept visible under the covered folder still runs, with a space
// in its path, while the rest of the folder is hidden.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/namespaces.h"

namespace qortest {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

TEST(PathsInside, OutermostFoldersUnderTheCoveredOne) {
    EXPECT_EQ(paths_inside("/tmp", {"/tmp/x/build/normal", "/tmp/x", "/var/tmp/y", "/tmpfoo", "/tmp/a b/c"}),
              (Paths{"a b/c", "x"}));
    EXPECT_EQ(paths_inside("/tmp/", {"/tmp/x/", "/tmp/x/../y"}), (Paths{"x", "y"}));
    EXPECT_EQ(paths_inside("/var/tmp", {"/tmp/x", "/root/x"}), Paths{});
    EXPECT_EQ(paths_inside("/tmp", {"/tmp", "/tmp/x"}), Paths{"."});
}

// Runs `body` in a child with a private mount namespace; its exit status.
template <typename Body>
int in_private_mounts(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int status = 100;
        try {
            if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
                status = body();
        } catch (...) {
            status = 101;
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CoverWithTmpfs, KeptFoldersStayVisibleAndTheRestIsHidden) {
    std::string pattern = "/var/tmp/qor cover-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const fs::path program = root / "check out" / "build" / "program";
    const fs::path hidden = root.string() + ".hidden";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\nexit 7\n";
    fs::permissions(program, fs::perms(0755));
    std::ofstream(hidden) << "x";

    int status = in_private_mounts([&] {
        cover_with_tmpfs("/var/tmp", "mode=1777", {root / "check out"});
        if (fs::exists(hidden)) return 1;
        if (fs::exists(root / "check out" / ".." / ".." / fs::path(hidden).filename())) return 2;
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        return 3;
    });
    EXPECT_EQ(status, 7);

    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::remove(hidden, ignored);
}

}  // namespace
}  // namespace qortest
