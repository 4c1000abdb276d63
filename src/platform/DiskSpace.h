#pragma once

#include <string>

namespace velmarin {

// Free space on the volume that holds a path.
class DiskSpace {
public:
    virtual ~DiskSpace() = default;
    // Bytes available to the user on the volume of `path` (a root or any path on it);
    // 0 when the query fails.
    virtual double freeBytes(const std::string& path) const = 0;
};

} // namespace velmarin
