#pragma once

#include <memory>
#include <string>

#include "tests/support/x_types.h"

namespace qortest {

struct DisplayCloser {
    void operator()(Display* display) const;
};

// An owned connection. A lost server does not end the test process: the
// connection is marked dead, later calls on it do nothing, and closing it
// stays safe.
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Throws std::runtime_error when the display cannot be opened.
DisplayPtr open_display(const std::string& name);

// Collects X errors on one harness connection instead of letting Xlib's
// default handler end the test process: windows of the code under test may
// vanish between two requests of a probe. Errors on other connections go to
// the handler that was installed before.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to process everything sent so far and returns
    // the first error code seen since the trap was set (0 for none).
    int sync();

private:
    Display* display_;
    int error_ = 0;
};

}  // namespace qortest
