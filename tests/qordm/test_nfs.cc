// The NFS location of a user's home directory, found in the mount table.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/qordm/qordm_session.h"

namespace {

using namespace qordmtest;

// Each case writes u1's password entry with the given home and a mount table, then starts the
// daemon over them and compares the whole user-info reply, so a missing or extra attribute fails
// it.
struct NfsCase {
    const char* label;
    std::vector<std::string> options;
    std::string home;                   // password entry's home; {T} is the test's directory
    std::vector<std::string> mounts;    // mount table lines
    std::vector<std::string> location;  // strings of the NFS location; empty: none
    const char* log = nullptr;          // error line expected on standard error
    friend void PrintTo(const NfsCase& c, std::ostream* out) { *out << c.label; }
};

// Besides "{T}", "{HOST}" becomes this machine's name, which the daemon reports as the server for
// a home on a local, non-NFS mount.
std::string expand(std::string text, const std::string& dir) {
    char host[256] = "";
    gethostname(host, sizeof host);
    for (auto [key, value] : {std::pair<std::string, std::string>{"{T}", dir}, {"{HOST}", host}})
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

class Nfs : public ::testing::TestWithParam<NfsCase> {};

TEST_P(Nfs, LocationAttribute) {
    const NfsCase& c = GetParam();
    qortest::TempDir dir;
    const std::string t = dir.path().string();
    // home and the users below it lie under the NFS line of kHomeOnNfs, local/u1 lies under a
    // tmpfs line in one case, and plain/u1 lies under no listed mount but "/".
    for (const char* sub : {"home/u1", "home/u2", "local/u1", "plain/u1", "srv/home"})
        std::filesystem::create_directories(dir.path() / sub);
    // homelink spells the mount point through a link, and u2link spells a home through one.
    std::filesystem::create_directory_symlink(dir.path() / "home", dir.path() / "homelink");
    std::filesystem::create_directory_symlink(dir.path() / "home/u2", dir.path() / "u2link");
    std::filesystem::create_directories(dir.path() / "terminals");
    // The client connects from localhost, so this file makes u1 the user whose information comes
    // back.
    dir.write_file("terminals/localhost", "USER=u1\n");
    const std::string home = expand(c.home, t);
    auto passwd = dir.write_file("passwd",
                                 "root:x:0:0:root:/root:/bin/sh\n"
                                 "u1:x:2001:2002:User One:" +
                                     home + ":/bin/sh\n");
    std::string table;
    for (const std::string& line : c.mounts) table += expand(line, t) + "\n";
    auto mounts = dir.write_file("mounts", table);

    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "1"};
    options.args.insert(options.args.end(), c.options.begin(), c.options.end());
    // The written passwd stands over /etc/passwd for the daemon, giving u1 uid 2001 and gid 2002.
    options.bind_mounts.push_back({passwd.string(), "/etc/passwd"});
    // The daemon reads the mount table the build names; the fixture stands
    // over it in the daemon's own mount namespace.
    options.bind_mounts.push_back({mounts.string(), QOR_MOUNT_TABLE});
    Daemon daemon = start_daemon(dir.path() / "terminals", options);

    // The expected attributes, in order: 1 the name, 2 the home (left out when empty), 4 the uid
    // and 5 the gid as big-endian 32-bit numbers, then 6 the location when there is one.
    std::vector<std::pair<uint16_t, std::string>> attrs{{1, "u1"}};
    if (!home.empty()) attrs.push_back({2, home});
    attrs.push_back({4, be32(2001)});
    attrs.push_back({5, be32(2002)});
    if (!c.location.empty()) {
        std::string data;
        // Each string ends in a NUL, so {"a", "b"} is sent as "a\0b\0".
        for (const std::string& s : c.location) data += expand(s, t) + '\0';
        attrs.push_back({6, data});
    }
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kUserInfo)));
    auto reply = client->read_reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, user_info_reply(attrs)) << daemon.trace() << daemon.log();
    if (c.log) {
        EXPECT_TRUE(daemon.process->wait_output_contains(expand(c.log, t), qortest::Stream::Stderr, 5s))
            << daemon.log();
    }
}

// Only the third line is NFS, so the two before it must be passed over; the cases expect
// "fileserver" to be reported by the address 10.20.30.40.
const std::vector<std::string> kHomeOnNfs = {
    "/dev/sda1 / ext4 rw 0 0",
    "proc /proc proc rw 0 0",
    "fileserver:/export/home {T}/home nfs rw,vers=3 0 0",
};

