// The namespace fixture's own set-up: wherever the folders it must keep
// visible lie (under the /tmp it makes private, under /var/tmp, with a
// space in their path), a program in them runs inside the namespace, and
// what the program writes to /tmp lands in the fixture's private /tmp.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <cstring>

#include "tests/qorrunterm/namespace_fixture.h"

namespace {

using namespace runtermtest;

struct Checkout {
    const char* name;
    const char* base;   // where the checkout is made
    const char* build;  // the build folder inside it
    friend void PrintTo(const Checkout& c, std::ostream* out) { *out << c.name; }
};

class FixtureSetUp : public ::testing::TestWithParam<Checkout> {
protected:
    void TearDown() override {
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    // A checkout folder under `base` with a program in its build folder.
    fs::path make_program(const Checkout& c) {
        std::string pattern = std::string(c.base) + "/qor fixture-XXXXXX";
        if (!::mkdtemp(pattern.data())) return {};
        root_ = pattern;
        fs::path build = root_ / c.build;
        fs::create_directories(build);
        fs::path program = build / "program";
        std::ofstream(program) << "#!/bin/sh\necho \"$0\" >/tmp/seen\n";
        fs::permissions(program, fs::perms(0755));
        return program;
    }
    fs::path root_;
};

TEST_P(FixtureSetUp, ProgramsInTheKeptFoldersStayVisible) {
    fs::path program = make_program(GetParam());
    ASSERT_FALSE(program.empty()) << std::strerror(errno);
    NsSetup setup;
    setup.visible = {root_};
    Namespace ns(setup);
    ns.start({program.string()});
    EXPECT_EQ(ns.wait_exit_status(), 0) << ns.process().stderr_text();
    EXPECT_EQ(ns.read_file(ns.tmp() / "seen"), program.string() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, FixtureSetUp,
                         ::testing::Values(Checkout{"under_tmp", "/tmp", "build/normal"},
                                           Checkout{"under_tmp_with_space", "/tmp", "check out/build normal"},
                                           Checkout{"under_var_tmp", "/var/tmp", "build/normal"},
                                           Checkout{"under_var_tmp_with_space", "/var/tmp", "check out/build normal"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
