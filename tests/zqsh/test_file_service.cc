// The TCP file service of access method "zqsh": the terminal's reads,
// writes, listings and errors over TCP, only from the X connection's peer.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "tests/peers/zqsh_file_client.h"
#include "tests/zqsh/zqsh_fixture.h"

namespace zqshtest {
namespace {

namespace fs = std::filesystem;
using zqshfs::Bytes;
using zqshfs::Client;

// The open modes are the low values and the flag bits are ORed onto them. For example, kReadWrite
// | kCreate | kTruncate is 2 | 0x200 | 0x400 = 0x602.
constexpr uint32_t kRead = 0, kWrite = 1, kReadWrite = 2;
constexpr uint32_t kCreate = 0x200, kTruncate = 0x400, kListing = 0x1000, kDirectory = 0x2000;

// Puts a host path into the service's drive form by prefixing "/C", so "/tmp/x" is sent as
// "/C/tmp/x". Every path given here is absolute, so its own leading slash follows the drive
// letter.
std::string Slash(const fs::path& p) { return "/C" + p.string(); }

// A fixed seed gives the same content on every run. Each byte keeps only the low 8 bits of one
// generator output.
Bytes RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(gen());
    return out;
}

// Each test runs zqsh with "-access zqsh" and "sleep 100" as its command. It waits for the
// fixture's daemon to report the session and takes the file service's TCP port from that session,
// then talks to the service through zqshfs::Client connections.
class ZqshFileService : public ::testing::Test {
protected:
    void SetUp() override {
        // prefix is empty for this class. A subclass fills it in its constructor, which runs
        // before SetUp, to put another command in front of zqsh.
        zqsh = fx.Start(ZqshOptions{{"-access", "zqsh", "sleep", "100"}, {}, {}, prefix});
        auto s = fx.daemon().WaitForSession();
        ASSERT_TRUE(s) << zqsh->stderr_text();
        session = *s;
        // Without a published port there is nothing to connect to, so the test stops here rather
        // than dialling port 0.
        ASSERT_TRUE(session.port) << zqsh->stderr_text();
        port = static_cast<uint16_t>(*session.port);
    }
    // A test that made zqsh exit early fails here, because running() is checked before the daemon
    // sends the exit. The exit code 0 sent by the daemon must come back as the process status.
    void TearDown() override {
        EXPECT_TRUE(zqsh->running()) << zqsh->stderr_text();
        fx.daemon().SendExit(session.window, 0);
        EXPECT_TRUE(zqsh->wait_exit(10s));
        EXPECT_EQ(zqsh->exit_status(), 0);
    }
    // Unlike Client::Connect, a failed connection throws, so test bodies can use the returned
    // Client directly. rcvbuf 0 is passed through unchanged and is the value used wherever no
    // small receive buffer is wanted.
    Client Connect(int rcvbuf = 0) {
        auto c = Client::Connect(port, "", rcvbuf);
        if (!c) throw std::runtime_error("cannot connect to the file service");
        return std::move(*c);
    }

    // Command words run in front of zqsh's own command line; see ZqshFileServiceFewDescriptors.
    std::vector<std::string> prefix;
    ZqshFixture fx;
    qortest::TempDir dir;
    std::unique_ptr<qortest::Process> zqsh;
    zqshd::Session session;
    uint16_t port = 0;
};

TEST_F(ZqshFileService, PublishesTheXConnectionsLocalAddressAndListensOnlyThere) {
    EXPECT_EQ(session.host, 0x7F000001u);
    EXPECT_EQ(session.Env("VRNZQ_ACCESS"), "10");
    // 0x400 is 1024, so the port lies above the privileged range.
    EXPECT_GE(port, 0x400);
    // Bound to 127.0.0.1 only: another loopback address has no listener.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.3", &to.sin_addr);
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    close(fd);
}

TEST_F(ZqshFileService, ConnectionFromAnotherAddressIsRefused) {
    auto c = Client::Connect(port, "127.0.0.2");
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->Closed());
    EXPECT_TRUE(zqsh->wait_output_contains("Invalid IP Address : for zqsh access", qortest::Stream::Stderr, 10s));
}

