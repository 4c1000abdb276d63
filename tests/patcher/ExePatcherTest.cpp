#include "patcher/ExePatcher.h"

#include "support/ParamName.h"
#include "support/ScratchFolder.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

// A launcher lock that stays held for a number of looks; records its release.
struct FakeLock : InstanceLock {
    int heldLooks;
    bool& released;
    FakeLock(int looks, bool& releasedFlag) : heldLooks(looks), released(releasedFlag) {}
    ~FakeLock() override { released = true; }
    bool anotherInstanceRunning() override { return heldLooks-- > 0; }
};

struct FakePause : Pause {
    int total = 0;
    void pause(int milliseconds) override { total += milliseconds; }
};

struct FakeShell : Shell {
    bool result = true;
    std::vector<std::string> opened;
    std::function<void()> onOpen;
    bool open(const std::string& file, const std::string& parameters,
              const std::string& workingFolder) override {
        opened.push_back(file + " (" + parameters + ") in " + workingFolder);
        if (onOpen)
            onOpen();
        return result;
    }
};

struct FixedClock : Clock {
    std::string localDateTimeText() const override { return "12/12/2026 14:00:00"; }
};

// The patcher's logic on a temporary install folder with a fake lock, pause and shell; no
// process of the machine is touched.
class ExePatcherTest : public testing::Test {
protected:
    test::ScratchFolder root;
    std::string install = root.path("install");
    std::string launcher = root.path("install/Velmarin.exe");
    std::string newFile = root.write("temp/Velmarin.exe", "new launcher");
    FakePause pause;
    FakeShell shell;
    FixedClock clock;
    int heldLooks = 0;
    bool released = false;
    std::vector<std::string> lockedPaths;

    ExePatcherTest() {
        root.write("install/Velmarin.exe", "old launcher");
        fs::permissions(launcher, fs::perms(0754));
    }

    // Renames that fail this many times (with "file in use") before they work.
    int failingRenames = 0;

    ExePatcher patcher(std::string restartParameters = {}) {
        return ExePatcher(
            {[this](const std::string& path) {
                 lockedPaths.push_back(path);
                 return std::make_unique<FakeLock>(heldLooks, released);
             },
             pause, shell, clock,
             [this](const std::string& from, const std::string& to, std::error_code& ec) {
                 if (failingRenames-- > 0)
                     ec = std::make_error_code(std::errc::text_file_busy);
                 else
                     fs::rename(from, to, ec);
             }},
            install, std::move(restartParameters));
    }
    std::string log() const { return root.read("install/ExePatcher.txt"); }
};

TEST_F(ExePatcherTest, WaitsForTheLauncherReplacesItAndStartsItAgain) {
    heldLooks = 3;
    bool releasedBeforeStart = false;
    shell.onOpen = [&] {
        releasedBeforeStart = released;
    };
    ExePatcher p = patcher();
    ASSERT_EQ(p.run(newFile + "|Velmarin.exe"), 0) << p.failureReason();

    EXPECT_EQ(lockedPaths, std::vector<std::string>{launcher});
    EXPECT_EQ(pause.total, 3 * ExePatcher::kWaitStepMs);
    EXPECT_EQ(root.read("install/Velmarin.exe"), "new launcher");
    EXPECT_EQ(fs::status(launcher).permissions(), fs::perms(0755)) << "read bits gain execute";
    EXPECT_FALSE(fs::exists(launcher + ".patching"));
    EXPECT_TRUE(releasedBeforeStart) << "the restarted launcher must find its lock free";
    EXPECT_EQ(shell.opened, std::vector<std::string>{launcher + " () in " + install});
    EXPECT_THAT(log(), testing::StartsWith("[12/12/2026 14:00:00] Started with \"" + newFile +
                                           "|Velmarin.exe\"\r\n"));
    EXPECT_THAT(log(), testing::EndsWith("] Done\r\n"));
}

