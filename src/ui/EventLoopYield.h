#pragma once

#include <chrono>
#include <functional>

namespace velmarin {

// One pass of the Qt event loop: pending input, timers, paints.
void processEventsOnce();

// What the downloader does between chunks in the window: a pass of the event loop, so that its
// events paint and the Abort button can be pressed while a download runs. A chunk is one
// kilobyte and a pass costs about as much as fetching one, so a pass runs only when `every`
// has gone by since the last: a hundred passes a second keep the window as live as the screen
// can show, and the download near its full speed. The first call always runs a pass; the
// clock is read on every 8th call only, so a pass may come up to 7 calls after `every`.
std::function<void()>
eventLoopYield(std::chrono::microseconds every = std::chrono::milliseconds(10));

} // namespace velmarin
