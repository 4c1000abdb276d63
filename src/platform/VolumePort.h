#pragma once

#include <optional>
#include <string>

namespace velmarin {

// Raw access to the volume that holds a path, for telling its file system apart. (On Windows
// the volume is the raw device of the path's drive letter, its first character.)
class VolumePort {
public:
    virtual ~VolumePort() = default;
    // Up to the first 512 bytes of the raw volume behind `path` (what one read from offset 0
    // returned, possibly fewer bytes); nothing when the volume cannot be opened or read.
    virtual std::optional<std::string> readBootSector(const std::string& path) = 0;
};

} // namespace velmarin
