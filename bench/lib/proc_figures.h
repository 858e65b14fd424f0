// What /proc tells of a process the benchmarks run: the processor time it
// has used and the "Key: N kB" figures of its status and memory files.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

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

// The user and system time of a process so far, in seconds.
inline double cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // The fields after the command's name start with the third, the state;
    // utime and stime are the 14th and 15th.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The peak resident set of a process, in kB; 0 when unknown.
inline long peak_kb(pid_t pid) { return static_cast<long>(proc_kb(pid, "status", {"VmHWM"}).value_or(0)); }

}  // namespace bench
