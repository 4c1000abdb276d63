/*
 * Checks the throttling of eventLoopYield. The callable it returns runs one event loop pass on its
 * first call, then at most one on every eighth call, and only after the given interval has passed.
 * Zero-delay single-shot timers count the passes.
 */
#include "ui/EventLoopYield.h"

#include "UiTestApp.h"

#include <chrono>

#include <QTimer>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using namespace std::chrono_literals;

class EventLoopYieldTest : public testing::Test {
protected:
    int handled = 0;
    EventLoopYieldTest() { test::ensureApplication(); }
    void post() {
        // A zero-delay single shot fires only when an event loop pass runs, so handled counts the
        // passes.
        QTimer::singleShot(0, [this] { ++handled; });
    }
};

TEST_F(EventLoopYieldTest, TheFirstCallRunsAPassAndLaterOnesEveryEighthAtMost) {
    auto yield = eventLoopYield(0us);
    post();
    yield();
    EXPECT_EQ(handled, 1);
    post();
    for (int i = 0; i < 7; ++i)
        yield();
    EXPECT_EQ(handled, 1);
    yield();
    EXPECT_EQ(handled, 2);
}

TEST_F(EventLoopYieldTest, NoPassBeforeTheIntervalHasGoneBy) {
    auto yield = eventLoopYield(1h);
    yield();
    post();
    for (int i = 0; i < 64; ++i)
        yield();
    EXPECT_EQ(handled, 0);
    // Processing events directly bypasses the throttle and delivers the pending timer.
    processEventsOnce();
    EXPECT_EQ(handled, 1);
}

} // namespace
} // namespace velmarin