TEST_F(ZqshFileService, ReadsASixteenMebibyteFileToItsEnd) {
    // 16 << 20 is 16 MiB of seeded random bytes, read back whole for each count below.
    Bytes content = RandomBytes(16 << 20, 1);
    fs::path f = dir.write_file("big", std::string(content.begin(), content.end()));
    // Three counts are tried: 8 KiB, 64 KiB and 4 MiB. Only the 4 MiB one is over 1 << 20, so only
    // it gets the 4096-byte receive buffer.
    for (int32_t count : {8 << 10, 64 << 10, 4 << 20}) {
        // A small receive buffer makes the service queue what the socket
        // does not take at once.
        Client c = Connect(count > (1 << 20) ? 4096 : 0);
        auto open = c.Open(Slash(f), kRead);
        ASSERT_TRUE(open);
        ASSERT_EQ(open->result, 0);
        EXPECT_EQ(open->size, 16u << 20);
        EXPECT_NE(open->handle, 0u);
        Bytes got;
        while (true) {
            auto data = c.Read(open->handle, count);
            ASSERT_TRUE(data) << count;
            // An empty reply marks the end of the file and ends the loop.
            if (data->empty()) break;
            // A reply holds at most the count asked for and never more than 1 MiB. A 4 MiB request
            // therefore comes back as pieces of at most 1 MiB each.
            EXPECT_LE(data->size(), static_cast<std::size_t>(std::min(count, 1 << 20)));
            got.insert(got.end(), data->begin(), data->end());
        }
        EXPECT_TRUE(got == content) << count;
        // Operation 2 on the handle answers 0, after which the service closes the connection. That
        // is why each count opens a fresh Client.
        ASSERT_TRUE(c.SendRequest(2, 0, open->handle));
        EXPECT_EQ(c.Result(), 0);
        EXPECT_TRUE(c.Closed());
    }
}

TEST_F(ZqshFileService, WritesSeeksTruncatesAndStats) {
    fs::path f = dir.path() / "new";
    Client c = Connect();
    // Mode 0x602 creates the file and truncates it, so the reported size is 0.
    auto open = c.Open(Slash(f), kReadWrite | kCreate | kTruncate);
    ASSERT_TRUE(open);
    ASSERT_EQ(open->result, 0);
    EXPECT_EQ(open->size, 0u);
    Bytes data = RandomBytes(300000, 2);
    // Write answers with the number of bytes written, here all 300000.
    EXPECT_EQ(c.Write(open->handle, data), 300000);
    ASSERT_TRUE(c.SendRequest(8, 0, open->handle));
    EXPECT_EQ(c.Result(), 0);
    // Operation 5 with 10 answers 10, and the following 5-byte read returns bytes 10 to 14 of what
    // was written. So operation 5 moved the file position.
    ASSERT_TRUE(c.SendRequest(5, 10, open->handle));
    EXPECT_EQ(c.Result(), 10);
    auto part = c.Read(open->handle, 5);
    ASSERT_TRUE(part);
    EXPECT_EQ(*part, Bytes(data.begin() + 10, data.begin() + 15));
    // Operations 6 and 9 are sent without a handle and both answer 0.
    ASSERT_TRUE(c.SendRequest(6, 0));
    EXPECT_EQ(c.Result(), 0);  // little-endian
    ASSERT_TRUE(c.SendRequest(9, 0));
    EXPECT_EQ(c.Result(), 0);

    // Operation 11 answers 0 and is followed by a 52-byte record, received separately. It holds
    // little-endian words: mode at offset 8, size at 28, mtime at 36, and zero at 44 and 48.
    ASSERT_TRUE(c.SendRequest(11, 0, open->handle));
    EXPECT_EQ(c.Result(), 0);
    auto stat = c.Receive(52);
    ASSERT_TRUE(stat);
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // Only the low 16 bits of st_mode are compared against the word at offset 8.
    EXPECT_EQ(zqshfs::Le32(stat->data() + 8), static_cast<uint16_t>(st.st_mode));
    EXPECT_EQ(zqshfs::Le32(stat->data() + 28), 300000u);
    EXPECT_EQ(zqshfs::Le32(stat->data() + 36), static_cast<uint32_t>(st.st_mtime));
    EXPECT_EQ(zqshfs::Le32(stat->data() + 44), 0u);
    EXPECT_EQ(zqshfs::Le32(stat->data() + 48), 0u);

    // Operation 7 with 0 cuts the file on disk to zero bytes. With -1 it answers -1.
    ASSERT_TRUE(c.SendRequest(7, 0, open->handle));
    EXPECT_EQ(c.Result(), 0);
    EXPECT_EQ(fs::file_size(f), 0u);
    ASSERT_TRUE(c.SendRequest(7, -1, open->handle));
    EXPECT_EQ(c.Result(), -1);
    // Requests naming another handle change nothing.
    for (int8_t op : {3, 5, 7, 8}) {
        // handle + 4 is not a handle of this connection. Each of these operations answers -9 and
        // leaves the connection open for the next request.
        ASSERT_TRUE(c.SendRequest(op, 0, open->handle + 4));
        EXPECT_EQ(c.Result(), -9) << int(op);
    }
    // A write naming the wrong handle answers -9, and the file stays at 0 bytes, so its body was
    // not written.
    EXPECT_EQ(c.Write(open->handle + 4, Bytes(10, 1)), -9);
    EXPECT_EQ(fs::file_size(f), 0u);
    // Operations 12 and 13 answer -9 on a handle to a plain file. On a listing handle, 13 answers
    // 0.
    ASSERT_TRUE(c.SendRequest(12, 0));
    EXPECT_EQ(c.Result(), -9);  // no listing on a file
    ASSERT_TRUE(c.SendRequest(13, 0));
    EXPECT_EQ(c.Result(), -9);
}

