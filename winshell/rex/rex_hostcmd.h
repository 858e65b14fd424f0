// Host commands that the terminal's daemon asks zqsh to start.
#pragma once

#include <string>
#include <vector>

#include "winshell/rex/rex_env.h"

namespace rex {

// The argument vector of a host command from the HARG list: from the
// second element on, the first that does not begin with "-", split at
// blanks and tabs; words that are "&" are dropped and a "&" glued to the
// end of the last word is cut off. Empty when there is no such element.
std::vector<std::string> ParseHostCommand(const std::vector<std::string>& harg);

// The environment a host command starts with: the daemon's list, with
// VRNZQ_ACCESS as it was when zqsh started (removed when it had none) and,
// on an "nt" host, VRNZQ_CWD, HOME and VRNZQ_HOME in drive form.
Environment HostCommandEnvironment(const std::vector<std::string>& henv,
                                   const std::optional<std::string>& original_access, bool host_nt);

// Whether the program path is used as it stands (drive or root path)
// rather than searched along PATH.
bool HostCommandPathIsFixed(const std::string& program);

}  // namespace rex
