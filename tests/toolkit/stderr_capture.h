// Collects what the toolkit writes to standard error while it is alive.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class StderrCapture {
public:
    // Flushes first so anything already buffered goes to the real stream; then fd 2 is pointed at
    // an in-memory file, keeping a duplicate of the old descriptor so stop() can put it back.
    StderrCapture() {
        fflush(stderr);
        fd_ = memfd_create("stderr", MFD_CLOEXEC);
        saved_ = dup(STDERR_FILENO);
        dup2(fd_, STDERR_FILENO);
    }
    ~StderrCapture() {
        stop();
        close(fd_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text() {
        stop();
        std::string out;
        char buffer[4096];
        for (off_t at = 0;;) {
            // pread from an explicit offset reads from the start whatever the write offset is; it
            // stops at the end or on an error.
            ssize_t n = pread(fd_, buffer, sizeof buffer, at);
            if (n <= 0) break;
            out.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return out;
    }

private:
    void stop() {
        if (saved_ < 0) return;
        fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int fd_ = -1;
    int saved_ = -1;
};
