#pragma once

#include "platform/VolumePort.h"

namespace velmarin {

// The raw device of the path's drive letter, \\.\X:, read from its first byte.
class Win32Volume : public VolumePort {
public:
    std::optional<std::string> readBootSector(const std::string& path) override;
    // "\\.\X:" for a path that starts with a drive letter; "" otherwise.
    static std::string deviceOf(const std::string& path);
};

} // namespace velmarin
