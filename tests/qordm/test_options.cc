// Command line, root check, error log, detaching and idle clients.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

#include "tests/qordm/qordm_session.h"
#include "tests/support/capture.h"

namespace {

using namespace qordmtest;

// Every usage failure prints its own line, followed by exactly this text on standard error.
const char kUsage[] =
    "    Usage: qordm [-logdir LogDirectory] [-error ErrorFile] [-nodaemon]\n"
    "\t\t[-debug DebugLevel] [-port TcpPort] [-maxidle Seconds]\n"
    "\t\t[-nomount] [-rsize ReadSize] [-wsize WriteSize] [-tcpnfs]\n";

struct UsageCase {
    std::vector<std::string> args;
    std::string message;
    friend void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.message; }
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

// Option names are matched exactly and by case, a lone "-" or a double dash is unknown, and an
// option that takes a value fails when it comes last; each of these leaves standard output empty
// and exits 1.
TEST_P(Usage, PrintsMessageAndUsageAndExits1) {
    qortest::SpawnOptions spawn;
    spawn.argv = {QORDM_PATH};
    spawn.argv.insert(spawn.argv.end(), GetParam().args.begin(), GetParam().args.end());
    qortest::RunResult result = qortest::run(spawn, 10s);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, GetParam().message + kUsage);
    EXPECT_EQ(result.stdout_text, "");
}

INSTANTIATE_TEST_SUITE_P(Options, Usage,
                         ::testing::Values(UsageCase{{"foo"}, "Unknown argument: foo\n"},
                                           UsageCase{{"-nodaemon", "-bogus"}, "Unknown argument: -bogus\n"},
                                           UsageCase{{"-Debug", "1"}, "Unknown argument: -Debug\n"},
                                           UsageCase{{"--port", "1"}, "Unknown argument: --port\n"},
                                           UsageCase{{"-"}, "Unknown argument: -\n"},
                                           UsageCase{{"-port"}, "Missing value for -port\n"},
                                           UsageCase{{"-nomount", "-logdir"}, "Missing value for -logdir\n"},
                                           UsageCase{{"-error"}, "Missing value for -error\n"},
                                           UsageCase{{"-debug", "1", "-maxidle"}, "Missing value for -maxidle\n"},
                                           UsageCase{{"-rsize"}, "Missing value for -rsize\n"},
                                           UsageCase{{"-wsize"}, "Missing value for -wsize\n"},
                                           UsageCase{{"-debug"}, "Missing value for -debug\n"}));

// A prefix that runs the daemon as uid and gid 65534 with no supplementary groups, so the root
// check sees an ordinary user.
const std::vector<std::string> kUnprivileged = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

// Without a debug level the daemon requires root; the message names the program by the path it was
// started with.
TEST(Start, NonRootWithoutDebugIsRefused) {
    qortest::SpawnOptions spawn;
    spawn.argv = kUnprivileged;
    spawn.argv.insert(spawn.argv.end(), {QORDM_PATH, "-nodaemon", "-port", "1"});
    qortest::RunResult result = qortest::run(spawn, 10s);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, std::string("Must be root to run ") + QORDM_PATH + "\n");
}

// A negative debug level lifts the root check and keeps the daemon in the foreground with no
// traces, so the run as 65534 still answers a version request.
TEST(Start, NegativeDebugRunsInForegroundForAnyUserWithoutTraces) {
    qortest::TempDir dir;
    DaemonOptions options;
    options.prefix = kUnprivileged;
    options.args = {"-debug", "-1", "-nomount"};
    Daemon daemon = start_daemon(dir.path(), options);
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kVersion)));
    EXPECT_EQ(client->read_reply(), (udm::Bytes{1, 0, 0, 2, 1, 0, 0, 0}));
    EXPECT_EQ(daemon.trace(), "");
}

struct PortCase {
    const char* port;
    const char* log;
    friend void PrintTo(const PortCase& c, std::ostream* out) { *out << c.port; }
};

class BadPort : public ::testing::TestWithParam<PortCase> {};

// The rejected port is logged first, then creating the request port fails and the daemon exits 1.
TEST_P(BadPort, EndsWithStatus1) {
    qortest::SpawnOptions spawn;
    spawn.argv = {QORDM_PATH, "-nodaemon", "-debug", "-1", "-port", GetParam().port};
    qortest::RunResult result = qortest::run(spawn, 10s);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, std::string(GetParam().log) + "error: Unable to create request port - terminating\n");
}

// A value that is not a number is reported as 0; for 65613, the 16-bit cut would give 65613 -
// 65536 = 77.
INSTANTIATE_TEST_SUITE_P(Options, BadPort,
                         ::testing::Values(PortCase{"0", "error: invalid TCP port given 0\n"},
                                           PortCase{"none", "error: invalid TCP port given 0\n"},
                                           PortCase{"-5", "error: invalid TCP port given -5\n"},
                                           // would wrap to another port when cut to 16 bits
                                           PortCase{"65613", "error: invalid TCP port given 65613\n"}));

