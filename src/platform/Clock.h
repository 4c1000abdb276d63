#pragma once

#include <string>

namespace velmarin {

// The current local date and time as the platform's standard date-to-text conversion writes
// it (short date, a blank, long time).
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::string localDateTimeText() const = 0;
};

} // namespace velmarin
