// Starts the TCP file service of access method 10 in its own thread and
// publishes its address and port on zqsh's window.
#pragma once

#include <string>

#include "winshell/rex/rex_context.h"

namespace rex {

void StartFileService(ShellContext& ctx);

}  // namespace rex
