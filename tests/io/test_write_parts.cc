// Complete gathered writes: every byte in order through short writes and
// interrupted calls, what a full non-blocking descriptor and a closed peer
// give back, on a pipe (writev) and a stream socket (sendmsg).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "shared/lib/io/write_parts.h"
#include "tests/support/bytes.h"
#include "tests/support/proc_status.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;
using qorio::Via;

// Two ends of a channel with a small buffer, so that a few kilobytes fill it.
struct Channel {
    const char* name;
    Via via;
    int write_end = -1;
    int read_end = -1;
};

Channel open_pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    EXPECT_GT(::fcntl(ends[1], F_SETPIPE_SZ, 4096), 0);
    return {"pipe", Via::write, ends[1], ends[0]};
}

Channel open_socket() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    int size = 4096;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return {"socket", Via::send, ends[0], ends[1]};
}

using ChannelMaker = Channel (*)();
const ChannelMaker kChannels[] = {open_pipe, open_socket};

void close_channel(Channel& channel) {
    if (channel.write_end >= 0) ::close(channel.write_end);
    if (channel.read_end >= 0) ::close(channel.read_end);
    channel.write_end = channel.read_end = -1;
}

// Parts cut from one byte pattern; the iovecs point into `data`.
struct Parts {
    std::string data;
    std::vector<iovec> list;

    explicit Parts(const std::vector<std::size_t>& sizes) {
        std::size_t total = 0;
        for (std::size_t size : sizes) total += size;
        data = qortest::byte_pattern(total);
        std::size_t at = 0;
        for (std::size_t size : sizes) {
            list.push_back({data.data() + at, size});
            at += size;
        }
    }
    int count() const { return static_cast<int>(list.size()); }
};

// Everything readable on a non-blocking `fd` now, appended to `out`.
void drain(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

void set_nonblocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// True while thread `tid` of this process sleeps (state S): the writer
// waits in the kernel for room in the buffer.
bool sleeping(pid_t tid) { return qortest::proc_state("/proc/self/task/" + std::to_string(tid) + "/stat") == 'S'; }

std::atomic<int> interruptions{0};
void count_interruption(int) { interruptions.fetch_add(1); }

// A signal handler installed without SA_RESTART, so that a signal ends a
// blocked write: short when it had written something, EINTR when not.
// SIGPIPE is ignored meanwhile, as the relay ignores it.
class Interruptible {
public:
    Interruptible() {
        struct sigaction action {};
        action.sa_handler = count_interruption;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGUSR1, &action, &old_usr1_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old_pipe_);
    }
    ~Interruptible() {
        ::sigaction(SIGUSR1, &old_usr1_, nullptr);
        ::sigaction(SIGPIPE, &old_pipe_, nullptr);
    }

private:
    struct sigaction old_usr1_ {};
    struct sigaction old_pipe_ {};
};

const std::vector<std::vector<std::size_t>> kLayouts = {
    {20000},                    // one part, taken in several short writes
    {10000, 0, 7, 6000},        // an empty part and a tiny one between large ones
    {1, 4095, 4096, 4096, 13},  // short writes that end exactly where a part ends
    std::vector<std::size_t>(120, 97),
};

