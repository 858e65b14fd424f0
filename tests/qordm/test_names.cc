// Which per-terminal file a terminal gets: its confirmed name, shortened
// step by step, or its dotted address; never a path outside the directory.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "tests/qordm/qordm_session.h"

namespace {

using namespace qordmtest;

// Each case writes per-terminal files under the log directory and connects from source, then
// checks the reply's status byte and the first file name the daemon traced when it tried to open
// one.
struct NameCase {
    const char* label;
    const char* source;                                      // address the terminal connects from
    std::vector<std::pair<std::string, std::string>> files;  // below the log directory
    uint8_t status;                                          // 0: root's information, 1: lookup failed, 2: no file
    const char* host;                                        // name the daemon knows the terminal by
    friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }
};

// The decoy user's file sits at a name the daemon must not choose; reading it would change the
// status or the traced user.
const std::string kRoot = "USER=root\n";
const std::string kDecoy = "USER=qordm-decoy-user\n";

class Names : public ::testing::TestWithParam<NameCase> {};

TEST_P(Names, TerminalFileIsChosenSafely) {
    const NameCase& c = GetParam();
    qortest::TempDir dir;
    std::filesystem::path logdir = dir.path() / "terminals";
    // "evil" exists so the NameWithSlash case can write its decoy at "evil/name".
    std::filesystem::create_directories(logdir / "evil");
    for (const auto& [name, content] : c.files) {
        std::filesystem::path file = logdir / name;
        std::ofstream(file) << content;
    }
    Daemon daemon = start_daemon(logdir);
    // Every 127.0.0.x address reaches the loopback listener, so each case picks its peer address,
    // and with it the reverse name the daemon sees.
    auto client = daemon.connect(c.source);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kUserInfo)));
    auto reply = client->read_reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[1], c.status);
    // When the name gets shortened, the first attempt still names the full host, and that full
    // host is what c.host holds.
    std::string expected_trace = "attempting open of file " + logdir.string() + "/" + c.host + "\n";
    EXPECT_TRUE(daemon.process->wait_output_contains(expected_trace, qortest::Stream::Stdout, 5s)) << daemon.trace();
    // Only a successful lookup traces the user together with the client's name.
    if (c.status == 0) {
        EXPECT_TRUE(daemon.process->wait_output_contains(std::string("User root on client ") + c.host + "\n",
                                                         qortest::Stream::Stdout, 5s))
            << daemon.trace();
    }
}

// Shortening drops trailing labels: for term2.lab.example the daemon tries term2.lab and then
// term2, the first existing file wins, and lab.example is never tried. A name the daemon rejects
// falls back to the dotted address, whose file may not exist, as in NameClimbingOut.
INSTANTIATE_TEST_SUITE_P(
    Peers, Names,
    ::testing::Values(
        NameCase{"ConfirmedName", "127.0.0.1", {{"localhost", kRoot}}, 0, "localhost"},
        NameCase{"FullDomainName",
                 "127.0.0.2",
                 {{"term2.lab.example", kRoot}, {"term2.lab", kDecoy}},
                 0,
                 "term2.lab.example"},
        NameCase{"ShortenedOnce", "127.0.0.2", {{"term2.lab", kRoot}, {"term2", kDecoy}}, 0, "term2.lab.example"},
        NameCase{"ShortenedToHostPart", "127.0.0.2", {{"term2", kRoot}}, 0, "term2.lab.example"},
        NameCase{"NoFileUnderAnyShortening", "127.0.0.2", {{"lab.example", kRoot}}, 2, "term2.lab.example"},
        // A reverse name that does not resolve back to the peer is not believed.
        NameCase{"UnconfirmedName", "127.0.0.5", {{"1.2.3.4", kDecoy}, {"127.0.0.5", kRoot}}, 0, "127.0.0.5"},
        NameCase{"NameWithSlash", "127.0.0.3", {{"evil/name", kDecoy}, {"127.0.0.3", kRoot}}, 0, "127.0.0.3"},
        NameCase{"NameWithLeadingDot", "127.0.0.4", {{".hidden", kDecoy}, {"127.0.0.4", kRoot}}, 0, "127.0.0.4"},
        NameCase{"NameClimbingOut", "127.0.0.6", {{"../escape", kDecoy}}, 2, "127.0.0.6"},
        NameCase{"NoReverseName", "127.0.0.7", {{"127.0.0.7", kRoot}}, 0, "127.0.0.7"},
        // A dotted address is never shortened.
        NameCase{"DottedAddressNotShortened", "127.0.0.7", {{"127.0.0", kRoot}, {"127", kRoot}}, 2, "127.0.0.7"}),
    [](const auto& info) { return std::string(info.param.label); });

// make builds a non-regular entry at file; dir is where a link target outside the log directory
// can be placed.
struct SpecialFile {
    const char* label;
    void (*make)(const std::filesystem::path& file, const std::filesystem::path& dir);
    friend void PrintTo(const SpecialFile& c, std::ostream* out) { *out << c.label; }
};

class NotRegular : public ::testing::TestWithParam<SpecialFile> {};

// The per-terminal file must be a plain file: a link could name any file of
// the host, a FIFO could stall the daemon.
TEST_P(NotRegular, CountsAsNoFile) {
    qortest::TempDir dir;
    std::filesystem::path logdir = dir.path() / "terminals";
    std::filesystem::create_directories(logdir);
    GetParam().make(logdir / "localhost", dir.path());
    Daemon daemon = start_daemon(logdir);
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kUserInfo)));
    // Byte 1 is 2, the same "no file" status used by Names.
    EXPECT_EQ(client->read_reply(), (udm::Bytes{2, 2, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Peers, NotRegular,
    ::testing::Values(
        SpecialFile{"SymbolicLink",
                    [](const std::filesystem::path& file, const std::filesystem::path& dir) {
                        // The target holds root's entry, so following the link would have given
                        // status 0 instead.
                        std::ofstream(dir / "elsewhere") << kRoot;
                        std::filesystem::create_symlink(dir / "elsewhere", file);
                    }},
        SpecialFile{"Directory", [](const std::filesystem::path& file,
                                    const std::filesystem::path&) { std::filesystem::create_directory(file); }},
        SpecialFile{"Fifo", [](const std::filesystem::path& file,
                               const std::filesystem::path&) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
