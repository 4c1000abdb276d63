/*
 * Reads the first 512 bytes of the block device that holds a path's file system. stat gives the
 * file system's device number, and the kernel's sysfs uevent record for that major:minor pair
 * names its /dev node. A single positioned read from offset 0 then fills the sector. Every failing
 * step returns nullopt rather than throwing.
 */
#include "platform/posix/PosixVolume.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velmarin {

namespace {

constexpr std::size_t kSectorSize = 512;

// The device node of a block device number, from the kernel's own record of it.
std::optional<std::string> blockDeviceNode(dev_t device) {
    std::ostringstream uevent;
    // For example, device 8:1 gives /sys/dev/block/8:1/uevent, and a line "DEVNAME=sda1" there
    // yields /dev/sda1. substr(8) skips the eight characters of "DEVNAME=".
    uevent << "/sys/dev/block/" << major(device) << ':' << minor(device) << "/uevent";
    std::ifstream in(uevent.str());
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("DEVNAME=", 0) == 0)
            return "/dev/" + line.substr(8);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> PosixVolume::readBootSector(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    std::optional<std::string> node = blockDeviceNode(info.st_dev);
    if (!node)
        return std::nullopt;
    int fd = ::open(node->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string sector(kSectorSize, '\0');
    ssize_t got;
    // A read interrupted by a signal is retried. pread leaves the file offset alone, so the retry
    // reads from byte 0 again.
    do {
        got = ::pread(fd, sector.data(), sector.size(), 0);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    // A short read is kept as is, so the result can hold fewer than 512 bytes.
    sector.resize(static_cast<std::size_t>(got));
    return sector;
}

} // namespace velmarin
