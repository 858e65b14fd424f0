#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qortest {

// Moves the calling test process (and all it starts afterwards) into a
// network namespace of its own with the loopback interface up, so fixed
// ports are private. Throws std::runtime_error on failure.
void enter_private_network();

// The folders of `keep` that lie inside `covered` (or are it), relative to
// it, outermost only: what a private folder laid over `covered` must bind
// back so that they stay visible. Paths are compared after resolving links.
std::vector<std::filesystem::path> paths_inside(const std::filesystem::path& covered,
                                                const std::vector<std::filesystem::path>& keep);

// The folders a namespace must never hide: the checkout and the build, with
// the programs under test and the files the harness reads.
std::vector<std::filesystem::path> build_folders();

// Lays an empty tmpfs (mount options `options`) over `covered` in the
// calling process's mount namespace, which must be private already, and
// binds back every folder of `keep` that lies inside it at its own path.
// Throws std::runtime_error on failure.
void cover_with_tmpfs(const std::filesystem::path& covered, const std::string& options,
                      const std::vector<std::filesystem::path>& keep = build_folders());

// A word quoted for /bin/sh.
std::string shell_quoted(const std::string& word);

}  // namespace qortest
