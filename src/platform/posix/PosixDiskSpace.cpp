#include "platform/posix/PosixDiskSpace.h"

#include <sys/statvfs.h>

namespace velmarin {

double PosixDiskSpace::freeBytes(const std::string& path) const {
    struct statvfs info {};
    if (path.empty() || ::statvfs(path.c_str(), &info) != 0)
        return 0;
    // f_bavail, not f_bfree: the blocks reserved for root are not the user's to fill.
    return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
}

} // namespace velmarin
