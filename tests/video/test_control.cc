// The library's control connection against the fake decoder: each
// command's bytes, results, statistics records and their failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "shared/lib/video/video.h"
#include "tests/peers/video_decoder.h"
#include "tests/support/namespaces.h"

namespace {

using namespace std::chrono_literals;
using namespace qorvideo;
using qorpeer::DecoderScript;
using qorpeer::VideoDecoder;

std::string bytes(std::initializer_list<int> values) {
    // Each int becomes one char; 255 gives the byte 0xff.
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

class Control : public ::testing::Test {
protected:
    void SetUp() override {
        qortest::enter_private_network();
        TIME_OUT = 1;
        stats_time_out = 1;
        connect_pause_ms = 10;
    }
    void TearDown() override {
        if (comm_sock >= 0) ::close(comm_sock);
        // Resetting comm_sock to -1 leaves the library without a connection for the next test.
        comm_sock = -1;
    }
    // Takes a decoder so the caller must have one running. It connects with the single player
    // argument "-loop" and fails the test, printing VID_ERR, unless the result is positive.
    void connect(VideoDecoder&) {
        char host[] = "127.0.0.1";
        char arg[] = "-loop";
        char* argv[] = {arg};
        ASSERT_GT(videoConnect(host, 1, argv), 0) << VID_ERR;
    }
};

struct CommandCase {
    const char* name;
    int (*run)();
    int op;
    std::string payload;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class Commands : public Control, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, SendHeaderAndPayloadAndReturnTheResult) {
    const CommandCase& c = GetParam();
    DecoderScript script;
    // The fake answers every control message with 7, which each command must return.
    script.control_result = 7;
    VideoDecoder decoder(script);
    connect(decoder);
    EXPECT_EQ(c.run(), 7);
    ASSERT_TRUE(decoder.wait_control_messages(1));
    auto message = decoder.control_messages().at(0);
    EXPECT_EQ(message.kind, 1);
    EXPECT_EQ(message.op, c.op);
    EXPECT_EQ(message.payload, c.payload);
}

INSTANTIATE_TEST_SUITE_P(
    Video, Commands,
    ::testing::Values(
        CommandCase{"Play", [] { return videoPlay(0x01020304, -1); }, 0, bytes({1, 2, 3, 4, 255, 255, 255, 255})},
        CommandCase{"Quit", [] { return videoQuit(); }, 1, ""},
        CommandCase{"Pause", [] { return videoPause(0x1FF); }, 2, bytes({255, 0, 0, 0})},
        CommandCase{"Seek", [] { return videoSeek(2, 70000); }, 3, bytes({2, 0, 0, 0, 0, 1, 0x11, 0x70})},
        CommandCase{"MovieClose", [] { return videoMovieClose(); }, 5, ""},
        CommandCase{"LoopMode", [] { return videoLoopMode(1); }, 6, bytes({1, 0, 0, 0})},
        CommandCase{"SetAudio", [] { return videoSetAudio(3, 0x12345); }, 7, bytes({3, 0, 0x23, 0x45})},
        CommandCase{"SetVideoShort", [] { return videoSetVideo(2, 0x1234, 9); }, 8,
                    bytes({2, 0, 0, 0, 0x12, 0x34, 0, 0})},
        CommandCase{"SetVideoLong", [] { return videoSetVideo(5, 0x01020304, 9); }, 8, bytes({5, 0, 0, 0, 1, 2, 3, 4})},
        CommandCase{"SetVideoPair", [] { return videoSetVideo(6, 0x10, 0x20); }, 8,
                    bytes({6, 0, 0, 0, 0, 0x10, 0, 0x20})},
        CommandCase{"SetVideoOther", [] { return videoSetVideo(7, 0x10, 0x20); }, 8, bytes({7, 0, 0, 0, 0, 0, 0, 0})},
        CommandCase{"Step", [] { return videoStep(3); }, 9, bytes({0, 0, 0, 3})},
        CommandCase{"OpenFile", [] { return videoMovieOpen(0, "m.mpg", nullptr, nullptr); }, 4,
                    bytes({0, 0, 0, 4, 0, 0, 0, 0, 0, 5, 0, 0}) + "m.mpg"},
        CommandCase{"OpenVolume", [] { return videoMovieOpen(1, "movie", "vol", nullptr); }, 4,
                    bytes({0, 0, 0, 8, 0, 0, 0, 0, 0, 11, 0, 0}) + std::string("vol\0movie\0 ", 11)},
        CommandCase{"OpenType4", [] { return videoMovieOpen(4, nullptr, nullptr, nullptr); }, 4,
                    bytes({0, 0, 0, 0x11, 0, 0, 0, 0, 0, 5, 0, 0}) + "stdin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Control, WithoutAConnectionEveryCommandSaysItIsGone) {
    EXPECT_EQ(videoCando(), -2);
    EXPECT_STREQ(VID_ERR, "Connection to videodecoder is gone.");
    // Cleared so the next STREQ proves videoPlay wrote the message itself.
    VID_ERR[0] = '\0';
    EXPECT_EQ(videoPlay(1, 2), -2);
    EXPECT_STREQ(VID_ERR, "Connection to videodecoder is gone.");
    EXPECT_EQ(videoMovieOpen(2, "x", nullptr, nullptr), -2);
    EXPECT_STREQ(VID_ERR, "Connection to sendvideo decoder is gone.");
}

TEST_F(Control, VolumeMovieNeedsBoth) {
    VideoDecoder decoder;
    connect(decoder);
    // Type 1 with a movie but no volume is refused locally with 0.
    EXPECT_EQ(videoMovieOpen(1, "movie", nullptr, nullptr), 0);
    EXPECT_STREQ(VID_ERR, "Must specify both volume and movie.");
}

TEST_F(Control, MoreThan255ArgumentsAreRefused) {
    VideoDecoder decoder;
    std::vector<std::string> words(256, "w");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    char host[] = "127.0.0.1";
    EXPECT_EQ(videoConnect(host, 256, argv.data()), 0);
    EXPECT_STREQ(VID_ERR, "Too many player arguments: 256 (at most 255).");
    // The refusal comes before any connection, so comm_sock stays -1.
    EXPECT_EQ(comm_sock, -1);
}

std::string decoder_stats(int version_length) {
    // The reply holds six big-endian words 1 to 6, the single bytes 7 to 10, and the version
    // length at byte 28, followed by that many 'v'. A length of 9 gives 41 bytes in all.
    std::string reply = bytes(
        {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 7, 8, 9, 10, version_length, 0, 0, 0});
    return reply + std::string(static_cast<std::size_t>(version_length), 'v');
}

TEST_F(Control, DecoderStatsTakeAVersionOfNineBytes) {
    DecoderScript script;
    script.stats_reply = decoder_stats(9);
    VideoDecoder decoder(script);
    connect(decoder);
    VideoDecoderStats stats{};
    ASSERT_EQ(videoGetDecoderStats(&stats), 1) << VID_ERR;
    EXPECT_EQ(stats.s1, 1u);
    EXPECT_EQ(stats.s6, 6u);
    EXPECT_EQ(stats.b1, 7);
    EXPECT_EQ(stats.b4, 10u);
    EXPECT_STREQ(stats.version, "vvvvvvvvv");
    // A null stats pointer is refused with 0.
    EXPECT_EQ(videoGetDecoderStats(nullptr), 0);
}

TEST_F(Control, DecoderStatsRefuseALongerVersion) {
    DecoderScript script;
    script.stats_reply = decoder_stats(10);
    VideoDecoder decoder(script);
    connect(decoder);
    VideoDecoderStats stats{};
    EXPECT_EQ(videoGetDecoderStats(&stats), -2);
    EXPECT_STREQ(VID_ERR, "Internal error, version string len: 10.");
    // A version of 10 bytes is an internal error; the call returns -2 and the connection is
    // closed.
    EXPECT_EQ(comm_sock, -1);
}

TEST_F(Control, MovieStatsNameTheTypeByItsFlags) {
    DecoderScript script;
    script.stats_reply =
        bytes({0, 1, 0, 2, 0, 3, 4, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 3, 0, 4, 0, 0}) +
        "name";
    VideoDecoder decoder(script);
    connect(decoder);
    VideoMovieStats stats{};
    ASSERT_EQ(videoGetMovieStats(&stats), 1) << VID_ERR;
    EXPECT_EQ(stats.w1, 1);
    EXPECT_EQ(stats.w3, 3);
    EXPECT_EQ(stats.c2, 5);
    EXPECT_EQ(stats.d4, 9u);
    EXPECT_EQ(stats.type, 2);  // flags 3: streamed, from standard input
    EXPECT_EQ(stats.not_stdin, 0);
    EXPECT_STREQ(stats.name, "name");
    // The name is allocated for the caller, who frees it with std::free.
    std::free(stats.name);
}

// A statistics request that times out leaves the connection usable.
TEST_F(Control, StatsTimeoutKeepsTheConnection) {
    VideoDecoder decoder;  // no statistics reply scripted
    connect(decoder);
    VideoDecoderStats stats{};
    // The fake never answers, so after one second the call returns -1 with the select timeout
    // text.
    EXPECT_EQ(videoGetDecoderStats(&stats), -1);
    EXPECT_STREQ(VID_ERR, "Waiting for reply from decoder, Select timed out after 1 seconds.");
    EXPECT_GE(comm_sock, 0);
    // The connection survives the timeout, and the next command still gets the fake's default
    // answer of 1.
    EXPECT_EQ(videoStep(1), 1);
}

TEST_F(Control, RefusedConnectionIsTriedThenGivenUp) {
    char host[] = "127.0.0.1";
    // With no decoder listening, the control port 6745 is refused, and the call returns -2 after
    // its tries.
    EXPECT_EQ(videoConnect(host, 0, nullptr), -2);
    EXPECT_STREQ(VID_ERR, "Can't get connection to \"127.0.0.1\" on port 6745 -- exiting\n");
}

}  // namespace
