/*
 * Writes zqsh's messages to standard error, and ends the program on a fatal one with an exit
 * status derived from errno.
 */
#include "winshell/rex/rex_messages.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "winshell/rex_sys/sys_errors.h"

namespace rex {

void PrintError(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void Warning(std::string_view text) { PrintError("\nWarning!\n" + std::string(text) + "\n"); }

void FatalError(std::string_view text) {
    // errno is read before anything is written, since the write can change it; the mapped value is
    // then kept within 1 to 255.
    int status = rexsys::RuntimeErrno(errno);
    PrintError("\nFatal error!\n" + std::string(text) + "\n");
    std::exit(status <= 0 ? 1 : status > 255 ? 255 : status);
}

}  // namespace rex
