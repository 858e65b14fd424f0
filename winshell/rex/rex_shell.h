// zqsh's start-up and main loop: runs the command on the terminal through
// its daemon and exits with the command's exit status.
#pragma once

namespace rex {

int RunShell(int argc, char** argv);

}  // namespace rex