TEST_F(ZqshFileService, ListsADirectoryAndRewinds) {
    dir.write_file("a", "1");
    dir.write_file("b", "2");
    fs::create_directory(dir.path() / "sub");
    Client c = Connect();
    // The trailing slash and kListing open the directory as a listing rather than as a file.
    auto open = c.Open(Slash(dir.path()) + "/", kRead | kListing);
    ASSERT_TRUE(open);
    ASSERT_EQ(open->result, 0);
    std::set<std::string> names;
    std::string first;
    while (true) {
        // NextEntry yields one name per call and an empty name at the end. The order is not fixed,
        // so the names are collected in a set and only the first is kept for the rewind check.
        auto name = c.NextEntry();
        ASSERT_TRUE(name);
        if (name->empty()) break;
        if (first.empty()) first = *name;
        // insert returns false for a name already seen, so a repeated entry fails here.
        EXPECT_TRUE(names.insert(*name).second) << *name;
    }
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "a", "b", "sub"}));
    // Once the listing has ended, further calls keep yielding the empty name.
    EXPECT_EQ(c.NextEntry(), "");
    // Operation 13 answers 0 and restarts the listing, so the next name is again the first one
    // seen.
    ASSERT_TRUE(c.SendRequest(13, 0));
    EXPECT_EQ(c.Result(), 0);
    EXPECT_EQ(c.NextEntry(), first);
    // Reading a directory ends the connection.
    ASSERT_TRUE(c.SendRequest(3, 10, open->handle));
    EXPECT_EQ(c.Result(), -1);
    EXPECT_TRUE(c.Closed());
}

TEST_F(ZqshFileService, DirectoriesOpenOnlyWhenAskedFor) {
    Client c = Connect();
    auto plain = c.Open(Slash(dir.path()), kRead);
    ASSERT_TRUE(plain);
    // Without kDirectory, opening a directory answers -21. The connection stays open, as the next
    // open on the same Client shows.
    EXPECT_EQ(plain->result, -21);
    auto asked = c.Open(Slash(dir.path()), kRead | kDirectory);  // the connection stayed
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->result, 0);
    EXPECT_NE(asked->handle, 0u);
    ASSERT_TRUE(c.SendRequest(12, 0));
    // The kDirectory handle is not a listing, so operation 12 answers -9, as it does on a plain
    // file.
    EXPECT_EQ(c.Result(), -9);  // a directory, but no listing
    ASSERT_TRUE(c.SendRequest(2, 0, asked->handle));
    EXPECT_EQ(c.Result(), 0);
    EXPECT_TRUE(c.Closed());
}

