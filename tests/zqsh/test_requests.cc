// The terminal request service against real files: every operation with
// the wire replies it gives, sequence numbers, reply framing, and hostile
// frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/zqsh/request_client.h"

#include <X11/Xatom.h>
#include <pwd.h>

namespace zqshtest {
namespace {

namespace fs = std::filesystem;
using zqshd::Bytes;

// Same drive form as the file service's: "/C" in front of an absolute host path.
std::string Slash(const fs::path& p) { return "/C" + p.string(); }

// A reply whose first byte, the status, is 0, followed by rest. For example, Ok({0, 0, 0, 0}) is
// five zero bytes.
Bytes Ok(std::initializer_list<uint8_t> rest = {}) {
    Bytes b{0};
    b.insert(b.end(), rest);
    return b;
}

class ZqshRequests : public ::testing::Test {
protected:
    ZqshFixture fx;
    qortest::TempDir dir;
};

TEST_F(ZqshRequests, HelloCarriesTheWindowAndTheFirstSequenceNumber) {
    RequestSession s(fx);
    // The hello starts with the bytes 2 and 1. Byte 3 is the first expected sequence number, and
    // the big-endian word at offset 4 is the session's window.
    EXPECT_EQ((*s.hello)[0], 2);
    EXPECT_EQ((*s.hello)[1], 1);
    EXPECT_EQ(qortest::be32_at(Bytes(s.hello->begin(), s.hello->end()), 4), s.session.window);
    // A request with another sequence number is dropped; the expected one
    // is answered with the next number.
    uint8_t expected = (*s.hello)[3];
    // This request goes out with id 9 and the sequence one past the expected one. It gets no
    // answer, so the Call with id 7 gets the first reply.
    fx.daemon().SendRequest(s.session.window, 9, static_cast<uint8_t>(expected + 1), Op(4));
    auto reply = s.Call(Op(4), 7);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, 7);
    // The reply's number is one past the one expected, taken modulo 255. So 254 is followed by 0,
    // as the next test checks.
    EXPECT_EQ(reply->sequence, (expected + 1) % 255);
    EXPECT_EQ(reply->data, Ok());
}

TEST_F(ZqshRequests, SequenceNumbersWrapAfter254AndRepeatsAreDropped) {
    // The loop keeps calling operation 10 until the daemon expects 254, so the next reply's number
    // wraps to 0.
    RequestSession s(fx);
    while (fx.daemon().expected_sequence() != 254) ASSERT_TRUE(s.Call(Op(10)));
    auto reply = s.Call(Op(10));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sequence, 0);
    // The old number again: no reply; the next request shows nothing came.
    fx.daemon().SendRequest(s.session.window, 5, 254, Op(10));
    // The repeat used id 5 and the old number 254. The next reply still has id 6 and number 1, so
    // the repeat was not answered and did not use up a number.
    auto next = s.Call(Op(4), 6);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, 6);
    EXPECT_EQ(next->sequence, 1);
}

