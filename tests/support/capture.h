#pragma once

#include <string>

namespace qortest {

// Collects what this process writes to standard error (descriptor 2, by
// stdio or directly) while it is alive; text() stops collecting and returns
// it. Diagnostics of the code under test are checked through it.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string text();

private:
    void stop();

    int fd_ = -1;
    int saved_ = -1;
};

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace qortest
