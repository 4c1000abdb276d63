#pragma once

#include "platform/Clock.h"

namespace velmarin {

// The user's locale (LC_TIME and friends) decides the date and time formats.
class PosixClock : public Clock {
public:
    std::string localDateTimeText() const override;
};

} // namespace velmarin
