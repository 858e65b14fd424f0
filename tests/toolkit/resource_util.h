// Shared pieces of the resource tests: a connection on a private Xvfb,
// environment variables set for one test, and resource queries.
#pragma once

#include "tests/support/xvfb.h"
#include "toolkit/display/connection.h"
#include "toolkit/resources/resources.h"

#include <X11/Xresource.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace restest {

inline constexpr const char* kName = "qortest";
inline constexpr const char* kClass = "QORtest";

struct ConnectionCloser {
    void operator()(MLConnection* conn) const { MLDestroyConnection(conn); }
};
using ConnectionPtr = std::unique_ptr<MLConnection, ConnectionCloser>;

// Makes a connection under the test's name and class with the given
// resource lines.
inline ConnectionPtr connect(const qortest::Xvfb& server, const std::vector<std::string>& lines = {}) {
    std::vector<const char*> pointers;
    for (const std::string& line : lines) pointers.push_back(line.c_str());
    pointers.push_back(nullptr);
    return ConnectionPtr(MLCreateConnection(server.display_name().c_str(), nullptr, kName, kClass, pointers.data()));
}

// The String value of a fully qualified name and class, if any.
inline std::optional<std::string> query(MLConnection* conn, const char* name, const char* class_name) {
    XrmDatabase database = XrmGetDatabase(conn->display);
    char* type = nullptr;
    XrmValue value{};
    if (!database || !XrmGetResource(database, name, class_name, &type, &value) || !value.addr) return std::nullopt;
    return std::string(value.addr);
}

// Sets (or with a null value unsets) one environment variable for the life
// of the guard.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace restest