TEST_F(ZqshRequests, FileAndDirectoryOperations) {
    RequestSession s(fx);
    fs::path a = dir.write_file("a", "hello"), b = dir.path() / "b", sub = dir.path() / "sub";
    fs::path full = dir.path() / "full";
    fs::create_directory(full);
    dir.write_file("full/x", "x");

    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;
    };
    // Appends a big-endian 32-bit number after a request's path, for the operations that take one.
    auto with_be32 = [](Bytes b, uint32_t v) {
        qortest::append_be32(b, v);
        return b;
    };
    // The cases run in order on shared files. a is renamed to b, so later cases on a see it
    // missing. The failed rename of full/x onto b leaves x, as checked below. Mode 4 is given a
    // host path without "/C". 0xFFFFFFFF is -1 as an int32. The extra "ignored" string after
    // mkdir's path is accepted. A path with no NUL and a two-byte operand after operation 13 are
    // both rejected.
    std::vector<Case> cases = {
        {"rename", Op(3, {Slash(a), Slash(b)}), Ok()},
        {"rename missing", Op(3, {Slash(a), Slash(b)}), Error(2)},
        {"rename never replaces", Op(3, {Slash(full / "x"), Slash(b)}), Error(17)},
        {"access exists", with_be32(Op(11, {Slash(b)}), 0), Ok()},
        {"access mode 4", with_be32(Op(11, {b.string()}), 4), Ok()},
        {"access write", with_be32(Op(11, {Slash(b)}), 1), Ok()},
        {"access mode 2", with_be32(Op(11, {Slash(b)}), 2), Error(13)},
        {"access missing", with_be32(Op(11, {Slash(a)}), 0), Error(2)},
        {"truncate", with_be32(Op(5, {Slash(b)}), 2), Ok()},
        {"truncate negative", with_be32(Op(5, {Slash(b)}), 0xFFFFFFFF), Error(22)},
        {"truncate missing", with_be32(Op(5, {Slash(a)}), 0), Error(2)},
        {"mkdir", Op(17, {Slash(sub), "ignored"}), Ok()},
        {"mkdir exists", Op(17, {Slash(sub)}), Error(17)},
        {"rmdir not empty", Op(16, {Slash(full)}), Error(66)},
        {"rmdir", Op(16, {Slash(sub)}), Ok()},
        {"rmdir missing", Op(16, {Slash(sub)}), Error(2)},
        {"delete", Op(18, {Slash(b)}), Ok()},
        {"delete missing", Op(18, {Slash(b)}), Error(2)},
        {"delete a directory", Op(18, {Slash(full)}), Error(13)},
        {"another drive", Op(18, {"/D/x"}), Error(2)},
        {"path without its NUL", Bytes{18, 'x', 'y'}, Error(22)},
        {"number cut short", Bytes{13, 0, 0}, Error(22)},
    };
    // s.Data sends one request and returns its reply bytes: the status byte and whatever follows.
    for (const Case& c : cases) EXPECT_EQ(s.Data(c.request), c.reply) << c.what;
    // x still holds its one byte, so the refused rename onto b did not touch it.
    EXPECT_EQ(fs::file_size(full / "x"), 1u);
    EXPECT_FALSE(fs::exists(a));
}

TEST_F(ZqshRequests, TruncateToZeroEmptiesTheFile) {
    RequestSession s(fx);
    fs::path f = dir.write_file("f", "0123456789");
    // The number after the path is the new length. 4 keeps "0123", and then 0 empties the file.
    Bytes request = Op(5, {Slash(f)});
    qortest::append_be32(request, 4);
    EXPECT_EQ(s.Data(request), Ok());
    EXPECT_EQ(ReadFile(f), "0123");
    request = Op(5, {Slash(f)});
    qortest::append_be32(request, 0);
    EXPECT_EQ(s.Data(request), Ok());
    EXPECT_EQ(fs::file_size(f), 0u);
}

TEST_F(ZqshRequests, OperationsWithoutAnActionAndUnknownOnes) {
    RequestSession s(fx);
    struct Case {
        uint8_t op;
        Bytes reply;
    } cases[] = {{2, Error(91)}, {20, Error(91)}, {0x80, Error(91)}, {0xFF, Error(91)}, {8, Error(90)},
                 {9, Error(90)}, {15, Error(90)}, {19, Error(90)},   {4, Ok()},         {10, Ok()}};
    // Each request is the operation byte alone, with nothing after it. Operations 4 and 10 answer
    // with the status byte only.
    for (const Case& c : cases) EXPECT_EQ(s.Data(Bytes{c.op}), c.reply) << int(c.op);
}

TEST_F(ZqshRequests, CommandsRunThroughTheShell) {
    RequestSession s(fx);
    fs::path out = dir.path() / "out";
    // The shell exits with 3, but the reply is Ok followed by a zero word. The file written by
    // echo shows the command did run.
    EXPECT_EQ(s.Data(Op(0, {"echo ran > '" + out.string() + "'; exit 3"})), Ok({0, 0, 0, 0}));
    EXPECT_EQ(ReadFile(out), "ran\n");
}

