// Which rc file qorwm reads: the -f file, else .launchrc then .mwmrc in
// HOME, then the two system files; and the two messages when the named file
// does not open. The system folder is a fixture bound over it, so no test
// reads the machine's own files.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "tests/wm/qorwm_session.h"

namespace {

using namespace std::chrono_literals;

// Each file read says which it was through the one warning it gives.
std::string rc_naming(const std::string& function) { return "Menu M\n{\n \"x\" f." + function + "\n}\n"; }

struct SearchCase {
    const char* what;
    bool named;  // -f names a file
    bool named_exists;
    bool home_launchrc, home_mwmrc, system_launchrc, system_mwmrc;
    const char* expected;  // with NAMED for the -f file's path
};

void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.what; }

class RcSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(RcSearch, ReadsTheFirstFileThatOpens) {
    const SearchCase& c = GetParam();
    qortest::TempDir home, system;
    if (c.home_launchrc) home.write_file(".launchrc", rc_naming("beep"));
    if (c.home_mwmrc) home.write_file(".mwmrc", rc_naming("raise"));
    if (c.system_launchrc) system.write_file("system.launchrc", rc_naming("refresh"));
    if (c.system_mwmrc) system.write_file("system.mwmrc", rc_naming("circle_up"));
    const std::string named = (home.path() / "named.rc").string();
    if (c.named_exists) home.write_file("named.rc", rc_naming("next_key"));

    qortest::Xvfb server;
    qortest::SpawnOptions spawn;
    spawn.argv = {QORWM_PATH};
    if (c.named) spawn.argv.insert(spawn.argv.end(), {"-f", named});
    spawn.env = {server.display_env(), "HOME=" + home.path().string(), "XENVIRONMENT=/nonexistent"};
    spawn.bind_mounts = {{system.path().string(), "/usr/lib/X11"}};
    auto wm = qortest::Process::start(spawn);
    auto probe = server.open();
    ASSERT_TRUE(qorwm_test::wait_running(probe.get())) << wm->stderr_text();
    wm->send_signal(SIGTERM);
    ASSERT_TRUE(wm->wait_exit(20s));

    std::string expected = c.expected;
    for (size_t at; (at = expected.find("NAMED")) != std::string::npos;) expected.replace(at, 5, named);
    EXPECT_EQ(wm->stderr_text(), expected);
}

const SearchCase kCases[] = {
    {"named file", true, true, true, true, true, true, "Warning: line 3: function \"f.next_key\" not implemented\n"},
    {"home launchrc first", false, false, true, true, true, true,
     "Warning: line 3: function \"f.beep\" not implemented\n"},
    {"home mwmrc next", false, false, false, true, true, true,
     "Warning: line 3: function \"f.raise\" not implemented\n"},
    {"system launchrc", false, false, false, false, true, true,
     "Warning: line 3: function \"f.refresh\" not implemented\n"},
    {"system mwmrc", false, false, false, false, false, true,
     "Warning: line 3: function \"f.circle_up\" not implemented\n"},
    {"no file at all", false, false, false, false, false, false, ""},
    {"named file missing: home files are passed over", true, false, true, true, true, true,
     "qorwm:  unable to open launchrc file NAMED, using /usr/lib/X11/system.launchrc instead\n"
     "Warning: line 3: function \"f.refresh\" not implemented\n"},
    {"named file missing, system mwmrc", true, false, true, true, false, true,
     "qorwm:  unable to open launchrc file NAMED, using /usr/lib/X11/system.mwmrc instead\n"
     "Warning: line 3: function \"f.circle_up\" not implemented\n"},
    {"named file missing and nothing else", true, false, true, true, false, false,
     "qorwm:  unable to open launchrc file NAMED, using built-in defaults instead\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, RcSearch, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

}  // namespace
