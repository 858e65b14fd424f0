/*
 * Translates a Linux errno value into the number the Windows C runtime would use, and into a Win32
 * error code, with one switch for each, matched by the error's name. Both map 0 to 0. Any value
 * without a case goes to a catch-all: kRtEOTHER for the runtime, kErrorGenFailure for Win32.
 */
#include "winshell/rex_sys/sys_errors.h"

#include <cerrno>

namespace rexsys {

int RuntimeErrno(int e) {
    switch (e) {
    case 0: return 0;
    case EPERM: return 1;
    case ENOENT: return 2;
    case ESRCH: return 3;
    case EINTR: return 4;
    case EIO: return 5;
    case ENXIO: return 6;
    case E2BIG: return 7;
    case ENOEXEC: return 8;
    case EBADF: return 9;
    case ECHILD: return 10;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so both give 11 here.
    case EAGAIN: return 11;
    case ENOMEM: return 12;
    case EACCES: return 13;
    case EFAULT: return 14;
    case EBUSY: return 16;
    case EEXIST: return 17;
    case EXDEV: return 18;
    case ENODEV: return 19;
    case ENOTDIR: return 20;
    case EISDIR: return 21;
    case EINVAL: return 22;
    case ENFILE: return 23;
    case EMFILE: return 24;
    case ENOTTY: return 25;
    case EFBIG: return 27;
    case ENOSPC: return 28;
    case ESPIPE: return 29;
    case EROFS: return 30;
    case EMLINK: return 31;
    case EPIPE: return 32;
    case EDOM: return 33;
    case ERANGE: return 34;
    // From here on the numbering differs. Linux EDEADLK 35 becomes 36, ENOSYS 38 becomes 40, and
    // ELOOP 40 becomes 114.
    case EDEADLK: return kRtEDEADLK;
    case ENAMETOOLONG: return kRtENAMETOOLONG;
    case ENOLCK: return kRtENOLCK;
    case ENOSYS: return kRtENOSYS;
    case ENOTEMPTY: return kRtENOTEMPTY;
    case EILSEQ: return kRtEILSEQ;
    case ELOOP: return kRtELOOP;
    default: return kRtEOTHER;
    }
}

int Win32Error(int e) {
    switch (e) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EPERM:
    case EACCES: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EROFS: return kErrorWriteProtect;
    // Because EWOULDBLOCK equals EAGAIN on Linux, both a refused non-blocking lock and any other
    // EAGAIN read as a sharing violation.
    case EWOULDBLOCK: return kErrorSharingViolation;
    case ENOLCK: return kErrorSharingViolation;
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EFBIG: return kErrorHandleDiskFull;
    case ENOTSUP: return kErrorNotSupported;
    // An existing target gives kErrorAlreadyExists (183), not kErrorFileExists.
    case EEXIST: return kErrorAlreadyExists;
    case EINVAL: return kErrorInvalidParameter;
    case EPIPE: return kErrorBrokenPipe;
    // ERANGE, such as from a buffer that is too small, becomes insufficient buffer.
    case ERANGE: return kErrorInsufficientBuffer;
    case EISDIR: return kErrorDirectory;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EBUSY:
    case ETXTBSY: return kErrorBusy;
    case ENOEXEC: return kErrorBadExeFormat;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    case ELOOP: return kErrorCantResolveFilename;
    case ENOSYS: return kErrorInvalidFunction;
    default: return kErrorGenFailure;
    }
}

}  // namespace rexsys