TEST_F(ZqshRequests, ProcessesStartAndAreWaitedForByHandle) {
    RequestSession s(fx);
    // Operation 1 carries the program path, then a big-endian argument count, then each argument
    // ended by a NUL.
    auto start = [&](std::vector<std::string> args) {
        Bytes request = Op(1, {"/bin/sh"});
        qortest::append_be32(request, static_cast<uint32_t>(args.size()));
        for (const auto& a : args) {
            request.insert(request.end(), a.begin(), a.end());
            request.push_back(0);
        }
        return s.Data(request);
    };
    // Operation 13 carries the handle and then the flags, both as big-endian words.
    auto wait = [&](uint32_t handle, uint32_t flags) {
        Bytes request{13};
        qortest::append_be32(request, handle);
        qortest::append_be32(request, flags);
        return s.Data(request);
    };
    // A wait's reply: the exit code, then the wait's own result word.
    auto waited = [](uint32_t code, uint32_t state) {
        // The exit code and the second word are each appended big-endian after the zero status
        // byte.
        Bytes reply = Ok();
        qortest::append_be32(reply, code);
        qortest::append_be32(reply, state);
        return reply;
    };
    Bytes exits = start({"/bin/sh", "-c", "\"exit 3\""});
    // The 9-byte reply is the status byte, the handle as the big-endian word at offset 1, and one
    // more word.
    ASSERT_EQ(exits.size(), 9u);
    ASSERT_EQ(exits[0], 0);
    uint32_t handle = qortest::be32_at(exits, 1);
    EXPECT_NE(handle, 0u);
    // Waiting twice on the same finished process, with flags 0 and then 1, gives exit code 3 both
    // times.
    EXPECT_EQ(wait(handle, 0), waited(3, 0));
    EXPECT_EQ(wait(handle, 1), waited(3, 0));  // the handle outlives its process

    Bytes killed = start({"/bin/sh", "-c", "\"kill -9 $$\""});
    ASSERT_EQ(killed.size(), 9u);
    // A process killed by signal 9 reports 137, which is 128 + 9.
    EXPECT_EQ(wait(qortest::be32_at(killed, 1), 0), waited(137, 0));

    Bytes runs = start({"/bin/sh", "-c", "\"sleep 60\""});
    ASSERT_EQ(runs.size(), 9u);
    // With flags 1, the process still sleeping answers 259 and 258 instead of an exit code.
    EXPECT_EQ(wait(qortest::be32_at(runs, 1), 1), waited(259, 258));

    // Handles 0 and 0xFFFFFFFF, and flags 2, answer 22. A handle the service never gave out
    // answers 6.
    EXPECT_EQ(wait(0, 0), Error(22));
    EXPECT_EQ(wait(0xFFFFFFFF, 0), Error(22));
    EXPECT_EQ(wait(handle, 2), Error(22));
    EXPECT_EQ(wait(handle + 1, 0), Error(6));  // no such handle
    EXPECT_EQ(start({}), Error(22));
    EXPECT_EQ(start({"/nonexistent/prog"}), Error(2));
    // The stderr log shows the program and argv with every '/' turned into '\' and the arguments
    // joined by spaces, with the quotes kept.
    EXPECT_TRUE(s.zqsh->wait_output_contains("fork command :\\bin\\sh, argv \\bin\\sh -c \"exit 3\"\n",
                                             qortest::Stream::Stderr, 5s))
        << s.zqsh->stderr_text();
}

