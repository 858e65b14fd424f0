// qorsendvideo (built with one-second waits) against a fake decoder in a
// private network namespace: what reaches each port, the decoder's events,
// and every way the decoder can fail it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/peers/video_decoder.h"
#include "tests/support/bytes.h"
#include "tests/support/namespaces.h"
#include "tests/support/process.h"

namespace {

using namespace std::chrono_literals;
using qorpeer::Answer;
using qorpeer::DecoderScript;
using qorpeer::VideoDecoder;
using qortest::be32;

// The low 16 bits, big-endian: 0x0105 gives bytes 1 and 5.
std::string be16(std::size_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }

std::string event(std::int32_t code, std::uint32_t argument) {
    // A negative code becomes its two's-complement word; -1 is sent as four 0xff bytes.
    return be32(static_cast<std::uint32_t>(code)) + be32(argument);
}

class SendVideo : public ::testing::Test {
protected:
    void SetUp() override { qortest::enter_private_network(); }

    std::string movie_file(std::size_t size) {
        // movie_ keeps the expected bytes to compare with what the decoder received.
        movie_ = qortest::byte_pattern(size);
        return dir_.write_file("movie.mpg", movie_).string();
    }

    std::unique_ptr<qortest::Process> start(std::vector<std::string> args, std::vector<std::string> env = {}) {
        args.insert(args.begin(), QORSENDVIDEO_PATH);
        // DISPLAY is unset so the host comes only from the arguments or from env.
        return qortest::Process::start({.argv = args, .env = env, .unset_env = {"DISPLAY"}});
    }

    qortest::RunResult run(std::vector<std::string> args) {
        args.insert(args.begin(), QORSENDVIDEO_PATH);
        // Runs to completion, waiting at most 30 s.
        return qortest::run({.argv = args, .unset_env = {"DISPLAY"}}, 30s);
    }