TEST_F(ZqshFileService, FilesAreNotSharedAndASecondOpenClosesTheFirst) {
    fs::path f = dir.write_file("f", "abc"), g = dir.write_file("g", "xyz");
    Client one = Connect();
    auto first = one.Open(Slash(f), kRead);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->result, 0);
    Client two = Connect();
    // While connection one holds f, another connection's open of f answers -1, and that connection
    // is closed.
    auto refused = two.Open(Slash(f), kRead);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->result, -1);
    EXPECT_TRUE(two.Closed());
    // A second open on the same connection gets a new handle and releases f, so connection three
    // can then open f.
    auto second = one.Open(Slash(g), kRead);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->result, 0);
    EXPECT_NE(second->handle, first->handle);
    Client three = Connect();
    auto again = three.Open(Slash(f), kRead);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->result, 0);
    // The old handle is no longer the connection's.
    ASSERT_TRUE(one.SendRequest(5, 0, first->handle));
    EXPECT_EQ(one.Result(), -9);
}

TEST_F(ZqshFileService, ErrorRepliesEndTheConnectionWhereThePartSays) {
    fs::path f = dir.write_file("f", "abc");
    fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<std::optional<int32_t>(Client&)> act;
        int32_t result;
    } cases[] = {
        {"missing file", [&](Client& c) { return c.Open(Slash(dir.path() / "none"), kRead)->result; }, -1},
        {"a FIFO", [&](Client& c) { return c.Open(Slash(fifo), kRead)->result; }, -1},
        {"another drive", [&](Client& c) { return c.Open("/D/x", kRead)->result; }, -1},
        {"version 3",
         [](Client& c) {
             // The fourth argument of SendRequest is given only here, as 3.
             c.SendRequest(6, 0, 0, 3);
             return c.Result();
         },
         -4849674},
        {"operation 0",
         [](Client& c) {
             c.SendRequest(0, 0);
             return c.Result();
         },
         -1},
        {"operation 14",
         [](Client& c) {
             c.SendRequest(14, 0);
             return c.Result();
         },
         -1},
        {"negative path length",
         [](Client& c) {
             // Both this length of -5 and the 100000 of the next case answer -1, though no path
             // bytes are sent after either.
             c.SendRequest(1, -5);
             return c.Result();
         },
         -1},
        {"huge path length",
         [](Client& c) {
             c.SendRequest(1, 100000);
             return c.Result();
         },
         -1},
        {"path cut short",
         [](Client& c) {
             // The request announces 50 path bytes, but only 12 arrive before the write side is
             // shut. The service sees end of stream inside the path and answers -4849673, like the
             // other cut-short cases.
             c.SendRequest(1, 50);
             c.SendRaw("\0\0\0\0\0\0\0\0/C/x", 12);
             shutdown(c.fd(), SHUT_WR);
             return c.Result();
         },
         -4849673},
        {"request cut short",
         [](Client& c) {
             // Only three bytes of the fixed request part are sent before end of stream.
             c.SendRaw("\2\6\0", 3);
             shutdown(c.fd(), SHUT_WR);
             return c.Result();
         },
         -4849673},
        {"negative read count",
         [&](Client& c) {
             // Each read and write case opens f first on the same connection. So it is the refused
             // count, not the open, that ends the connection.
             auto o = c.Open(Slash(f), kRead);
             c.SendRequest(3, -1, o->handle);
             return c.Result();
         },
         -1},
        {"negative write count",
         [&](Client& c) {
             auto o = c.Open(Slash(f), kWrite);
             c.SendRequest(4, -1, o->handle);
             return c.Result();
         },
         -1},
        {"huge write count",
         [&](Client& c) {
             auto o = c.Open(Slash(f), kWrite);
             // 0x7FFFFFFF is the largest int32. It answers -1 although no body bytes are sent.
             c.SendRequest(4, 0x7FFFFFFF, o->handle);
             return c.Result();
         },
         -1},
        {"write cut short by the peer",
         [&](Client& c) {
             auto o = c.Open(Slash(f), kWrite);
             // The write announces 100 body bytes, but only 5 arrive before end of stream.
             c.SendRequest(4, 100, o->handle);
             c.SendRaw("12345", 5);
             shutdown(c.fd(), SHUT_WR);
             return c.Result();
         },
         -4849673},
    };
    for (const Case& c : cases) {
        Client client = Connect();
        EXPECT_EQ(c.act(client), c.result) << c.what;
        EXPECT_TRUE(client.Closed()) << c.what;
    }
    // Write cases opened f with kWrite and still left "abc", so neither the refused counts nor the
    // cut-short body changed the file.
    EXPECT_EQ(ReadFile(f), "abc");  // no refused or cut-short write reached the file
}

