// Platform routines of the daemon.
#pragma once

namespace qordm {

// Turns the process into a daemon: the parent exits, the child leaves the
// terminal and points its standard streams at "/".
void OsDetach();

int OsSetNonBlocking(int fd);

// "%d.%d.%d.%d" of 4 address bytes in a static buffer (overwritten by the
// next call).
const char* OsInetNtoa(const unsigned char* address);

// Looks dir up in the mount table: 1 it is a mount point (host gets the
// file server or this host's name, path the exported path or dir), 0 it is
// none, -1 failure.  host holds 257 bytes, path kPathMax + 1.
int OsGetNfsMountInfo(const char* dir, char* host, char* path);

}  // namespace qordm
