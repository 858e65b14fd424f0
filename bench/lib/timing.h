// What every benchmark times and prints: milliseconds since a start, and
// the median of plain figures or of whole runs ranked by one figure.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The middle value (the mean of the two middle ones of an even count);
// `none` when there are no values.
inline double median(std::vector<double> values, double none = 0) {
    if (values.empty()) return none;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The run in the middle when ranked by `key` (the later one of an even
// count), so that the figures measured with it go along; `runs` is not empty.
template <typename Run, typename Key>
Run median_by(std::vector<Run> runs, Key key) {
    std::sort(runs.begin(), runs.end(), [&](const Run& a, const Run& b) { return key(a) < key(b); });
    return runs[runs.size() / 2];
}

}  // namespace bench
