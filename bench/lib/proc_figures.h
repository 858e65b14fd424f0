// What /proc tells of a process the benchmarks run: the processor time it
// has used and its peak memory.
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

#include "tests/support/proc_status.h"

namespace bench {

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
inline long peak_kb(pid_t pid) { return static_cast<long>(qortest::proc_kb(pid, "status", {"VmHWM"}).value_or(0)); }

}  // namespace bench
