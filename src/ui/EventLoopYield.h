#pragma once

#include <functional>

namespace velmarin {

// What the downloader does between chunks in the window: one pass of the Qt event loop, so
// that its events paint and the Abort button can be pressed while a download runs.
void processEventsOnce();
std::function<void()> eventLoopYield();

} // namespace velmarin
