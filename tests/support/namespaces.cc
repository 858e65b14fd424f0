/*
 * Helpers that isolate a test process with Linux namespaces and mounts. One gives it a private
 * network namespace with loopback brought up, one covers a folder with a fresh tmpfs while binding
 * chosen folders inside it back, and one quotes a word for a shell command line. paths_inside
 * reduces the folders to keep to the outermost ones below the covered folder; cover_with_tmpfs
 * opens those before mounting and binds them back afterwards.
 */
#include "tests/support/namespaces.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qortest {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

}  // namespace

void enter_private_network() {
    if (::unshare(CLONE_NEWNET) != 0) fail("unshare(CLONE_NEWNET)");
    int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    // Three bytes so the terminator of "lo" is copied too.
    std::memcpy(request.ifr_name, "lo", 3);
    // The flags are read first and only the up and running bits are added, so the set leaves the
    // other flags as they were; a failed read skips the set.
    bool ok = sock >= 0 && ::ioctl(sock, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP | IFF_RUNNING;
    ok = ok && ::ioctl(sock, SIOCSIFFLAGS, &request) == 0;
    if (sock >= 0) ::close(sock);
    if (!ok) fail("bringing lo up");
}

std::vector<fs::path> paths_inside(const fs::path& covered, const std::vector<fs::path>& keep) {
    auto resolved = [](const fs::path& path) {
        // A trailing slash leaves an empty filename, so "/a/b/" is reduced to "/a/b" before
        // comparing.
        fs::path result = fs::weakly_canonical(path);
        return result.has_filename() ? result : result.parent_path();
    };
    const fs::path base = resolved(covered);
    std::vector<fs::path> inside;
    for (const fs::path& path : keep) {
        fs::path relative = resolved(path).lexically_relative(base);
        // Folders outside the covered one give a path starting with ".." and are skipped, since
        // the tmpfs never hides them.
        if (relative.empty() || *relative.begin() == "..") continue;
        inside.push_back(relative);
    }
    // An outer folder brings the ones inside it along: keep the outer only.
    std::sort(inside.begin(), inside.end());
    std::vector<fs::path> outermost;
    for (const fs::path& relative : inside) {
        bool covered_by_kept = std::any_of(outermost.begin(), outermost.end(), [&](const fs::path& outer) {
            if (outer == ".") return true;
            auto mismatch = std::mismatch(outer.begin(), outer.end(), relative.begin(), relative.end());
            return mismatch.first == outer.end();
        });
        if (!covered_by_kept) outermost.push_back(relative);
    }
    return outermost;
}

std::vector<fs::path> build_folders() { return {QOR_SOURCE_DIR, QOR_BINARY_DIR}; }

void cover_with_tmpfs(const fs::path& covered, const std::string& options, const std::vector<fs::path>& keep) {
    // The kept folders are held open through the mount, then bound back from
    // the descriptors: their paths lead into the tmpfs by then.
    std::vector<std::pair<fs::path, int>> held;
    auto release = [&] {
        for (auto& [relative, fd] : held) ::close(fd);
    };
    for (const fs::path& relative : paths_inside(covered, keep)) {
        // O_PATH holds the directory itself and does not read it, so the descriptor still reaches
        // it after the mount hides its path.
        int fd = ::open((covered / relative).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            release();
            fail("opening " + (covered / relative).string());
        }
        held.emplace_back(relative, fd);
    }
    if (::mount("tmpfs", covered.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        release();
        fail("tmpfs on " + covered.string());
    }
    for (auto& [relative, fd] : held) {
        fs::path target = covered / relative;
        std::error_code error;
        fs::create_directories(target, error);
        std::string source = "/proc/self/fd/" + std::to_string(fd);
        // /proc/self/fd/N names the held original directory; MS_REC brings along any mounts below
        // it.
        if (error || ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            release();
            fail("binding " + target.string() + " back");
        }
    }
    release();
}

std::string shell_quoted(const std::string& word) {
    std::string quoted = "'";
    // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace qortest