// The bind failure carries the system's error text and is followed by the same terminating line as
// a bad port.
TEST(Start, PortInUseEndsWithStatus1) {
    qortest::TempDir dir;
    Daemon first = start_daemon(dir.path());
    qortest::SpawnOptions spawn;
    spawn.argv = {QORDM_PATH, "-nodaemon", "-debug", "-1", "-port", std::to_string(first.port)};
    qortest::RunResult result = qortest::run(spawn, 10s);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, "error binding socket address " + std::to_string(first.port) +
                                      ": Address already in use\n"
                                      "error: Unable to create request port - terminating\n");
}

// The daemon closes connections itself (a refused request), which leaves
// its side of them waiting in TIME_WAIT: a restart right after still gets
// the port.
TEST(Start, RestartRightAfterItClosedConnections) {
    qortest::TempDir dir;
    Daemon first = start_daemon(dir.path());
    for (int i = 0; i < 3; ++i) {
        auto client = first.connect();
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->send(udm::request(3)));
        EXPECT_TRUE(client->wait_closed());
    }
    first.process->send_signal(SIGTERM);
    ASSERT_TRUE(first.process->wait_exit(10s));
    DaemonOptions options;
    // The second daemon asks for the same port; a failed bind would show in its log, which is
    // checked below.
    options.port = first.port;
    Daemon second = start_daemon(dir.path(), options);
    auto client = second.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kVersion)));
    EXPECT_EQ(client->read_reply(), (udm::Bytes{1, 0, 0, 2, 1, 0, 0, 0}));
    EXPECT_EQ(second.log().find("error binding socket address"), std::string::npos);
}

// -error sends standard error into the file: the unknown-type message lands there, the daemon's
// own standard error stays empty, and the file is not writable by others.
TEST(ErrorLog, ReceivesStandardError) {
    qortest::TempDir dir;
    auto log = dir.path() / "qordm.log";
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "-1", "-error", log.string()};
    Daemon daemon = start_daemon(dir.path(), options);
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(7)));
    EXPECT_TRUE(client->wait_closed());
    // The line may arrive after the connection has closed, so the file is polled for up to five
    // seconds instead of read once.
    EXPECT_TRUE(qortest::wait_until(
        [&] { return qortest::read_file(log).find("error: Unknown message type 7 received\n") != std::string::npos; },
        5s));
    EXPECT_EQ(daemon.log(), "");
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
}

// An existing file is emptied and loses only others' write permission: 0666 & ~0002 gives 0664.
TEST(ErrorLog, WorldWritableFileLosesOthersWrite) {
    qortest::TempDir dir;
    auto log = dir.write_file("qordm.log", "old lines\n", std::filesystem::perms(0666));
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "-1", "-error", log.string()};
    Daemon daemon = start_daemon(dir.path(), options);
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(qortest::read_file(log), "");
}

// A link at the log path is refused with an error on the daemon's standard error, and the file it
// points to keeps its contents.
TEST(ErrorLog, LinkIsNotFollowed) {
    qortest::TempDir dir;
    auto target = dir.write_file("precious", "keep me\n");
    auto log = dir.path() / "qordm.log";
    std::filesystem::create_symlink(target, log);
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "-1", "-error", log.string()};
    Daemon daemon = start_daemon(dir.path(), options);
    EXPECT_TRUE(daemon.process->wait_output_contains("error: Cannot open errorLogFile " + log.string() + "\n",
                                                     qortest::Stream::Stderr, 5s));
    EXPECT_EQ(qortest::read_file(target), "keep me\n");
}

TEST(ErrorLog, FileOfAnotherUserIsNotTaken) {
    qortest::TempDir dir;
    auto log = dir.write_file("qordm.log", "someone else's\n");
    // Handing the file to uid 65534 needs root; the daemon then refuses the file and leaves it
    // unchanged.
    ASSERT_EQ(chown(log.c_str(), 65534, 65534), 0);
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "-1", "-error", log.string()};
    Daemon daemon = start_daemon(dir.path(), options);
    EXPECT_TRUE(daemon.process->wait_output_contains("error: Cannot open errorLogFile " + log.string() + "\n",
                                                     qortest::Stream::Stderr, 5s));
    EXPECT_EQ(qortest::read_file(log), "someone else's\n");
}

// A character device cannot be planted by another user: /dev/null is a
// sound place to send the log.
TEST(ErrorLog, CharacterDeviceIsTaken) {
    qortest::TempDir dir;
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "-1", "-error", "/dev/null"};
    Daemon daemon = start_daemon(dir.path(), options);
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(7)));  // logs an error
    EXPECT_TRUE(client->wait_closed());
    daemon.process->send_signal(SIGTERM);
    ASSERT_TRUE(daemon.process->wait_exit(10s));
    // The unknown-type error went to /dev/null, so nothing reached the daemon's own standard
    // error.
    EXPECT_EQ(daemon.log(), "");
}

