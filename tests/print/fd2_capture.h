// Collects what is written to descriptor 2 while it is alive: the printcap
// reader writes its diagnostics there directly, not through stdio.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

class Fd2Capture {
public:
    Fd2Capture()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~Fd2Capture()
    {
        restore();
        std::fclose(file_);
    }
    Fd2Capture(const Fd2Capture&) = delete;
    Fd2Capture& operator=(const Fd2Capture&) = delete;

    // Stops capturing and returns everything written.
    std::string text()
    {
        restore();
        std::string all;
        std::rewind(file_);
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
            all.append(chunk, n);
        return all;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
};
