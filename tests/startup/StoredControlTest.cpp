/*
 * Tests StoredControl, which keeps a control's state and, when given a callback, reports each
 * change as control name, property and value. One object serves as both a ButtonControl and a
 * ProgressBarControl, so some members are reached through those base references.
 */
#include "startup/StoredControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::ElementsAre;

TEST(StoredControl, ReportsEveryChangeAndKeepsTheState) {
    std::vector<std::string> reports;
    StoredControl control(
        "cmdCancel",
        [&](const std::string& c, const std::string& p, const std::string& v) {
            reports.push_back(c + "." + p + "=" + v);
        },
        false);
    EXPECT_FALSE(control.visible());
    control.setCaption("Abort");
    // The cast selects the ButtonControl base's setEnabled, and later enabled, on the shared
    // object.
    static_cast<ButtonControl&>(control).setEnabled(true);
    control.setVisible(true);
    EXPECT_EQ(control.caption(), "Abort");
    EXPECT_TRUE(static_cast<ButtonControl&>(control).enabled());
    // Booleans are reported as "True", and reports arrive in the order the setters were called.
    EXPECT_THAT(reports, ElementsAre("cmdCancel.Caption=Abort", "cmdCancel.Enabled=True",
                                     "cmdCancel.Visible=True"));
}

TEST(StoredControl, HoldsTheProgressBarsLimits) {
    // With a null callback, changes are stored without being reported.
    StoredControl bar("picCheckProgress", nullptr);
    ProgressBarControl& progress = bar;
    // Trace: the value starts at -1 with max 100. setValue(150) clamps to 100, raising max to 200
    // keeps 100, lowering it to 50 pulls the value to 50, and setMax(0) stores 1. Only the upper
    // limit clamps: -5 is kept as given.
    EXPECT_EQ(progress.value(), -1);
    EXPECT_EQ(progress.max(), 100);
    progress.setValue(150);
    EXPECT_EQ(progress.value(), 100);
    progress.setMax(200);
    EXPECT_EQ(progress.value(), 100);
    progress.setMax(50);
    EXPECT_EQ(progress.value(), 50);
    progress.setMax(0);
    EXPECT_EQ(progress.max(), 1);
    progress.setValue(-5);
    EXPECT_EQ(progress.value(), -5);
}

} // namespace
} // namespace velmarin
