#pragma once

#include "platform/Clock.h"

#include <ctime>
#include <string>

namespace velmarin {

// The user's locale (LC_TIME and friends) decides the date and time formats.
class PosixClock : public Clock {
public:
    std::string localDateTimeText() const override;

private:
    // Every log line asks for the text; it changes once a second.
    mutable std::time_t m_lastSecond = -1;
    mutable std::string m_lastText;
};

} // namespace velmarin