class ErrorLogRefused : public ::testing::TestWithParam<const char*> {};

// Other kinds of file than a regular one or a character device are refused.
TEST_P(ErrorLogRefused, IsReported) {
    qortest::TempDir dir;
    auto log = dir.path() / "qordm.log";
    int reader = -1;
    if (std::string(GetParam()) == "fifo") {
        ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
        // With a reader the open itself succeeds: the kind of file decides.
        reader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    } else {
        std::filesystem::create_directory(log);
    }
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "-1", "-error", log.string()};
    Daemon daemon = start_daemon(dir.path(), options);
    EXPECT_TRUE(daemon.process->wait_output_contains("error: Cannot open errorLogFile " + log.string() + "\n",
                                                     qortest::Stream::Stderr, 5s));
    // A nonblocking read returns 0 or -1 when nothing is there, never 1, so no byte was written
    // into the FIFO.
    if (reader >= 0) {
        char byte;
        EXPECT_LE(read(reader, &byte, 1), 0);
        close(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(ErrorLog, ErrorLogRefused, ::testing::Values("fifo", "directory"));

// The detached daemon leaves the harness's process group: find it by its
// command line.
pid_t find_daemon(uint16_t port) {
    // /proc/<pid>/cmdline holds the arguments, each ended by a NUL, so wanted must be the whole
    // first argument and port_word must be two whole adjacent arguments: "-port\0" "5000\0" cannot
    // match a daemon on port 50001.
    std::string wanted = std::string(QORDM_PATH) + '\0';
    std::string port_word = std::string("-port") + '\0' + std::to_string(port) + '\0';
    pid_t found = -1;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
        // Non-numeric entries such as "self" give 0 from atoi and are skipped.
        pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::string cmdline = qortest::read_file(std::string("/proc/") + entry->d_name + "/cmdline");
        // rfind(wanted, 0) == 0 tests for a prefix; if several processes match, the last one read
        // is kept.
        if (cmdline.rfind(wanted, 0) == 0 && cmdline.find(port_word) != std::string::npos) found = pid;
    }
    closedir(proc);
    return found;
}

// As root and without -debug, the started process exits 0 while a detached copy keeps serving on
// the port.
TEST(Start, RootWithoutDebugDetaches) {
    qortest::TempDir dir;
    dir.write_file("localhost", "USER=root\n");
    uint16_t port = free_port();
    qortest::SpawnOptions spawn;
    spawn.argv = {QORDM_PATH, "-nomount", "-port", std::to_string(port), "-logdir", dir.path()};
    spawn.bind_mounts = name_fixtures();
    auto parent = qortest::Process::start(spawn);
    ASSERT_TRUE(parent->wait_exit(10s));
    EXPECT_EQ(parent->exit_status(), 0);
    std::unique_ptr<udm::Client> client;
    // The detached copy may not be listening yet when the parent exits, so connecting is retried
    // for up to ten seconds.
    ASSERT_TRUE(qortest::wait_until([&] { return (client = udm::Client::connect(port)) != nullptr; }, 10s));
    pid_t daemon = find_daemon(port);
    ASSERT_GT(daemon, 0);
    // Nothing else ends it: no test leaves a daemon behind.
    std::unique_ptr<pid_t, void (*)(pid_t*)> reaper(&daemon, [](pid_t* pid) { kill(*pid, SIGKILL); });
    // A session ID equal to the daemon's own pid means it leads a new session, apart from the
    // harness's terminal and process group.
    EXPECT_EQ(getsid(daemon), daemon);
    ASSERT_TRUE(client->send(udm::request(udm::kUserInfo)));
    auto reply = client->read_reply();
    ASSERT_TRUE(reply);
    // Status 0 means the root entry in the localhost file was read.
    EXPECT_EQ((*reply)[1], 0);
    kill(daemon, SIGTERM);
    // kill with signal 0 only checks whether the process exists, so it fails once the daemon is
    // gone.
    EXPECT_TRUE(qortest::wait_until([&] { return kill(daemon, 0) != 0; }, 10s));
}

// With -maxidle 1, a client that sends nothing is closed at the first idle check after one second
// of silence; waiting 45 seconds leaves room for the check period.
TEST(Idle, SilentClientIsClosedAtIdleCheck) {
    qortest::TempDir dir;
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "1", "-nomount", "-maxidle", "1"};
    Daemon daemon = start_daemon(dir.path(), options);
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    // Idle checks run every 30 seconds.
    EXPECT_TRUE(client->wait_closed(45s));
    EXPECT_TRUE(
        daemon.process->wait_output_contains("info: Terminating idle client localhost", qortest::Stream::Stderr, 5s));
}

}  // namespace
