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

PreloadedRoundTrips::PreloadedRoundTrips()
{
    char name[] = "/tmp/qor-round-trips-XXXXXX";
    const int fd = mkostemp(name, O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("no round-trip counter file");
    path_ = name;
    using round_trip_hooks::SharedCounts;
    void* mapped = ftruncate(fd, sizeof(SharedCounts)) == 0
                       ? mmap(nullptr, sizeof(SharedCounts), PROT_READ, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    close(fd);
    if (mapped == MAP_FAILED) {
        unlink(path_.c_str());
        throw std::runtime_error("round-trip counter file not mapped");
    }
    counts_ = static_cast<const SharedCounts*>(mapped);
}

PreloadedRoundTrips::~PreloadedRoundTrips()
{
    munmap(const_cast<round_trip_hooks::SharedCounts*>(counts_), sizeof(round_trip_hooks::SharedCounts));
    unlink(path_.c_str());
}

std::vector<std::string> PreloadedRoundTrips::env() const
{
    std::vector<std::string> entries{std::string("LD_PRELOAD=") + QOR_ROUND_TRIP_COUNTER_PATH,
                                     "QOR_ROUND_TRIPS_FILE=" + path_};
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized program refuses a preloaded library ahead of its runtime.
    const char* options = std::getenv("ASAN_OPTIONS");
    entries.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":verify_asan_link_order=0");
#endif
    return entries;
}

long PreloadedRoundTrips::count() const
{
    return counts_->round_trips.load();
}

long PreloadedRoundTrips::writes() const
{
    return counts_->writes.load();
}

}  // namespace qortest