TEST_F(ZqshRequests, CurrentDirectoryTemporaryNameDiskSpace) {
    // The path is made canonical so that the reply's directory can be compared byte for byte.
    fs::path cwd = fs::canonical(dir.path());
    RequestSession s(fx, {}, cwd.string());
    // The four bytes after operation 12 are 0, 1, 0, 0, which is 256 read little-endian. The reply
    // is the current directory in drive form, ended by a NUL. A single byte after the operation
    // answers 22.
    Bytes size_le{12, 0, 1, 0, 0};
    Bytes expected = Ok();
    std::string slash = Slash(cwd);
    expected.insert(expected.end(), slash.begin(), slash.end());
    expected.push_back(0);
    EXPECT_EQ(s.Data(size_le), expected);
    EXPECT_EQ(s.Data(Bytes{12, 0}), Error(22));

    Bytes temp = s.Data(Op(6));
    ASSERT_GT(temp.size(), 2u);
    // The name lies between the status byte and the trailing NUL. substr(2) below drops "/C" to
    // get the host path, which must not exist yet.
    std::string name(temp.begin() + 1, temp.end() - 1);
    EXPECT_EQ(name.rfind(slash + "/rt", 0), 0u) << name;
    EXPECT_FALSE(fs::exists(name.substr(2)));

    Bytes disk = s.Data(Op(14, {slash}));
    // The 37 bytes are the status byte plus nine big-endian words at offsets 1, 5, and so on up to
    // 33.
    ASSERT_EQ(disk.size(), 37u);
    EXPECT_EQ(disk[0], 0);
    EXPECT_EQ(qortest::be32_at(disk, 1), 0u);
    EXPECT_GT(qortest::be32_at(disk, 5), 0u);                           // bytes per cluster
    EXPECT_GE(qortest::be32_at(disk, 9), qortest::be32_at(disk, 13));   // total >= free
    EXPECT_EQ(qortest::be32_at(disk, 13), qortest::be32_at(disk, 17));  // free twice
    for (std::size_t at : {21, 25, 29, 33}) EXPECT_EQ(qortest::be32_at(disk, at), 0u);
    EXPECT_EQ(s.Data(Op(14, {slash + "/missing"})), Error(2));
    EXPECT_EQ(s.Data(Op(14, {"/D/x"})), Error(3));  // Win32 path-not-found
}

TEST_F(ZqshRequests, UserEntryAndRepliesFramedBySize) {
    // The entry is the name, the home and 15 bytes; with the status byte a
    // home of 44 bytes makes a 64-byte reply (framed) and 45 one of 65 (the
    // property); a home past the property's 512 bytes is an error.
    std::string name = getpwuid(geteuid())->pw_name;
    struct Case {
        std::size_t reply_size;
        bool via_property;
        int first_kind;
        int first_length;
    } cases[] = {{64, false, 25, 80}, {65, true, 2, -1}, {512, true, 2, -1}};
    for (const Case& c : cases) {
        // With the leading slash, home is reply_size - 16 - name.size() bytes long. The reply is
        // then 1 + name + 13 + home + 2 bytes, which equals reply_size; for 64 bytes that is 1 +
        // name + 13 + (48 - name) + 2.
        std::string home = "/" + std::string(c.reply_size - 16 - name.size() - 1, 'h');
        RequestSession s(fx, {"HOME=" + home});
        auto reply = s.Call(Op(7));
        ASSERT_TRUE(reply);
        Bytes expected = Ok();
        expected.insert(expected.end(), name.begin(), name.end());
        expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        expected.insert(expected.end(), home.begin(), home.end());
        expected.insert(expected.end(), {0, 0});
        EXPECT_EQ(reply->data, expected);
        EXPECT_EQ(reply->data.size(), c.reply_size);
        // A 64-byte reply comes in frames whose first frame has kind 25 and 80 in byte 2. The 65-
        // and 512-byte replies come through the property, and their first frame has kind 2.
        EXPECT_EQ(reply->via_property, c.via_property);
        EXPECT_EQ(reply->frames.front()[0], c.first_kind);
        if (c.first_length >= 0) {
            EXPECT_EQ(reply->frames.front()[2], c.first_length);
        }
    }
    // A home of 601 bytes is past the property's 512-byte limit and answers 34.
    RequestSession s(fx, {"HOME=/" + std::string(600, 'h')});
    EXPECT_EQ(s.Data(Op(7)), Error(34));
}

