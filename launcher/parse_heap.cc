// Readying the heap for a large store. The store's records are allocated one
// by one, so a store of many megabytes is spread over thousands of fresh
// 4 KB pages, and the first touch of each costs a page fault: for a large rc
// file that is more than the reading itself. The heap is grown once by the
// store's expected size and that space is marked for huge pages, so it is
// faulted in 2 MB at a time. The records stay separate heap blocks (freed one
// by one, seen by the sanitizers); only where the heap's pages come from
// changes. Without glibc's heap, or when the kernel gives no huge pages,
// nothing changes.
#include "launcher/parse_reader.h"

#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace rc {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this the store fills no whole huge page worth marking.
constexpr size_t kWorthMarking = 4 * kHugePage;
// glibc's own top padding, put back when the reading ends.
constexpr int kDefaultTopPad = 128 * 1024;

bool padded = false;

}  // namespace

void ready_heap(size_t bytes) {
    if (bytes < kWorthMarking || bytes > size_t{1} << 30) return;
    auto* before = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1) || mallopt(M_TOP_PAD, static_cast<int>(bytes)) != 1) return;
    padded = true;
    // A block larger than the free space at the heap's top makes the heap
    // grow by the padding; given back, it joins that space again. (Held in
    // a volatile, so the pair is not optimised away.)
    void* volatile block = std::malloc(mallinfo2().keepcost + 64);
    std::free(block);
    auto* after = static_cast<char*>(sbrk(0));
    auto start = (reinterpret_cast<uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
    auto end = reinterpret_cast<uintptr_t>(after) & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // The part before the first huge page is faulted in at once.
    const auto head = (reinterpret_cast<uintptr_t>(before) + 4095) & ~uintptr_t{4095};
    if (start > head && end > start) madvise(reinterpret_cast<void*>(head), start - head, MADV_POPULATE_WRITE);
#endif
}

void heap_ready_done() {
    if (padded) mallopt(M_TOP_PAD, kDefaultTopPad);
    padded = false;
}

}  // namespace rc

#else

namespace rc {

void ready_heap(size_t) {}
void heap_ready_done() {}

}  // namespace rc

#endif
