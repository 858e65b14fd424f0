// The merge of all resource sources into the display's database: order,
// precedence, the defaults-file fallbacks, and files that must be refused.
//
// The whole program runs in a private mount namespace with an empty tmpfs
// over the application defaults directory, so no test reads the real one.
#include <gtest/gtest.h>  // before the X headers, whose macros clash with it

#include "resource_util.h"
#include "tests/support/process.h"
#include "toolkit/resources/toolkit_strings.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <fstream>
#include <filesystem>
#include <future>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using restest::EnvGuard;
using restest::query;

namespace {

// Gives this process its own view of the application defaults directory:
// an empty tmpfs mounted over its nearest existing ancestor.
bool enter_private_appdefaults_dir() {
    fs::path dir = fs::path(mlsi_qorUnixAppDefaultsDir).lexically_normal();
    if (!dir.has_filename()) dir = dir.parent_path();
    fs::path existing = dir;
    std::error_code error;
    while (!fs::exists(existing, error) && existing.has_parent_path() && existing != existing.parent_path())
        existing = existing.parent_path();
    if (existing == existing.root_path()) return false;  // never cover the whole tree
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", existing.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=755") != 0)
        return false;
    fs::create_directories(dir, error);
    return !error;
}

class Merge : public testing::Test {
protected:
    static void SetUpTestSuite() {
        private_dir_ = enter_private_appdefaults_dir();
        server_ = std::make_unique<qortest::Xvfb>();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        set_root_string(XA_RESOURCE_MANAGER, nullptr);
        set_root_string(XInternAtom(display_.get(), "SCREEN_RESOURCES", False), nullptr);
        if (private_dir_) fs::remove(appdefaults_file());
    }

    static fs::path appdefaults_file() { return fs::path(mlsi_qorUnixAppDefaultsDir) / restest::kClass; }

    void need_private_dir() {
        if (!private_dir_)
            GTEST_SKIP() << "no private mount namespace (needs root): the defaults directory is not reachable";
    }

    // Sets or deletes a string property of the root window, as xrdb does.
    void set_root_string(Atom property, const char* text) {
        Display* display = display_.get();
        Window root = DefaultRootWindow(display);
        if (text)
            XChangeProperty(display, root, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text), static_cast<int>(strlen(text)));
        else
            XDeleteProperty(display, root, property);
        XSync(display, False);
    }

    restest::ConnectionPtr connect(const std::vector<std::string>& lines = {}) {
        restest::ConnectionPtr conn = restest::connect(*server_, lines);
        EXPECT_NE(conn, nullptr);
        return conn;
    }

    // Connects in the background; a refused FIFO must not make this wait.
    // Should the merge ever block on one, the FIFO is opened for writing
    // and closed so that the reader sees its end and the test can fail.
    restest::ConnectionPtr connect_without_blocking(const std::vector<std::string>& lines, const fs::path& fifo) {
        auto pending = std::async(std::launch::async, [&] { return restest::connect(*server_, lines); });
        if (pending.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "the merge blocked on " << fifo;
            int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) close(writer);
        }
        return pending.get();
    }

    fs::path write(const std::string& name, const std::string& content) const {
        return files_.write_file(name, content);
    }

    fs::path make_fifo(const std::string& name) const {
        fs::path path = files_.path() / name;
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    static inline std::unique_ptr<qortest::Xvfb> server_;
    static inline bool private_dir_ = false;
    qortest::DisplayPtr display_ = server_->open();
    qortest::TempDir files_;
    EnvGuard environment_{"XENVIRONMENT", nullptr};
    EnvGuard user_dir_{"XAPPLRESDIR", nullptr};
};

// Each source sets qortest.order and a key of its own; with the first k
// sources present, the k-th wins and every one of them is in the database.
TEST_F(Merge, LaterSourcesOverrideEarlierOnes) {
    const char* tags[] = {"lines", "server", "screen", "resourcefile", "defaultsfile", "environment"};
    for (int present = 1; present <= 6; present++) {
        SCOPED_TRACE(tags[present - 1]);
        SetUp();
        auto entries = [](const char* tag) {
            return std::string("qortest.order: ") + tag + "\nqortest.from_" + tag + ": yes\n";
        };
        std::vector<std::string> lines = {"qortest.order: lines", "qortest.from_lines: yes"};
        if (present >= 2) set_root_string(XA_RESOURCE_MANAGER, entries("server").c_str());
        if (present >= 3)
            set_root_string(XInternAtom(display_.get(), "SCREEN_RESOURCES", False), entries("screen").c_str());
        if (present >= 4)
            lines.push_back("qortest.resourceFile: " + write("resources", entries("resourcefile")).string());
        if (present >= 5)
            lines.push_back("qortest.xdefaultsFile: " + write("defaults", entries("defaultsfile")).string());
        std::optional<EnvGuard> environment;
        if (present >= 6) environment.emplace("XENVIRONMENT", write("environment", entries("environment")).c_str());

        restest::ConnectionPtr conn = connect(lines);
        ASSERT_NE(conn, nullptr);
        EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), tags[present - 1]);
        for (int i = 0; i < present; i++) {
            std::string key = std::string("qortest.from_") + tags[i];
            EXPECT_EQ(query(conn.get(), key.c_str(), key.c_str()), "yes") << key;
        }
    }
}

