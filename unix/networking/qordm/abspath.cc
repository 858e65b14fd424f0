// Canonical form of an absolute path: ".", ".." and symbolic links resolved.
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "unix/networking/qordm/error.h"
#include "unix/networking/qordm/userinfo.h"

namespace qordm {

namespace {
constexpr int kMaxLinks = 20;
}

// path must be absolute and at most kPathMax bytes long. It returns 0 with the result in out, or
// -1. Since walk never grows past kPathMax, out needs kPathMax + 1 bytes.
int AbsolutePath(const char* path, char* out) {
    if (std::strlen(path) > static_cast<size_t>(kPathMax) || path[0] != '/') return -1;
    std::string walk = path;
    int links = 0;
    // pos is the "/" in front of the current component.
    size_t pos = 0;
    while (pos < walk.size()) {
        size_t end = walk.find('/', pos + 1);
        if (end == std::string::npos) end = walk.size();
        std::string component = walk.substr(pos + 1, end - pos - 1);
        if (component == ".") {
            // Dropping "/." leaves pos on the next slash, so the loop looks at the following
            // component without moving.
            walk.erase(pos, end - pos);
            continue;
        }
        if (component == "..") {
            // A ".." directly under the root fails, so "/.." and "/a/../.." both return -1.
            if (pos == 0) return -1;
            size_t before = walk.rfind('/', pos - 1);
            // Erases the previous component together with "/..". Example: in "/a/b/..", pos 4
            // finds the slash at 2 and leaves "/a"; in "/a/.." nothing is left.
            walk.erase(before, end - before);
            pos = before;
            continue;
        }
        // Each prefix up to the current component is checked with lstat, so a link is seen as a
        // link rather than followed.
        std::string partial = walk.substr(0, end);
        struct stat st;
        if (lstat(partial.c_str(), &st) != 0) {
            LogPerror("lstat(%s) failed", partial.c_str());
            return -1;
        }
        if (!S_ISLNK(st.st_mode)) {
            pos = end;
            continue;
        }
        // Every substitution counts toward the limit, which stops link cycles from looping
        // forever.
        if (++links > kMaxLinks) {
            LogError("Too many symlinks in %s\n", path);
            return -1;
        }
        char target[kPathMax + 1];
        // readlink does not terminate the buffer, so the length it returns is used to build the
        // string.
        ssize_t n = readlink(partial.c_str(), target, kPathMax);
        if (n < 0) {
            LogPerror("readlink(%s) failed", partial.c_str());
            return -1;
        }
        std::string text(target, static_cast<size_t>(n));
        std::string rest = walk.substr(end);  // begins with "/" when more follow
        // Joins the target and the rest with exactly one slash. Example: target "b" and rest "/c"
        // give "b/c".
        if (!rest.empty() && (text.empty() || text.back() != '/')) text += '/';
        if (!rest.empty()) rest.erase(0, 1);
        if (!text.empty() && text[0] == '/') {
            // An absolute target replaces the whole walk, and the walk starts again from the root.
            walk = text + rest;
            pos = 0;
        } else {
            // A relative target replaces only the current component, and pos stays put, so the
            // target's own components are walked next.
            walk = walk.substr(0, pos + 1) + text + rest;
        }
        // Checked after each substitution, so a chain of links cannot grow the path past the
        // buffer limit.
        if (walk.size() > static_cast<size_t>(kPathMax)) return -1;
    }
    if (walk.empty()) {
        // Reached, for example, by "/." or "/a/..", which erase every component.
        std::strcpy(out, "/");  // the walk removed everything
        return 0;
    }
    std::memcpy(out, walk.c_str(), walk.size() + 1);
    return 0;
}

}  // namespace qordm
