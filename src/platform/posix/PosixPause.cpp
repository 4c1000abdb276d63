/*
 * Blocks the calling thread for the given milliseconds; zero or a negative value returns at once.
 */
#include "platform/posix/PosixPause.h"

#include <chrono>
#include <thread>

namespace velmarin {

void PosixPause::pause(int milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace velmarin