    qortest::TempDir dir_;
    std::string movie_;
};

// The player's arguments, the handshake and the announcement byte for byte;
// the movie whole and in order in chunks of the granted size; quit ends it.
TEST_F(SendVideo, StreamsTheMovieAndQuits) {
    VideoDecoder decoder;
    std::string file = movie_file(200000);
    auto sender = start({"-h", "127.0.0.1", file, "--", "one", "two", "three"});
    ASSERT_TRUE(decoder.wait_end_chunks(1)) << sender->stderr_text();
    // The player message is byte 3, the length 14, then the three words, each ended by NUL: 4 + 4
    // + 6 bytes.
    EXPECT_EQ(decoder.player_message(), std::string("\x03", 1) + be32(14) + std::string("one\0two\0three\0", 14));
    EXPECT_EQ(decoder.handshake(), std::string(12, '\0'));
    // The body is 12 fixed bytes (the word 2, the size, the 16-bit name length and two zero bytes)
    // plus the file name. Its length is counted after the 4-byte header.
    EXPECT_EQ(decoder.announcement(), std::string("\x01\x04\0\0", 4) + be32(12 + file.size()) + be32(2) + be32(200000) +
                                          be16(file.size()) + std::string(2, '\0') + file);
    EXPECT_TRUE(decoder.movie() == movie_);
    // 200000 is three 65536-byte chunks plus 3392; the empty chunk marks the end.
    EXPECT_EQ(decoder.chunk_lengths(), (std::vector<std::uint32_t>{65536, 65536, 65536, 3392, 0}));
    // Code 1 is quit, as the "Exiting: Quit.." line shows.
    decoder.send_event(1, 0);
    ASSERT_TRUE(sender->wait_exit(10s));
    EXPECT_EQ(sender->exit_status(), 0);
    EXPECT_EQ(sender->stderr_text(), "Exiting: Quit..\n");
}

// A pause that is waiting before the first chunk holds the stream: the
// seek that follows decides where it starts. At the end an empty chunk
// pauses it; play sends one more empty chunk; a seek plays again.
TEST_F(SendVideo, PauseHoldsTheStreamAndSeekResumesAtItsOffset) {
    DecoderScript script;
    script.chunk = 4096;
    // The reply is four zero bytes, the grant 4096, and an event with code 2 that is already
    // waiting before any chunk is sent.
    script.handshake_reply = std::string(4, '\0') + be32(4096) + event(2, 0);
    VideoDecoder decoder(script);
    std::string file = movie_file(50000);
    auto sender = start({"-h", "127.0.0.1", file});
    ASSERT_TRUE(decoder.wait_announcement());
    // Code 3 seeks: the stream starts at 30000, so 20000 bytes arrive before the end chunk.
    decoder.send_event(3, 30000);
    ASSERT_TRUE(decoder.wait_end_chunks(1));
    EXPECT_TRUE(decoder.movie() == movie_.substr(30000)) << decoder.movie().size();
    decoder.send_event(0, 0);  // play at the end: another empty chunk
    ASSERT_TRUE(decoder.wait_end_chunks(2));
    // Play at the end adds an empty chunk but no movie bytes.
    EXPECT_EQ(decoder.movie().size(), 20000u);
    // The second seek sends the last 5000 bytes of the file, then another empty chunk.
    decoder.send_event(3, 45000);
    ASSERT_TRUE(decoder.wait_end_chunks(3));
    EXPECT_TRUE(decoder.movie() == movie_.substr(30000) + movie_.substr(45000));
    decoder.send_event(1, 0);
    ASSERT_TRUE(sender->wait_exit(10s));
    EXPECT_EQ(sender->exit_status(), 0);
}

// A grant above what this side allocates is cut to 1 MiB per chunk.
TEST_F(SendVideo, HugeChunkGrantIsCapped) {
    DecoderScript script;
    script.chunk = 0x7FFFFFFFu;
    VideoDecoder decoder(script);
    std::string file = movie_file(3 * 1024 * 1024 + 5);
    auto sender = start({"-h", "127.0.0.1", file});
    ASSERT_TRUE(decoder.wait_end_chunks(1));
    // A 3 MiB + 5 file at the 1 MiB cap gives three full chunks, a 5-byte chunk and the empty end
    // chunk.
    EXPECT_EQ(decoder.chunk_lengths(), (std::vector<std::uint32_t>{1 << 20, 1 << 20, 1 << 20, 5, 0}));
    EXPECT_TRUE(decoder.movie() == movie_);
    decoder.send_event(1, 0);
    ASSERT_TRUE(sender->wait_exit(10s));
    EXPECT_EQ(sender->exit_status(), 0);
}

TEST_F(SendVideo, StandardInputWithoutAFile) {
    VideoDecoder decoder;
    movie_ = qortest::byte_pattern(70000);
    auto sender = qortest::Process::start({.argv = {QORSENDVIDEO_PATH, "-h", "127.0.0.1"}, .stdin_data = movie_});
    ASSERT_TRUE(decoder.wait_end_chunks(1));
    EXPECT_TRUE(decoder.movie() == movie_);
    // A pipe's size is 0; the body is "stdin" with the standard-input flag.
    EXPECT_EQ(decoder.announcement(),
              std::string("\x01\x04\0\0", 4) + be32(17) + be32(3) + be32(0) + std::string("\0\x05\0\0", 4) + "stdin");
    decoder.send_event(1, 0);
    ASSERT_TRUE(sender->wait_exit(10s));
    EXPECT_EQ(sender->stderr_text(), "No file specified, using stdin.\nExiting: Quit..\n");
}

// Without -h or -d the host is DISPLAY's part before the colon; -d cuts a
// display name the same way; -r asks for statistics at the end and prints them.
TEST_F(SendVideo, HostFromDisplayAndStatistics) {
    DecoderScript script;
    // The last word, 0x01020304, is printed in decimal as 16909060.
    script.stats_reply = be32(1) + be32(2) + be32(3) + be32(4) + be32(5) + be32(6) + be32(7) + be32(0x01020304);
    VideoDecoder decoder(script);
    std::string file = movie_file(1000);
    auto sender = start({"-report_stats", file}, {"DISPLAY=127.0.0.1:0.0"});
    ASSERT_TRUE(decoder.wait_end_chunks(1));
    ASSERT_TRUE(sender->wait_output_contains("Statistics: 1 2 3 4 5 6 7 16909060\n", qortest::Stream::Stderr, 10s));
    EXPECT_EQ(decoder.stats_requests(), 1);
    decoder.send_event(1, 0);
    ASSERT_TRUE(sender->wait_exit(10s));
    EXPECT_EQ(sender->exit_status(), 0);
}

TEST_F(SendVideo, DisplayNameAfterMinusD) {
    VideoDecoder decoder;
    std::string file = movie_file(10);
    auto sender = start({"-display", "127.0.0.1:0", "-x", file});
    ASSERT_TRUE(decoder.wait_end_chunks(1));
    EXPECT_TRUE(decoder.movie() == movie_);  // the later word is the file
    decoder.send_event(1, 0);
    ASSERT_TRUE(sender->wait_exit(10s));
    EXPECT_EQ(sender->exit_status(), 0);
}

// The decoder closing once everything was sent is a clean end; closing
// before, or an event out of range or cut short, is a failure. The
// "Exiting" line is printed either way.
struct EndCase {
    const char* name;
    std::size_t size;
    // Bytes go on the data connection after the first chunk; an empty string means the connection
    // is closed instead.
    std::string bytes;  // sent on the data connection after the first chunk; empty: close
    int status;
    std::string err;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class SendVideoEnd : public SendVideo, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SendVideoEnd, EndsWithItsStatus) {
    const EndCase& c = GetParam();
    DecoderScript script;
    // A small read buffer on the fake.
    script.read_buffer = 4096;
    VideoDecoder decoder(script);
    std::string file = movie_file(c.size);
    auto sender = start({"-h", "127.0.0.1", file});
    // Waits for the first 64 KiB, or for the whole movie if it is smaller. A small movie also
    // waits for the end chunk, so the closure or event comes after everything was sent.
    ASSERT_TRUE(decoder.wait_movie(std::min<std::size_t>(c.size, 65536)));
    if (c.size < 65536) {
        ASSERT_TRUE(decoder.wait_end_chunks(1));
    }
    if (c.bytes.empty())
        decoder.close_data();
    else
        decoder.send_data_bytes(c.bytes);
    ASSERT_TRUE(sender->wait_exit(10s));
    EXPECT_EQ(sender->exit_status(), c.status);
    if (c.err.empty()) {
        // The text after "Exiting: " varies when the close comes mid-stream, so only that prefix
        // is checked.
        EXPECT_NE(sender->stderr_text().find("Exiting: "), std::string::npos);
    } else {
        EXPECT_EQ(sender->stderr_text(), c.err);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, SendVideoEnd,
    ::testing::Values(EndCase{"ClosesAfterTheWholeMovie", 1000, "", 0, "Exiting: ERROR: reading sendvideo event.\n"},
                      EndCase{"ClosesDuringTheMovie", 64 << 20, "", 1, ""},
                      EndCase{"UnknownEventCode", 1000, event(9, 0), 1, "Exiting: Unknown event code: 9..\n"},
                      EndCase{"NegativeEventCode", 1000, event(-1, 0), 1, "Exiting: Unknown event code: -1..\n"},
                      EndCase{"EventCutShort", 1000, std::string("\0\0\0", 3), 1,
                              "Exiting: ERROR: reading sendvideo event.\n"},
                      EndCase{"SeekPastTheEnd", 1000, event(3, 0xFFFFFFF0u) + event(1, 0), 0, "Exiting: Quit..\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Failures before streaming: the library's text, the fatal line, status 255.
struct StartCase {
    const char* name;
    DecoderScript script;
    std::string err;
    int status;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class SendVideoStart : public SendVideo, public ::testing::WithParamInterface<StartCase> {};

// Sets how the fake answers the player and handshake steps, and the bytes it replies with to the
// handshake.
DecoderScript with(Answer player, Answer handshake, std::string reply = "") {
    DecoderScript script;
    script.player = player;
    script.handshake = handshake;
    script.handshake_reply = std::move(reply);
    return script;
}

TEST_P(SendVideoStart, ReportsAndEnds) {
    const StartCase& c = GetParam();
    VideoDecoder decoder(c.script);
    std::string file = movie_file(100);
    auto sender = start({"-h", "127.0.0.1", file});
    // Cases that end with status 0 stream the movie, so the test must send quit.
    if (c.status == 0) {
        ASSERT_TRUE(decoder.wait_end_chunks(1)) << sender->stderr_text();
        decoder.send_event(1, 0);
    }
    ASSERT_TRUE(sender->wait_exit(20s));
    EXPECT_EQ(sender->exit_status(), c.status);
    EXPECT_EQ(sender->stderr_text(), c.err);
    if (c.status != 0) {  // nothing of the movie went out
        // With the handshake Absent there is no data connection to wait on.
        if (c.script.handshake != Answer::Absent) {
            ASSERT_TRUE(decoder.wait_data_closed());
        }
        EXPECT_TRUE(decoder.chunk_lengths().empty());
    }
}

const std::string kConnectFailed = "Fatal error: Failed to connect to videodecoder.\n";

INSTANTIATE_TEST_SUITE_P(
    Decoder, SendVideoStart,
    ::testing::Values(
        StartCase{"HandshakeStalls", with(Answer::Reply, Answer::Stall),
                  "ERROR: reading initial sendvideo header reply.\n" + kConnectFailed, 255},
        StartCase{"HandshakeClosed", with(Answer::Reply, Answer::Close),
                  "ERROR: reading initial sendvideo header reply.\n" + kConnectFailed, 255},
        StartCase{"HandshakeRefused", with(Answer::Reply, Answer::Reply, std::string("\x01\0\0\0\0\0\x10\0", 8)),
                  "ERROR: setting up sendvideo connection\n" + kConnectFailed, 255},
        StartCase{"HandshakeCutShort", with(Answer::Reply, Answer::Reply, std::string("\0\0\0", 3)),
                  "ERROR: reading initial sendvideo header reply.\n" + kConnectFailed, 255},
        StartCase{"NoDataPort", with(Answer::Reply, Answer::Absent),
                  "Can't get connection to \"127.0.0.1\" on port 6747 -- exiting\n\n" + kConnectFailed, 255},
        StartCase{"ZeroChunk", with(Answer::Reply, Answer::Reply, std::string(8, '\0')),
                  "Exiting: One or more parameters is invalid..\n", 1},
        // Grants with the top bit set are sizes below 0, not huge ones.
        StartCase{"NegativeChunk", with(Answer::Reply, Answer::Reply, std::string(4, '\0') + be32(0xFFFFFFFFu)),
                  "Exiting: One or more parameters is invalid..\n", 1},
        StartCase{"MostNegativeChunk", with(Answer::Reply, Answer::Reply, std::string(4, '\0') + be32(0x80000000u)),
                  "Exiting: One or more parameters is invalid..\n", 1},
        StartCase{"PlayerStalls", with(Answer::Stall, Answer::Reply),
                  "Waiting for reply from decoder, Select timed out after 1 seconds.\n"
                  "Exiting: Quit..\n",
                  0},
        StartCase{"PlayerCloses", with(Answer::Close, Answer::Reply),
                  "Waiting for reply, read failed rc=0, errno=0.\n\nExiting: Quit..\n", 0},
        StartCase{"NoPlayerPort", with(Answer::Absent, Answer::Reply),
                  "Can't get connection to \"127.0.0.1\" on port 6746 -- exiting\n\n"
                  "Exiting: Quit..\n",
                  0}),
    [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class SendVideoUsage : public SendVideo, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(SendVideoUsage, PrintsAndEnds) {
    const UsageCase& c = GetParam();
    auto result = run(c.args);
    EXPECT_EQ(result.exit_status, 255);
    std::string usage = std::string("Usage: ") + QORSENDVIDEO_PATH +
                        " -hostname <hostname> -report_stats [file] [-- video player arguments]\n";
    // An empty err means the usage line is expected.
    EXPECT_EQ(result.stderr_text, c.err.empty() ? usage : c.err);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, SendVideoUsage,
                         ::testing::Values(UsageCase{"HostWithoutValue", {"movie", "-h"}, ""},
                                           UsageCase{"DisplayWithoutValue", {"movie", "-display"}, ""},
                                           UsageCase{"NoPlayerArguments", {"-h", "127.0.0.1", "movie", "--"}, ""},
                                           UsageCase{"NoHostAnywhere",
                                                     {"movie"},
                                                     "No hostname specified, no connection possible.\n"
                                                     "No hostname specified, no connection possible.\n"
                                                     "Fatal error: Failed to connect to videodecoder.\n"},
                                           UsageCase{
                                               "UnresolvableHost",
                                               {"-h", "127.0.0.1:0", "movie"},
                                               "QORlibvideo: Unable to resolve hostname \"127.0.0.1:0\"\n"
                                               "Can't get connection to \"127.0.0.1:0\" on port 6746 -- exiting\n\n"
                                               "QORlibvideo: Unable to resolve hostname \"127.0.0.1:0\"\n"
                                               "Can't get connection to \"127.0.0.1:0\" on port 6747 -- exiting\n\n"
                                               "Fatal error: Failed to connect to videodecoder.\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be streamed is refused before anything is announced.
TEST_F(SendVideo, MovieThatCannotBeOpened) {
    // A missing file and a directory are refused with the same text, with status 255 and no
    // announcement.
    for (std::string file : {(dir_.path() / "missing.mpg").string(), dir_.path().string()}) {
        VideoDecoder decoder;
        auto result = run({"-h", "127.0.0.1", file});
        EXPECT_EQ(result.exit_status, 255);
        EXPECT_EQ(result.stderr_text,
                  "Can't open file \"" + file + "\" to read\n\nFatal error: Failed to open movie.\n");
        EXPECT_EQ(decoder.announcement(), "");
    }
}

}  // namespace