TEST_F(Merge, NamesAreQuarkedForTheConnection) {
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(conn->name_quark, XrmStringToQuark(restest::kName));
    EXPECT_EQ(conn->class_quark, XrmStringToQuark(restest::kClass));
    EXPECT_EQ(conn->string_quark, XrmStringToQuark("String"));
}

// The defaults file is looked up after the resource file was merged, so
// the resource file may name it; the server string may name both.
// A display handed in with a database of its own keeps it: the merge goes
// into that database in place and its owner still frees it.
TEST_F(Merge, CallersDatabaseStaysTheCallers) {
    qortest::DisplayPtr display = server_->open();
    XrmDatabase own = XrmGetStringDatabase("qortest.fromCaller: yes\nqortest.order: caller\n");
    XrmSetDatabase(display.get(), own);
    MLConnection* conn = MLCreateConnection(nullptr, display.get(), restest::kName, restest::kClass,
                                            std::vector<const char*>{"qortest.order: lines", nullptr}.data());
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(XrmGetDatabase(display.get()), own);
    EXPECT_EQ(query(conn, "qortest.fromCaller", "QORtest.FromCaller"), "yes");
    EXPECT_EQ(query(conn, "qortest.order", "QORtest.Order"), "lines");
    MLDestroyConnection(conn);
    XrmSetDatabase(display.get(), nullptr);
    XrmDestroyDatabase(own);  // a second free would show under the sanitizers
}

TEST_F(Merge, FileNamesComeFromEarlierSources) {
    fs::path defaults = write("defaults", "qortest.fromDefaults: yes\n");
    fs::path resources = write("resources", "qortest.xdefaultsFile: " + defaults.string() + "\n");
    set_root_string(XA_RESOURCE_MANAGER, ("QORtest.ResourceFile: " + resources.string() + "\n").c_str());
    restest::ConnectionPtr conn = connect();
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(query(conn.get(), "qortest.fromDefaults", "QORtest.FromDefaults"), "yes");
}

TEST_F(Merge, ClassDirectiveInFileNames) {
    write("QORtest.res", "qortest.found: class\n");
    restest::ConnectionPtr conn = connect({"qortest.resourceFile: " + (files_.path() / "%N.res").string()});
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(query(conn.get(), "qortest.found", "QORtest.Found"), "class");
}

// A loosely bound entry, given by the caller or put in after the merge,
// loses to a tightly bound entry of a file whatever the order.
TEST_F(Merge, TightFileEntryBeatsLooseEntry) {
    fs::path file = write("resources", "qortest.order: tight\n");
    restest::ConnectionPtr conn = connect({"*order: loose-line", "qortest.resourceFile: " + file.string()});
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), "tight");

    XrmDatabase database = XrmGetDatabase(conn->display);
    XrmPutLineResource(&database, "*order: loose-later");
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), "tight");
    // Where no tight entry exists the loose one is found.
    XrmPutLineResource(&database, "*other: loose-later");
    EXPECT_EQ(query(conn.get(), "qortest.other", "QORtest.Other"), "loose-later");
}

TEST_F(Merge, EmptyOrMissingFileNamesAreSkipped) {
    need_private_dir();  // a missing defaults file falls back to the directory
    restest::ConnectionPtr conn =
        connect({"qortest.order: lines", "qortest.resourceFile:", "qortest.xdefaultsFile: /nonexistent/qortest"});
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), "lines");
}

TEST_F(Merge, WithoutFileResourcesNoDefaultsFileIsRead) {
    need_private_dir();
    files_.write_file("QORtest", "qortest.order: userdir\n");
    std::ofstream(appdefaults_file()) << "qortest.order: appdefaults\n";
    EnvGuard user_dir("XAPPLRESDIR", (files_.path().string() + "/").c_str());
    restest::ConnectionPtr conn = connect({"qortest.order: lines"});
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), "lines");
}

enum class Kind { Missing, File, Fifo, Directory };

struct FallbackCase {
    const char* label;
    Kind defaults_file;
    bool appdefaults;
    bool user_dir;
    const char* winner;  // tag of the one file merged, or "lines"
};

void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.label; }

class DefaultsFallback : public Merge, public testing::WithParamInterface<FallbackCase> {};

