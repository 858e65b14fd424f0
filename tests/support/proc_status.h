// The "Key: N kB" figures that /proc gives of a process a test or benchmark
// runs (its resident memory, its peak, its private pages), and its state.
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qortest {

// The figure of every line of /proc/<pid>/<file> that starts with one of
// `keys` and a colon, summed; none when no line does.
inline std::optional<double> proc_kb(pid_t pid, const char* file, const std::vector<std::string>& keys) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    double total = 0;
    bool found = false;
    while (std::getline(in, line)) {
        for (const std::string& key : keys) {
            if (line.rfind(key + ":", 0) != 0) continue;
            total += std::atof(line.c_str() + key.size() + 1);
            found = true;
        }
    }
    return found ? std::optional<double>(total) : std::nullopt;
}

// One figure of /proc/<pid>/status ("VmRSS", "VmHWM"), in kB; -1 when unknown.
inline long status_kb(pid_t pid, const char* key) {
    return static_cast<long>(proc_kb(pid, "status", {key}).value_or(-1));
}

// The state letter of a /proc "stat" file ("/proc/<pid>/stat",
// "/proc/self/task/<tid>/stat"): 'S' sleeping, 'T' stopped, 'Z' a zombie;
// '?' when the process or thread is gone.
inline char proc_state(const std::string& stat_file) {
    std::ifstream in(stat_file);
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

}  // namespace qortest
