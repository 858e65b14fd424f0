#pragma once

#include <chrono>
#include <functional>

namespace qortest {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `deadline` has passed; the condition is
// checked once more at the deadline, so a slow machine never loses a result
// that arrived in the last interval. Tests synchronise on this, never on a
// bare sleep.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
                std::chrono::milliseconds poll = 10ms);

}  // namespace qortest