// The cases show these rules: rsize, wsize and transport come in that order whatever the
// command-line order; a server name that does not resolve is kept; the innermost matching mount is
// used; a mount point written through a link is resolved unless -nosymlinkmount is given; tmpfs
// gives this host with the local path twice. A home under only "/", -nomount, an entry without a
// colon, a 65-character server name and a missing home each give no location.
INSTANTIATE_TEST_SUITE_P(
    Mounts, Nfs,
    ::testing::Values(
        NfsCase{"ServerAddressPathAndHome",
                {},
                "{T}/home/u1",
                kHomeOnNfs,
                {"10.20.30.40", "/export/home/u1", "{T}/home/u1"}},
        NfsCase{"HomeIsTheMountPoint", {}, "{T}/home", kHomeOnNfs, {"10.20.30.40", "/export/home", "{T}/home"}},
        NfsCase{"SizeAndTransportOptionsInOrder",
                {"-tcpnfs", "-wsize", "4096", "-rsize", "8192"},
                "{T}/home/u1",
                kHomeOnNfs,
                {"10.20.30.40", "/export/home/u1", "{T}/home/u1", "rsize=8192", "wsize=4096", "transport=tcp"}},
        NfsCase{"ReadSizeAndTcpWithoutWriteSize",
                {"-rsize", "8192", "-tcpnfs"},
                "{T}/home/u1",
                kHomeOnNfs,
                {"10.20.30.40", "/export/home/u1", "{T}/home/u1", "rsize=8192", "transport=tcp"}},
        NfsCase{"WriteSizeAlone",
                {"-wsize", "1024"},
                "{T}/home/u1",
                kHomeOnNfs,
                {"10.20.30.40", "/export/home/u1", "{T}/home/u1", "wsize=1024"}},
        NfsCase{"Nfs4WithUnknownServerKeepsItsName",
                {},
                "{T}/home/u1",
                {"nosuchserver:/vol/homes {T}/home nfs4 rw 0 0"},
                {"nosuchserver", "/vol/homes/u1", "{T}/home/u1"}},
        NfsCase{"InnermostMountWins",
                {},
                "{T}/home/u1",
                {"fileserver:/export {T} nfs rw 0 0", "fileserver:/export/home {T}/home nfs rw 0 0"},
                {"10.20.30.40", "/export/home/u1", "{T}/home/u1"}},
        NfsCase{"HomeThroughLinkIsResolvedFirst",
                {},
                "{T}/u2link",
                kHomeOnNfs,
                {"10.20.30.40", "/export/home/u2", "{T}/u2link"}},
        NfsCase{"MountPointThroughLink",
                {},
                "{T}/home/u1",
                {"fileserver:/export/home {T}/homelink nfs rw 0 0"},
                {"10.20.30.40", "/export/home/u1", "{T}/home/u1"}},
        NfsCase{"MountPointThroughLinkIgnoredLiterally",
                {"-nosymlinkmount"},
                "{T}/home/u1",
                {"fileserver:/export/home {T}/homelink nfs rw 0 0"},
                {}},
        NfsCase{"LocalDiskGivesThisHost",
                {},
                "{T}/local/u1",
                {"tmpfs {T}/local tmpfs rw 0 0"},
                {"{HOST}", "{T}/local/u1", "{T}/local/u1"}},
        NfsCase{"HomeOnRootFileSystem", {}, "{T}/plain/u1", kHomeOnNfs, {}},
        NfsCase{"NoMountOption", {"-nomount"}, "{T}/home/u1", kHomeOnNfs, {}},
        NfsCase{"EntryWithoutColon",
                {},
                "{T}/home/u1",
                {"fileserver {T}/home nfs rw 0 0"},
                {},
                "error: Unable to parse mounted file system fileserver\n"},
        NfsCase{"ServerNameTooLong", {}, "{T}/home/u1", {std::string(65, 's') + ":/export {T}/home nfs rw 0 0"}, {}},
        NfsCase{"MissingHomeDirectory",
                {},
                "{T}/home/gone",
                kHomeOnNfs,
                {},
                "lstat({T}/home/gone) failed: No such file or directory\n"},
        NfsCase{"EmptyHomeHasNoHomeAttribute", {}, "", kHomeOnNfs, {}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
