// Error numbers as the Windows side sees them. The Linux kernel numbers its
// errors differently from the Windows C runtime from 35 on, and Win32 has a
// numbering of its own; both translations go by the error's name.
#pragma once

namespace rexsys {

// Windows runtime error numbers that differ from Linux's (or that Linux
// lacks); 1 to 34 are the same on both sides.
enum RuntimeErrno : int {
    kRtEDEADLK = 36,
    kRtENAMETOOLONG = 38,
    kRtENOLCK = 39,
    kRtENOSYS = 40,
    kRtENOTEMPTY = 41,
    kRtEILSEQ = 42,
    kRtELOOP = 114,
    kRtEOTHER = 1000,  // a Linux error the runtime has no name for
};

// Win32 error codes used by the layer.
enum Win32Error : int {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorInvalidDrive = 15,
    kErrorNoMoreFiles = 18,
    kErrorWriteProtect = 19,
    kErrorGenFailure = 31,
    kErrorSharingViolation = 32,
    kErrorHandleDiskFull = 39,
    kErrorNotSupported = 50,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorBrokenPipe = 109,
    kErrorDiskFull = 112,
    kErrorInsufficientBuffer = 122,
    kErrorInvalidName = 123,
    kErrorNegativeSeek = 131,
    kErrorDirNotEmpty = 145,
    kErrorBusy = 170,
    kErrorAlreadyExists = 183,
    kErrorBadExeFormat = 193,
    kErrorFilenameExcedRange = 206,
    kErrorDirectory = 267,
    kErrorCantResolveFilename = 1921,
};

// The Windows runtime's number for a Linux errno value.
int RuntimeErrno(int linux_errno);
// The Win32 code for a Linux errno value.
int Win32Error(int linux_errno);

}  // namespace rexsys
