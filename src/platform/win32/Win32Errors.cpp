/*
 * Maps a Win32 error code to a classic runtime number through a single switch. The not-found codes
 * split on the caller's `fileInExistingFolder` flag, and codes not listed fall to the path/file
 * access error.
 */
#include "platform/win32/Win32Errors.h"

#include "codec/NumberedError.h"

#include <windows.h>

namespace velmarin {

std::int32_t win32ErrorNumber(unsigned long win32Error, bool fileInExistingFolder) {
    switch (win32Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // An invalid directory name is treated like a missing entry. Folder callers pass false here
    // and so always get path-not-found.
    case ERROR_DIRECTORY:
        return fileInExistingFolder ? err::FileNotFound : err::PathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return err::PermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return err::DiskFull;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return err::DeviceIoError;
    default:
        return err::PathFileAccessError;
    }
}

} // namespace velmarin
