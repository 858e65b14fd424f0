// A private X server per test suite and toolkit connections on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/xvfb.h"
#include "toolkit/display/connection.h"

struct ConnectionCloser {
    void operator()(MLConnection* conn) const { MLDestroyConnection(conn); }
};
using ConnectionPtr = std::unique_ptr<MLConnection, ConnectionCloser>;

template <int Depth>
class ToolkitServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Resource files named by the environment are never read by tests.
        unsetenv("XENVIRONMENT");
        unsetenv("XAPPLRESDIR");
        qortest::ScreenSpec spec;
        spec.width = 640;
        spec.height = 480;
        spec.depth = Depth;
        server = new qortest::Xvfb(spec);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static ConnectionPtr connect(const char* class_name = "QORtest") {
        return ConnectionPtr(
            MLCreateConnection(server->display_name().c_str(), nullptr, "tktest", class_name, nullptr));
    }
    static qortest::Xvfb* server;
};
template <int Depth>
qortest::Xvfb* ToolkitServer<Depth>::server = nullptr;

// Counts X errors instead of printing them, while it is alive.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        XSync(display_, False);
        errors = 0;
        previous_ = XSetErrorHandler(count);
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    int caught() {
        XSync(display_, False);
        return errors;
    }

private:
    static int count(Display*, XErrorEvent*) {
        ++errors;
        return 0;
    }
    static inline int errors = 0;
    Display* display_;
    XErrorHandler previous_;
};
