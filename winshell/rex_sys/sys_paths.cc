#include "winshell/rex_sys/sys_paths.h"

#include <algorithm>

namespace rexsys {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

bool ToPosixPath(std::string_view path, std::string* out) {
    std::string_view rest = path;
    if (rest.size() >= 2 && rest[1] == ':') {
        char drive = rest[0];
        if (drive != 'C' && drive != 'c') return false;
        rest.remove_prefix(2);
        // "C:" alone, or "C:name", is relative to the current directory,
        // which is always on drive C here.
        if (rest.empty()) rest = ".";
    } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
        return false;  // a network share
    }
    out->assign(rest);
    std::replace(out->begin(), out->end(), '\\', '/');
    return true;
}

std::string ToDrivePath(std::string_view path) {
    std::string out;
    if (!path.empty() && path[0] == '/') out = "C:";
    out.append(path);
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

}  // namespace rexsys