// The named defaults file, else the application defaults directory, else
// XAPPLRESDIR: exactly the first that loads is merged.
TEST_P(DefaultsFallback, FirstThatLoadsIsMerged) {
    need_private_dir();
    const FallbackCase& c = GetParam();
    fs::path named = files_.path() / "named";
    switch (c.defaults_file) {
    case Kind::Missing: break;
    case Kind::File: write("named", "qortest.order: named\nqortest.from_named: yes\n"); break;
    case Kind::Fifo: make_fifo("named"); break;
    case Kind::Directory: fs::create_directory(named); break;
    }
    if (c.appdefaults)
        std::ofstream(appdefaults_file()) << "qortest.order: appdefaults\nqortest.from_appdefaults: yes\n";
    fs::create_directory(files_.path() / "user");
    if (c.user_dir) write("user/QORtest", "qortest.order: userdir\nqortest.from_userdir: yes\n");
    EnvGuard user_dir("XAPPLRESDIR", (files_.path() / "user/").c_str());

    restest::ConnectionPtr conn =
        connect_without_blocking({"qortest.order: lines", "qortest.xdefaultsFile: " + named.string()}, named);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), c.winner);
    for (const char* tag : {"named", "appdefaults", "userdir"}) {
        std::string key = std::string("qortest.from_") + tag;
        bool merged = query(conn.get(), key.c_str(), key.c_str()).has_value();
        EXPECT_EQ(merged, strcmp(tag, c.winner) == 0) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Order, DefaultsFallback,
                         testing::Values(FallbackCase{"NamedFirst", Kind::File, true, true, "named"},
                                         FallbackCase{"ThenAppDefaults", Kind::Missing, true, true, "appdefaults"},
                                         FallbackCase{"ThenUserDir", Kind::Missing, false, true, "userdir"},
                                         FallbackCase{"NoneLoads", Kind::Missing, false, false, "lines"},
                                         FallbackCase{"FifoRefused", Kind::Fifo, true, true, "appdefaults"},
                                         FallbackCase{"DirectoryRefused", Kind::Directory, false, true, "userdir"}),
                         [](const testing::TestParamInfo<FallbackCase>& info) {
                             return std::string(info.param.label);
                         });

// XAPPLRESDIR is glued to the class as it is: a directory needs its slash.
TEST_F(Merge, UserDirValueIsGluedToTheClass) {
    need_private_dir();
    fs::create_directory(files_.path() / "dir");
    write("dir/QORtest", "qortest.order: inside\n");
    write("dirQORtest", "qortest.order: glued\n");
    struct {
        std::string value;
        const char* expected;
    } cases[] = {{(files_.path() / "dir").string() + "/", "inside"}, {(files_.path() / "dir").string(), "glued"}};
    for (const auto& c : cases) {
        EnvGuard user_dir("XAPPLRESDIR", c.value.c_str());
        restest::ConnectionPtr conn = connect({"qortest.xdefaultsFile: /nonexistent/qortest"});
        ASSERT_NE(conn, nullptr);
        EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), c.expected) << c.value;
    }
}

// Counts the opens of one file while it is watched.
class OpenCounter {
public:
    explicit OpenCounter(const fs::path& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN), 0);
    }
    ~OpenCounter() { close(fd_); }
    int count() const {
        // inotify queues the event during open() itself: nothing to wait for.
        alignas(inotify_event) char buffer[4096];
        int opens = 0;
        ssize_t n;
        while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                opens += (event->mask & IN_OPEN) != 0;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int fd_;
};

TEST_F(Merge, DefaultsFileEqualToResourceFileIsReadOnce) {
    fs::path file = write("both", "qortest.order: both\n");
    if (private_dir_) std::ofstream(appdefaults_file()) << "qortest.order: appdefaults\n";
    OpenCounter opens(file);
    restest::ConnectionPtr conn =
        connect({"qortest.resourceFile: " + file.string(), "qortest.xdefaultsFile: " + file.string()});
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(opens.count(), 1);
    // The whole step is skipped: no fallback either.
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), "both");
}

struct RefusedCase {
    const char* label;
    bool through_environment;  // XENVIRONMENT, else resourceFile
    Kind kind;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.label; }

class RefusedFile : public Merge, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, SkippedWithoutBlocking) {
    const RefusedCase& c = GetParam();
    fs::path path = files_.path() / "special";
    if (c.kind == Kind::Fifo)
        make_fifo("special");
    else
        fs::create_directory(path);
    std::vector<std::string> lines = {"qortest.order: lines"};
    std::optional<EnvGuard> environment;
    if (c.through_environment)
        environment.emplace("XENVIRONMENT", path.c_str());
    else
        lines.push_back("qortest.resourceFile: " + path.string());
    restest::ConnectionPtr conn = connect_without_blocking(lines, path);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), "lines");
}

INSTANTIATE_TEST_SUITE_P(Sources, RefusedFile,
                         testing::Values(RefusedCase{"ResourceFileFifo", false, Kind::Fifo},
                                         RefusedCase{"ResourceFileDirectory", false, Kind::Directory},
                                         RefusedCase{"EnvironmentFifo", true, Kind::Fifo},
                                         RefusedCase{"EnvironmentDirectory", true, Kind::Directory}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

TEST_F(Merge, OversizedFileIsRefused) {
    fs::path big = write("big", "qortest.order: big\n");
    fs::resize_file(big, 4u << 20);  // sparse: a valid first line, then zeros
    fs::path small = write("small", "qortest.order: small\n");
    restest::ConnectionPtr conn = connect({"qortest.order: lines", "qortest.resourceFile: " + big.string()});
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), "lines");
    conn = connect({"qortest.order: lines", "qortest.resourceFile: " + small.string()});
    EXPECT_EQ(query(conn.get(), "qortest.order", "QORtest.Order"), "small");
}

}  // namespace
