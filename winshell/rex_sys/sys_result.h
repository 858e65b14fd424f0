// The outcome of a system-layer call in both of the Windows numberings: the
// C runtime's errno and the Win32 error code. Callers pick the one the
// operation reports.
#pragma once

#include "winshell/rex_sys/sys_errors.h"

namespace rexsys {

struct SysError {
    int runtime = 0;  // Windows runtime errno
    int win32 = 0;    // Win32 error code

    explicit operator bool() const { return runtime != 0 || win32 != 0; }
    static SysError FromErrno(int linux_errno) { return {RuntimeErrno(linux_errno), Win32Error(linux_errno)}; }
    static SysError Ok() { return {}; }
};

// A path on a drive other than C: (or a share) does not exist here.
inline SysError PathNotFound() { return {2, kErrorPathNotFound}; }

}  // namespace rexsys
