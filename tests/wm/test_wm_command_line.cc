// The command line of the real qorwm: a bad one prints the usage text and
// exits 1 before any display is opened; good ones reach the display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;

// Builds the exact stderr expected for a bad command line: a header naming QORWM_PATH, then each
// option line indented by four spaces. The final empty entry adds a line holding only four spaces,
// so the text ends in "    \n".
std::string usage_text() {
    std::string text = std::string("usage:  ") + QORWM_PATH + " [-options ...]\n\nwhere options include:\n";
    for (const char* line : {
             "-bs                       turn backing store on for frames",
             "-bw number                border width around frames",
             "-display dpy              run window manager on indicated display",
             "-fn font                  font to use for titlebars",
             "-ib                       use the icon box",
             "-id direction             icon arrangement direction",
             "-ifn font                 font to use for icons",
             "-kf policy                keyboard focus policy to use",
             "-ko num                   number of pixels to keep on screen",
             "-nostip                   avoid stippling for titles and icons",
             "-pack                     pack icons",
             "-xrm resourcestring       resources for setting options",
             "-f file                   rc file to read",
             "-monitor                  monitor client behavior",
             "-launch                   run launcher daemon",
             "",
         })
        text += std::string("    ") + line + "\n";
    return text;
}

// A display name no server answers: any attempt to open it would be reported.
std::string absent_display() {
    // Counts upward from 7000 until no socket file exists under /tmp/.X11-unix for that number.
    // The loop has no upper bound, and only the local socket path is checked.
    for (int number = 7000;; ++number) {
        struct stat info;
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (stat(socket.c_str(), &info) != 0) return ":" + std::to_string(number);
    }
}

// QORWM_PATH is argv[0], followed by the options. The environment holds only DISPLAY and a HOME
// that does not exist. A run longer than 20 seconds is reported as timed out.
qortest::RunResult run_qorwm(const std::vector<std::string>& options, const std::string& display) {
    qortest::SpawnOptions spawn;
    spawn.argv.push_back(QORWM_PATH);
    spawn.argv.insert(spawn.argv.end(), options.begin(), options.end());
    spawn.env = {"DISPLAY=" + display, "HOME=/nonexistent"};
    return qortest::run(spawn, 20s);
}

// why labels the case, and options are the arguments after the program path.
struct BadCommandLine {
    const char* why;
    std::vector<std::string> options;
};

class BadCommandLineTest : public testing::TestWithParam<BadCommandLine> {};

// Running against a display no server answers makes an attempt to open it print the NOX line. That
// line would make stderr differ from the usage text, so the equality check also proves that no
// display was opened.
TEST_P(BadCommandLineTest, PrintsUsageAndExitsWithoutOpeningADisplay) {
    auto result = run_qorwm(GetParam().options, absent_display());
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, usage_text());
    EXPECT_EQ(result.stdout_text, "");
}

// The last case passes a well-formed -display before a bad option, so the whole command line must
// be checked before any connection is tried. Case names are just the index, since the why strings
// contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Options, BadCommandLineTest,
    testing::Values(BadCommandLine{"display without its value", {"-display"}},
                    BadCommandLine{"a word without a hyphen", {"stray"}},
                    BadCommandLine{"a word after good options", {"-bs", "-pack", "stray"}},
                    BadCommandLine{"a lone hyphen", {"-"}}, BadCommandLine{"an unknown letter", {"-z"}},
                    BadCommandLine{"-k with a third letter other than f or o, value given", {"-kx", "1"}},
                    BadCommandLine{"-k without a value", {"-kf"}}, BadCommandLine{"-b alone", {"-b"}},
                    BadCommandLine{"-b with another third letter", {"-bx"}},
                    BadCommandLine{"-bw without a value", {"-bw"}}, BadCommandLine{"-m alone", {"-m"}},
                    BadCommandLine{"-m with another third letter", {"-mx"}}, BadCommandLine{"-i alone", {"-i"}},
                    BadCommandLine{"-xrm without a value", {"-xrm"}}, BadCommandLine{"-f without a value", {"-f"}},
                    BadCommandLine{"a bad option after a good display", {"-display", ":0", "-q"}}),
    [](const testing::TestParamInfo<BadCommandLine>& info) { return "Case" + std::to_string(info.index); });

// Accepted command lines get as far as opening the display; with no server
// there the one line says which display could not be reached.
class AcceptedCommandLineTest : public testing::TestWithParam<std::vector<std::string>> {};

// An accepted command line fails only at the connection step, with exit status 1 and one line
// quoting the display name it tried.
TEST_P(AcceptedCommandLineTest, ReachesTheDisplay) {
    std::string display = absent_display();
    auto result = run_qorwm(GetParam(), display);
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, "%WM-F-NOX, unable to connect to display \"" + display + "\"\n");
}

// -s and -v are accepted although the usage text does not list them. -bsxyz is accepted with extra
// letters after -bs, and options with values are accepted in pairs.
INSTANTIATE_TEST_SUITE_P(
    Options, AcceptedCommandLineTest,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-s"}, std::vector<std::string>{"-v"},
                    std::vector<std::string>{"-launch"}, std::vector<std::string>{"-bsxyz"},
                    std::vector<std::string>{"-monitor", "-nostip", "-pack", "-ib"},
                    std::vector<std::string>{"-bw", "3", "-fn", "fixed", "-f", "rc", "-ifn", "fixed"},
                    std::vector<std::string>{"-id", "sw-h", "-kf", "click", "-ko", "5", "-xrm", "*a: b"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// DISPLAY is set to :0 while -display names the absent display. The message quoting the absent one
// shows that the option overrides the environment.
TEST(DisplayOption, NamesTheDisplayToOpen) {
    std::string display = absent_display();
    auto result = run_qorwm({"-display", display}, ":0");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, "%WM-F-NOX, unable to connect to display \"" + display + "\"\n");
}

}  // namespace