TEST_F(ZqshRequests, ChunkedAndPropertyRequests) {
    RequestSession s(fx);
    fs::path deep = dir.path() / "d";
    // 1 + 2 + path + 1 bytes: a chunked request of more than 16 bytes.
    ASSERT_LE(Op(17, {Slash(deep)}).size(), 64u);
    EXPECT_EQ(s.Data(Op(17, {Slash(deep)})), Ok());
    EXPECT_TRUE(fs::is_directory(deep));
    // Over 64 bytes it goes through the property.
    fs::path deeper = deep / std::string(100, 'e');
    EXPECT_EQ(s.Data(Op(17, {Slash(deeper)})), Ok());
    EXPECT_TRUE(fs::is_directory(deeper));
}

TEST_F(ZqshRequests, PathsPastSixtyFourCharactersInFramesAndTheProperty) {
    using zqshd::Framing;
    RequestSession s(fx);
    // Slash-form paths of exactly 65 characters, and folders nested under
    // one of them down to 250.
    const std::string base = Slash(dir.path());
    // exactly builds base + "/" + fill, with fill sized so the whole string is n characters long.
    // A 20-character base gives 44 fill characters for n = 65.
    ASSERT_LE(base.size(), 30u) << "a shorter TMPDIR is needed: " << base;
    auto exactly = [&](std::size_t n, char fill) { return base + "/" + std::string(n - base.size() - 1, fill); };
    const std::string d65 = exactly(65, 'd'), r65 = exactly(65, 'r'), f65 = exactly(65, 'f');
    // The substr drops the base and its slash, leaving the name relative to dir.
    dir.write_file(f65.substr(base.size() + 1), "x");
    std::vector<std::string> nested{d65};
    // Each step appends "/" plus min(60, 249 - size) 'n' characters. Once fewer than 60 remain,
    // the new size is size + 1 + 249 - size = 250 exactly.
    while (nested.back().size() < 250)
        nested.push_back(nested.back() + "/" + std::string(std::min<std::size_t>(60, 249 - nested.back().size()), 'n'));
    // moved swaps the last character for 'm', so it is also 250 characters long.
    const std::string deep = nested.back(), moved = deep.substr(0, deep.size() - 1) + "m";
    ASSERT_EQ(deep.size(), 250u);
    // Operation 11 with mode 0, as in the access cases, tells whether a path exists.
    auto test_path = [](const std::string& p) {
        Bytes request = Op(11, {p});
        qortest::append_be32(request, 0);
        return request;
    };

    struct Case {
        std::string what;
        Framing framing;
        Bytes request;
        Bytes reply;
    };
    std::vector<Case> cases = {
        {"make a folder, frames", Framing::Frames, Op(17, {d65}), Ok()},
        {"test it, frames", Framing::Frames, test_path(d65), Ok()},
        {"rename it, frames", Framing::Frames, Op(3, {d65, base + "/s"}), Ok()},
        {"rename it back, property", Framing::Property, Op(3, {base + "/s", d65}), Ok()},
        {"rename to another 65, property", Framing::Property, Op(3, {d65, r65}), Ok()},
        {"remove it, frames", Framing::Frames, Op(16, {r65}), Ok()},
        {"it is gone, frames", Framing::Frames, test_path(r65), Error(2)},
        {"delete a file, frames", Framing::Frames, Op(18, {f65}), Ok()},
    };
    // d65 was renamed to r65 and then removed above, so making nested[0] again succeeds, and each
    // deeper folder follows.
    for (const std::string& folder : nested)
        cases.push_back(
            {"make " + std::to_string(folder.size()) + ", property", Framing::Property, Op(17, {folder}), Ok()});
    cases.push_back({"test 250, property", Framing::Property, test_path(deep), Ok()});
    cases.push_back({"rename 250 to 250, property", Framing::Property, Op(3, {deep, moved}), Ok()});
    cases.push_back({"the old name is gone", Framing::Property, test_path(deep), Error(2)});
    cases.push_back({"remove 250, property", Framing::Property, Op(16, {moved}), Ok()});
    for (const Case& c : cases) {
        // Frames carry at most 99 bytes (a first frame's length byte is signed).
        if (c.framing == Framing::Frames) {
            // A request longer than 99 bytes would not fit in frames, so it fails here before
            // anything is sent.
            ASSERT_LE(c.request.size(), 99u) << c.what;
        }
        EXPECT_EQ(s.Data(c.request, c.framing), c.reply) << c.what;
    }
    // The substr(2) calls turn drive-form paths back into host paths. d65 and the chain above the
    // removed 250-character folder remain.
    EXPECT_TRUE(fs::is_directory(d65.substr(2)));
    EXPECT_FALSE(fs::exists(f65.substr(2)));
    EXPECT_FALSE(fs::exists(moved.substr(2)));
    // nested[size - 2] is the parent of the folder that was renamed and then removed.
    EXPECT_TRUE(fs::is_directory(nested[nested.size() - 2].substr(2)));
}