// Clients that stop halfway through a request: inside the fixed part,
// inside an open's path, inside a write's body. Each row sends its first
// part, and then either the rest (answered as usual) or nothing (the service
// gives up on it after its 30 s receive timeout).
struct HalfwayRequest {
    const char* what;
    // start sends the first part and leaves the request unfinished, and finish sends the rest.
    std::function<void(Client&)> start;
    std::function<void(Client&)> finish;
    // check_answer reads and checks the reply once finish has completed the request.
    std::function<void(Client&)> check_answer;
    // The result word a client gets when finish never comes and the service gives up.
    int32_t timeout_result;
};

// Each call rewrites f as "abc" and w as empty, so both halfway tests begin from the same
// contents.
std::vector<HalfwayRequest> HalfwayRequests(qortest::TempDir& dir) {
    fs::path f = dir.write_file("f", "abc"), w = dir.write_file("w", "");
    // The lambdas are not mutable, so they store the opened handle through this pointer, whose
    // pointee stays writable.
    auto handle = std::make_shared<uint32_t>(0);
    const std::string path = Slash(f);
    return {
        {"inside the fixed part", [](Client& c) { c.SendRaw("\2\6\0\0\0", 5); },
         [](Client& c) { c.SendRaw("\0\0\0\0\0\0\0", 7); },
         [](Client& c) { EXPECT_EQ(c.Result(), 0); },  // byte order: little-endian
         -4849673},
        {"inside an open's path",
         [path](Client& c) {
             // The open announces the path's full length, then 8 zero bytes follow, then only the
             // first 4 path bytes. finish sends the remaining path.size() - 4.
             c.SendRequest(1, static_cast<int32_t>(path.size()));
             c.SendRaw("\0\0\0\0\0\0\0\0", 8);
             c.SendRaw(path.data(), 4);
         },
         [path](Client& c) { c.SendRaw(path.data() + 4, path.size() - 4); },
         [](Client& c) {
             // The open's 12-byte reply carries the handle as the word at offset 4 and the file
             // size as the word at offset 8.
             auto reply = c.Receive(12);
             ASSERT_TRUE(reply);
             EXPECT_NE(zqshfs::Le32(reply->data() + 4), 0u);
             EXPECT_EQ(zqshfs::Le32(reply->data() + 8), 3u);  // the size of "abc"
         },
         -4849673},
        {"inside a write's body",
         [w, handle](Client& c) {
             auto open = c.Open(Slash(w), kWrite);
             ASSERT_TRUE(open);
             *handle = open->handle;
             // The write announces 10 body bytes and sends 5. finish adds the other 5, so the full
             // write answers 10 and w holds all ten.
             c.SendRequest(4, 10, *handle);
             c.SendRaw("12345", 5);
         },
         [](Client& c) { c.SendRaw("67890", 5); },
         [w](Client& c) {
             EXPECT_EQ(c.Result(), 10);
             EXPECT_EQ(ReadFile(w), "1234567890");
         },
         -11},  // the runtime's EAGAIN: the receive timed out
    };
}

TEST_F(ZqshFileService, AClientHalfwayThroughARequestHoldsUpNoOther) {
    for (const HalfwayRequest& row : HalfwayRequests(dir)) {
        // The other client is there first, so the halfway one is looked at
        // first whenever both have something to read.
        Client other = Connect(), halfway = Connect();
        // Each client first completes one operation 6 exchange, so both are accepted and served
        // before the halfway request begins.
        for (Client* c : {&other, &halfway}) {
            ASSERT_TRUE(c->SendRequest(6, 0));
            ASSERT_EQ(c->Result(), 0) << row.what;
        }
        row.start(halfway);
        // other's request is complete, while halfway's is still missing bytes.
        ASSERT_TRUE(other.SendRequest(6, 0));
        // Answered while the other still waits for its request's end, long
        // before that one's receive timeout.
        ASSERT_TRUE(other.Readable(5s)) << row.what;
        EXPECT_EQ(other.Result(), 0) << row.what;
        // The rest arrives: the request is served whole.
        row.finish(halfway);
        // After finish, the halfway client's reply must arrive within 5 s, well before the
        // service's receive timeout.
        ASSERT_TRUE(halfway.Readable(5s)) << row.what;
        row.check_answer(halfway);
    }
}

