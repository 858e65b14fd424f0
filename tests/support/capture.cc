/*
 * Redirects descriptor 2 into an anonymous memory file for as long as a StderrCapture lives, and
 * puts the saved descriptor back on text() or destruction. read_file reads a whole file into a
 * string.
 */
#include "tests/support/capture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qortest {

StderrCapture::StderrCapture() {
    // Output that stdio buffered before the redirect is flushed now, so it goes to the old
    // destination and stays out of the capture.
    std::fflush(stderr);
    fd_ = ::memfd_create("stderr", MFD_CLOEXEC);
    // The original standard error is duplicated to descriptor 3 or above, so dup2 can restore it
    // later.
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0 || saved_ < 0 || ::dup2(fd_, STDERR_FILENO) < 0)
        throw std::runtime_error("StderrCapture: cannot redirect standard error");
}

StderrCapture::~StderrCapture() {
    stop();
    if (fd_ >= 0) ::close(fd_);
}

void StderrCapture::stop() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
}

std::string StderrCapture::text() {
    stop();
    std::string out;
    char buffer[4096];
    // pread reads from offset 0 and ignores the file position, which the writes through descriptor
    // 2 left at the end.
    for (off_t at = 0;;) {
        ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace qortest
