// Preloaded into another program (LD_PRELOAD), counts the round trips and
// buffer writes of all its X connections into the file named by
// QOR_ROUND_TRIPS_FILE, which the measuring program maps and reads while
// this one runs.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/round_trip_hooks.h"

namespace {

__attribute__((constructor)) void start_counting() {
    const char* path = std::getenv("QOR_ROUND_TRIPS_FILE");
    if (!path) return;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    using qortest::round_trip_hooks::SharedCounts;
    void* mapped = mmap(nullptr, sizeof(SharedCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED) return;
    auto* counts = static_cast<SharedCounts*>(mapped);
    qortest::round_trip_hooks::count_into(&counts->round_trips, nullptr, 0, &counts->writes);
}

}  // namespace
