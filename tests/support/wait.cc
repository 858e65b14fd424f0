/*
 * Polls a condition on a steady clock, never sleeping past the deadline, so the final check falls
 * right at it.
 */
#include "tests/support/wait.h"

#include <thread>

namespace qortest {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
                std::chrono::milliseconds poll) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // A zero or negative interval would spin without sleeping, so 1ms replaces it.
    if (poll <= 0ms) poll = 1ms;
    for (;;) {
        if (condition()) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(poll, end - now));
    }
}

}  // namespace qortest
