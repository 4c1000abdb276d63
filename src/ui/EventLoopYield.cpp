#include "ui/EventLoopYield.h"

#include <QCoreApplication>

namespace velmarin {

void processEventsOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::function<void()> eventLoopYield(std::chrono::microseconds every) {
    using Clock = std::chrono::steady_clock;
    // Reading the clock costs a tenth of a chunk on some machines: look at it every 8th call.
    constexpr unsigned kCallsPerLook = 8;
    return [every, next = Clock::time_point::min(), calls = 0u]() mutable {
        if (calls++ % kCallsPerLook != 0)
            return;
        if (Clock::now() < next)
            return;
        processEventsOnce();
        next = Clock::now() + every;
    };
}

} // namespace velmarin