TEST_F(ZqshFileService, AClientThatStopsHalfwayIsDroppedAfterItsTimeout) {
    std::vector<HalfwayRequest> rows = HalfwayRequests(dir);
    std::vector<Client> clients;
    // All rows start on separate clients at about the same time, so their timeouts run together.
    // The 45 s wait below covers the 30 s timeout with room to spare.
    for (const HalfwayRequest& row : rows) {
        clients.push_back(Connect());
        row.start(clients.back());
    }
    // other connects while all the stalled clients are still waiting, and must still be served
    // once they are dropped.
    Client other = Connect();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(clients[i].Readable(45s)) << rows[i].what;
        EXPECT_EQ(clients[i].Result(), rows[i].timeout_result) << rows[i].what;
        EXPECT_TRUE(clients[i].Closed()) << rows[i].what;
    }
    // The service is still there for others.
    ASSERT_TRUE(other.SendRequest(6, 0));
    EXPECT_EQ(other.Result(), 0);
}

// With few descriptors the service takes what it can and closes the rest of
// a flood at once.
class ZqshFileServiceFewDescriptors : public ZqshFileService {
protected:
    // prlimit caps zqsh at 200 descriptors, so a flood of 300 connections is more than it can
    // hold. The constructor runs before SetUp, which reads prefix.
    ZqshFileServiceFewDescriptors() { prefix = {"prlimit", "--nofile=200", "--"}; }
};

TEST_F(ZqshFileServiceFewDescriptors, RefusesWhatItCannotHoldAndStaysUp) {
    fs::path f = dir.write_file("f", "content");
    {
        std::vector<Client> flood;
        for (int i = 0; i < 300; ++i) {
            auto c = Client::Connect(port);
            // Failed connects are skipped, so flood holds only the connections that were made.
            if (c) flood.push_back(std::move(*c));
        }
        // The last ones were closed at once.
        EXPECT_TRUE(flood.back().Closed());
    }
    // The flood clients were destroyed when the block ended. A new connection must still be served
    // in full.
    Client c = Connect();
    auto open = c.Open(Slash(f), kRead);
    ASSERT_TRUE(open);
    ASSERT_EQ(open->result, 0);
    // The read asks for 100 bytes and gets only the 7 the file holds.
    EXPECT_EQ(c.Read(open->handle, 100), Bytes({'c', 'o', 'n', 't', 'e', 'n', 't'}));
}

TEST_F(ZqshFileService, SurvivesAFloodAndPeersVanishingMidTransfer) {
    Bytes content = RandomBytes(4 << 20, 3);
    fs::path f = dir.write_file("big", std::string(content.begin(), content.end()));
    {
        std::vector<Client> flood;
        for (int i = 0; i < 400; ++i) {
            auto c = Client::Connect(port);
            if (c) flood.push_back(std::move(*c));
        }
        // At least 301 of the 400 connects must succeed.
        EXPECT_GT(flood.size(), 300u);
    }
    for (int i = 0; i < 3; ++i) {
        // Each of these clients has a 4096-byte receive buffer, asks for 1 MiB, takes only 100
        // bytes, and is destroyed at the end of the iteration.
        Client c = Connect(4096);
        auto open = c.Open(Slash(f), kRead);
        ASSERT_TRUE(open);
        ASSERT_TRUE(c.SendRequest(3, 1 << 20, open->handle));
        ASSERT_TRUE(c.Receive(100));
        // Gone with most of the data unsent.
    }
    Client c = Connect();
    auto open = c.Open(Slash(f), kRead);
    ASSERT_TRUE(open);
    ASSERT_EQ(open->result, 0);
    // After the vanished peers, a fresh connection still gets the file's first 1 MiB intact.
    auto data = c.Read(open->handle, 1 << 20);
    ASSERT_TRUE(data);
    EXPECT_TRUE(*data == Bytes(content.begin(), content.begin() + (1 << 20)));
}

}  // namespace
}  // namespace zqshtest
