#include "update/LauncherHandOff.h"

#include "UpdateTestContext.h"
#include "codec/IniClass.h"
#include "support/TestHttpServer.h"
#include "update/EngineSteps.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::ElementsAre;

// The launcher's memory of the version of itself it handed to ExePatcher.exe, on the real
// update steps; the update server refuses every connection, so a hand-off that goes ahead
// shows as a download that starts and fails.
class LauncherHandOffTest : public testing::Test {
protected:
    test::UpdateTestContext t;
    EngineSteps steps{t.ctx};

    LauncherHandOffTest() {
        t.state.ServerBaseUrl = test::TestHttpServer::refusedUrl("/client");
        t.state.UpdateFileName = "/Update.ini";
        t.state.Manifest = std::make_shared<IniClass>();
        t.state.Manifest->WriteKey("Velmarin.exe", "Version", "1.1.0");
    }
    void offer() {
        std::string name = "Velmarin.exe";
        steps.PatchItem(name, t.install.path("Velmarin.exe"), true);
    }
    bool downloadStarted() const {
        return std::find(t.view.calls.begin(), t.view.calls.end(),
                         "lblCheckProgress.Caption=Downloading - Velmarin.exe...") !=
               t.view.calls.end();
    }
};

TEST_F(LauncherHandOffTest, TheVersionHandedOverBeforeIsSkippedEveryTimeWithALogLine) {
    RememberLauncherHandOff(t.ctx, "1.1.0");
    offer();
    offer();
    const std::string line =
        "Skipping Velmarin.exe 1.1.0 - it did not take over from this launcher last time";
    EXPECT_THAT(t.log.lines, ElementsAre(line, line));
    EXPECT_FALSE(downloadStarted());
    EXPECT_TRUE(t.view.boxes.empty());
    EXPECT_TRUE(t.shell.opened.empty());
}

TEST_F(LauncherHandOffTest, AnotherOfferedVersionClearsTheMemoryAndGoesAhead) {
    RememberLauncherHandOff(t.ctx, "1.0.9");
    offer();
    EXPECT_EQ(t.settings.getSetting("Velmarin", "Settings", kLauncherHandOffKey, "none"), "");
    EXPECT_TRUE(downloadStarted());
}

TEST_F(LauncherHandOffTest, NothingRememberedGoesAhead) {
    offer();
    EXPECT_TRUE(downloadStarted());
    EXPECT_TRUE(t.settings.saved.empty());
}

} // namespace
} // namespace velmarin
