#pragma once

#include "platform/VolumePort.h"

namespace velmarin {

// Reads the start of the block device that holds a path's file system. File systems without
// a block device (network, overlay, in-memory) and devices the user may not read give nothing.
class PosixVolume : public VolumePort {
public:
    std::optional<std::string> readBootSector(const std::string& path) override;
};

} // namespace velmarin
