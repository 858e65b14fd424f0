#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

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

}  // namespace qortest
