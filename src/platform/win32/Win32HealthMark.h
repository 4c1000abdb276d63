#pragma once

#include "platform/HealthMark.h"

namespace velmarin {

// Writes the process id to the named file through a temporary renamed over it.
class Win32HealthMark : public HealthMark {
public:
    void markHealthy() override;
};

} // namespace velmarin
