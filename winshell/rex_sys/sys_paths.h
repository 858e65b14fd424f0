// Drive-letter paths over the POSIX tree: drive C: is "/", and a path on
// any other drive or share does not exist.
#pragma once

#include <string>
#include <string_view>

namespace rexsys {

// "C:\dir\file", "C:/dir", "\dir" and "dir\file" to "/dir/file", "/dir",
// "/dir" and "dir/file"; false for another drive or a share ("\\host\x").
bool ToPosixPath(std::string_view windows_path, std::string* posix_path);

// "/dir/file" to "C:\dir\file"; a relative path only gets backslashes.
std::string ToDrivePath(std::string_view posix_path);

}  // namespace rexsys
