// Attaching a pseudo-terminal slave to a path in the file system: a
// symbolic link from the path to the slave's device name, made only where
// nothing exists yet and removed only while it is still the link we made.
#pragma once

namespace qor_platform {

// 0 when `path` names nothing yet (not even a dangling link), else -1 with
// errno (EEXIST when something is there).
int spool_path_free(const char* path);

// Creates the link `path` -> `slave_name`; fails (-1, errno) when anything
// exists at `path`, never replacing or following it.
int spool_attach(const char* slave_name, const char* path);

// Removes `path` when it is still a symbolic link owned by the effective
// user that points at `slave_name`; true when it was removed.
bool spool_detach(const char* path, const char* slave_name);

}  // namespace qor_platform
