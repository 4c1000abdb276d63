/*
 * Declares the POSIX free-space query behind the DiskSpace interface.
 */
#pragma once

#include "platform/DiskSpace.h"

namespace velmarin {

class PosixDiskSpace : public DiskSpace {
public:
    double freeBytes(const std::string& path) const override;
};

} // namespace velmarin