TEST(WriteParts, EveryByteInOrderThroughShortWritesAndInterruptedCalls) {
    Interruptible interruptible;
    for (ChannelMaker make : kChannels) {
        for (const auto& sizes : kLayouts) {
            Channel channel = make();
            SCOPED_TRACE(std::string(channel.name) + " with " + std::to_string(sizes.size()) + " parts");
            set_nonblocking(channel.read_end);
            Parts parts(sizes);
            interruptions = 0;

            std::atomic<pid_t> tid{0};
            std::atomic<bool> done{false};
            std::size_t written = 0;
            std::thread writer([&] {
                tid = ::gettid();
                written = qorio::write_parts(channel.write_end, parts.list.data(), parts.count(), channel.via);
                done = true;
            });
            ASSERT_TRUE(qortest::wait_until([&] { return tid != 0; }, 10s, 1ms));
            auto blocked_or_done = [&] { return qortest::wait_until([&] { return done || sleeping(tid); }, 10s, 1ms); };

            // Each round: the buffer is full and the writer waits in the
            // kernel. A first signal ends that call short (or with EINTR),
            // a second interrupts the call made again before it wrote
            // anything; then the reader takes what is there.
            std::string received;
            bool stalled = false;
            while (!done && !stalled) {
                for (int i = 0; i < 2 && !done && !stalled; ++i) {
                    if (!blocked_or_done()) stalled = true;
                    if (done || stalled) break;
                    int before = interruptions;
                    ::pthread_kill(writer.native_handle(), SIGUSR1);
                    if (!qortest::wait_until([&] { return interruptions > before; }, 10s, 1ms)) stalled = true;
                }
                drain(channel.read_end, received);
            }
            if (stalled) {
                ::close(channel.read_end);  // the writer fails and returns
                channel.read_end = -1;
            }
            writer.join();
            EXPECT_FALSE(stalled) << "the writer neither finished nor waited for room";
            if (channel.read_end >= 0) drain(channel.read_end, received);

            EXPECT_EQ(written, parts.data.size());
            EXPECT_TRUE(received == parts.data)
                << "received " << received.size() << " bytes of " << parts.data.size() << ", or not in order";
            EXPECT_GE(interruptions.load(), 2) << "the writer was never interrupted while it waited";
            close_channel(channel);
        }
    }
}

// A full non-blocking descriptor ends the write at once: what went out is
// counted and errno says EAGAIN, as callers that give up then expect.
TEST(WriteParts, FullNonBlockingDescriptorReturnsWhatWentOut) {
    for (ChannelMaker make : kChannels) {
        Channel channel = make();
        SCOPED_TRACE(channel.name);
        set_nonblocking(channel.write_end);
        set_nonblocking(channel.read_end);
        Parts parts({3000, 300000, 5});

        errno = 0;
        std::size_t written = qorio::write_parts(channel.write_end, parts.list.data(), parts.count(), channel.via);
        int error = errno;
        EXPECT_GT(written, 0u);
        EXPECT_LT(written, parts.data.size());
        EXPECT_EQ(error, EAGAIN);

        // While it stays full, a whole write fails and adds nothing.
        Parts again({10, 20});
        EXPECT_FALSE(qorio::write_all(channel.write_end, again.list.data(), again.count(), channel.via));

        std::string received;
        drain(channel.read_end, received);
        EXPECT_TRUE(received == parts.data.substr(0, written))
            << "received " << received.size() << " bytes, " << written << " counted";

        close_channel(channel);
    }
}

// A peer that closed is a failure with nothing written and errno EPIPE. A
// send raises no SIGPIPE: its row runs with the signal's default action,
// which would end the process; the pipe's writer ignores it as the relay
// does.
TEST(WriteParts, ClosedPeerFailsWithEpipe) {
    const struct {
        ChannelMaker make;
        void (*sigpipe)(int);
    } rows[] = {{open_socket, SIG_DFL}, {open_pipe, SIG_IGN}};
    for (const auto& row : rows) {
        struct sigaction action {
        }, old{};
        action.sa_handler = row.sigpipe;
        ::sigaction(SIGPIPE, &action, &old);
        Channel channel = row.make();
        SCOPED_TRACE(channel.name);
        ::close(channel.read_end);
        channel.read_end = -1;
        Parts parts({100, 200});
        errno = 0;
        EXPECT_EQ(qorio::write_parts(channel.write_end, parts.list.data(), parts.count(), channel.via), 0u);
        EXPECT_EQ(errno, EPIPE);
        const char text[] = "gone";
        EXPECT_FALSE(qorio::write_all(channel.write_end, text, sizeof text, channel.via));
        close_channel(channel);
        ::sigaction(SIGPIPE, &old, nullptr);
    }
}

}  // namespace