TEST_F(ZqshRequests, HostileFramesAreDroppedAndTheServiceStaysUp) {
    RequestSession s(fx);
    Window w = s.session.window;
    uint8_t seq = fx.daemon().expected_sequence();
    // A raw frame: the kind, the byte 1, the length, the currently expected sequence number, then
    // fill bytes.
    auto frame = [&](uint8_t kind, uint8_t length, uint8_t fill) {
        zqshd::Frame f{};
        f[0] = kind;
        f[1] = 1;
        f[2] = length;
        f[3] = seq;
        std::fill(f.begin() + 4, f.end(), fill);
        return f;
    };
    // Lengths out of range, negative, unknown kinds, a continuation
    // without a start, a start never continued, format 32.
    for (auto f : {frame(4, 0, 10), frame(4, 0x90, 10), frame(4, 17, 10), frame(8, 16, 10), frame(24, 0xFF, 10),
                   frame(24, 120, 10), frame(12, 4, 10), frame(0, 4, 10), frame(36, 4, 10)})
        fx.daemon().SendFrame(w, f);
    // This frame is sent with format 32 instead of the default.
    fx.daemon().SendFrame(w, frame(4, 1, 10), 32);
    // A property request longer than the request buffer, and one too short.
    fx.daemon().SendPropertyRequest(w, 1, seq, Bytes(2000, 10));
    // Four bytes are written straight into the request property.
    Bytes tiny{32, 1, seq, 0};
    XChangeProperty(fx.daemon().display(), w, fx.daemon().atom("_VRN_REXD_REQ_DATA"), XA_STRING, 8, PropModeReplace,
                    tiny.data(), static_cast<int>(tiny.size()));
    // None of them was answered: the next request gets the first reply.
    auto reply = s.Call(Op(4), 42);
    // The Call with id 42 gets an Ok reply. So none of the frames above was answered or used up
    // the expected sequence number.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, 42);
    EXPECT_EQ(reply->data, Ok());
    EXPECT_TRUE(s.zqsh->running());
}

TEST_F(ZqshRequests, ServiceStaysOffWithoutItsWindow) {
    ZqshFixture plain(zqshd::DaemonOptions{true, false, std::nullopt});
    // Under this daemon, zqsh started with just "x" still reports a session and exits with the
    // status the daemon sends, here 4.
    auto zqsh = plain.Start({"x"});
    auto session = plain.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    plain.daemon().SendExit(session->window, 4);
    ASSERT_TRUE(zqsh->wait_exit(10s));
    EXPECT_EQ(zqsh->exit_status(), 4);
}

TEST_F(ZqshRequests, GoodbyeBeforeExit) {
    auto s = std::make_unique<RequestSession>(fx);
    Window w = s->session.window;
    // Destroying the session object must lead the daemon to receive control message 6. Its
    // big-endian word at offset 4 names the same window.
    s.reset();
    auto bye = fx.daemon().WaitForControl(6);
    ASSERT_TRUE(bye);
    EXPECT_EQ(qortest::be32_at(Bytes(bye->begin(), bye->end()), 4), w);
}

}  // namespace
}  // namespace zqshtest
