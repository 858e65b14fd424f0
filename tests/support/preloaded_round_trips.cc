// Kept apart from the in-process counter: a program that only reads the
// preloaded counter's file links none of the libxcb wrappers.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/round_trip_hooks.h"
#include "tests/support/round_trips.h"

namespace qortest {

PreloadedRoundTrips::PreloadedRoundTrips() {
    char dir[] = "/tmp/qor-round-trips-XXXXXX";
    if (!mkdtemp(dir)) throw std::runtime_error("no round-trip counter folder");
    dir_ = dir;
    path_ = dir_ + "/counts";
    // The loader splits LD_PRELOAD at spaces and colons, so the counter is
    // preloaded through a link in this folder, whatever the build's path holds.
    if (symlink(QOR_ROUND_TRIP_COUNTER_PATH, library().c_str()) != 0) {
        rmdir(dir_.c_str());
        throw std::runtime_error("no link to the round-trip counter");
    }
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    using round_trip_hooks::SharedCounts;
    void* mapped = fd >= 0 && ftruncate(fd, sizeof(SharedCounts)) == 0
                       ? mmap(nullptr, sizeof(SharedCounts), PROT_READ, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (fd >= 0) close(fd);
    if (mapped == MAP_FAILED) {
        remove_files();
        throw std::runtime_error("round-trip counter file not mapped");
    }
    counts_ = static_cast<const SharedCounts*>(mapped);
}

PreloadedRoundTrips::~PreloadedRoundTrips() {
    munmap(const_cast<round_trip_hooks::SharedCounts*>(counts_), sizeof(round_trip_hooks::SharedCounts));
    remove_files();
}

std::string PreloadedRoundTrips::library() const { return dir_ + "/counter.so"; }

void PreloadedRoundTrips::remove_files() const {
    unlink(path_.c_str());
    unlink(library().c_str());
    rmdir(dir_.c_str());
}

std::vector<std::string> PreloadedRoundTrips::env() const {
    std::vector<std::string> entries{"LD_PRELOAD=" + library(), "QOR_ROUND_TRIPS_FILE=" + path_};
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized program refuses a preloaded library ahead of its runtime.
    const char* options = std::getenv("ASAN_OPTIONS");
    entries.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":verify_asan_link_order=0");
#endif
    return entries;
}

long PreloadedRoundTrips::count() const { return counts_->round_trips.load(); }

long PreloadedRoundTrips::writes() const { return counts_->writes.load(); }

}  // namespace qortest