TEST_F(ExePatcherTest, RestartsAnUnattendedLauncherUnattended) {
    ExePatcher p = patcher(launcherRestartParameters("1"));
    ASSERT_EQ(p.run(newFile + "|Velmarin.exe"), 0) << p.failureReason();
    EXPECT_EQ(shell.opened, std::vector<std::string>{launcher + " (--unattended) in " + install});
    EXPECT_THAT(log(), HasSubstr("] Starting " + launcher + " --unattended\r\n"));
}

TEST_F(ExePatcherTest, OnlyTheMarkOneMeansUnattended) {
    EXPECT_EQ(launcherRestartParameters(nullptr), "");
    for (const char* other : {"", "0", "true", "1 ", "11"})
        EXPECT_EQ(launcherRestartParameters(other), "") << '"' << other << '"';
}

TEST_F(ExePatcherTest, GivesUpAfterThirtySecondsAndKeepsTheOldLauncher) {
    heldLooks = 1000000;
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr("still runs after 30 seconds"));
    EXPECT_EQ(pause.total, ExePatcher::kWaitLimitMs);
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_THAT(log(), HasSubstr("] FAILED: " + launcher + " still runs"));
}

TEST_F(ExePatcherTest, FailedCopyKeepsTheOldLauncher) {
    root.write("install/Velmarin.exe.patching/blocker", "a folder where the copy would go");
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr("cannot put " + newFile + " in place of"));
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(ExePatcherTest, RetriesARenameThatFailsForAMoment) {
    failingRenames = 2;
    ExePatcher p = patcher();
    ASSERT_EQ(p.run(newFile + "|Velmarin.exe"), 0) << p.failureReason();
    EXPECT_EQ(root.read("install/Velmarin.exe"), "new launcher");
    EXPECT_EQ(pause.total, 2 * ExePatcher::kWaitStepMs);
    EXPECT_THAT(log(), HasSubstr("] Rename failed ("));
}

TEST_F(ExePatcherTest, RenameThatKeepsFailingLeavesTheOldLauncher) {
    failingRenames = 1000;
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr("cannot put " + newFile + " in place of"));
    EXPECT_EQ(pause.total, (ExePatcher::kRenameAttempts - 1) * ExePatcher::kWaitStepMs);
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_FALSE(fs::exists(launcher + ".patching"));
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(ExePatcherTest, FailedRestartIsReportedWithTheNewLauncherInPlace) {
    shell.result = false;
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr("could not be started"));
    EXPECT_EQ(root.read("install/Velmarin.exe"), "new launcher");
}

struct BadArgument {
    std::string name;
    std::string argument; // "NEW" stands for the new file's path
    std::string reason;
};
void PrintTo(const BadArgument& argument, std::ostream* os) {
    *os << argument.name;
}

class ExePatcherArgumentTest : public ExePatcherTest,
                               public testing::WithParamInterface<BadArgument> {};

TEST_P(ExePatcherArgumentTest, RefusedBeforeTouchingAnything) {
    std::string argument = GetParam().argument;
    if (const auto at = argument.find("NEW"); at != std::string::npos)
        argument.replace(at, 3, newFile);
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(argument), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr(GetParam().reason));
    EXPECT_TRUE(lockedPaths.empty());
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_THAT(log(), testing::AllOf(HasSubstr("] FAILED: "), HasSubstr(GetParam().reason)));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ExePatcherArgumentTest,
    testing::Values(BadArgument{"Empty", "", "must be the new file's path"},
                    BadArgument{"NoBar", "NEW", "must be the new file's path"},
                    BadArgument{"NoName", "NEW|", "the file name is empty"},
                    BadArgument{"Dot", "NEW|.", "\".\" is not a file name"},
                    BadArgument{"DotDot", "NEW|..", "\"..\" is not a file name"},
                    BadArgument{"Path", "NEW|../Velmarin.exe", "is not a plain file name"},
                    BadArgument{"BackslashPath", "NEW|a\\Velmarin.exe", "is not a plain file name"},
                    BadArgument{"MissingNewFile", "/nonexistent/Velmarin.exe|Velmarin.exe",
                                "the new file /nonexistent/Velmarin.exe does not exist"}),
    test::ParamName());

} // namespace
} // namespace velmarin
