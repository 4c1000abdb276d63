#pragma once

#include "platform/HealthMark.h"

namespace velmarin {

// The mark is the file named in kHealthMarkVariable, written beside itself and renamed.
class PosixHealthMark : public HealthMark {
public:
    void markHealthy() override;
};

} // namespace velmarin
