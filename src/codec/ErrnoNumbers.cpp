#include "codec/ErrnoNumbers.h"

#include "codec/NumberedError.h"

#include <cerrno>

namespace velmarin {

std::int32_t errnoErrorNumber(int errnoValue, bool fileInExistingFolder) {
    switch (errnoValue) {
    case ENOENT:
    case ENOTDIR: // a part of the path is not a folder: the path is not there
        return fileInExistingFolder ? err::FileNotFound : err::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
        return err::PermissionDenied;
    case ENOSPC:
#ifdef EDQUOT // not every C runtime knows quotas
    case EDQUOT:
#endif
        return err::DiskFull;
    case EIO:
        return err::DeviceIoError;
    default:
        return err::PathFileAccessError;
    }
}

} // namespace velmarin
