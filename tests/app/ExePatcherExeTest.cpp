/*
 * Runs the built ExePatcher.exe as a real process against a temporary install folder that holds a
 * shell script named Velmarin.exe, passing one "new file|name" argument, then checks the replaced
 * bytes, execute bits, restart, log lines and standard error. The fixture copies the patcher in,
 * writes the old and new scripts, and points XDG_RUNTIME_DIR at its own folder. run() invokes the
 * patcher through the shell with a 600 ms health wait, and restarted() polls for the file the new
 * script writes. The parameterised suite swaps in new scripts that crash, hang or exit with 1, and
 * expects the previous launcher to come back and run.
 */
#include "codec/FileVersion.h"
#include "platform/posix/PosixInstanceLock.h"
#include "support/ChildProcess.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
namespace fs = std::filesystem;

// The built ExePatcher.exe run for real in a temporary install folder beside a stand-in
// "Velmarin.exe" script. The lock folder is the test's own (XDG_RUNTIME_DIR), so neither the
// lock nor the started script touches anything of the machine's.
class ExePatcherExeTest : public testing::Test {
protected:
    test::ScratchFolder root;
    std::string install;
    std::string patcher;
    std::string launcher;
    std::string newFile;

    // Resolving the install folder with canonical makes the string equal to what pwd prints in the
    // restarted script, which the first test compares byte for byte.
    ExePatcherExeTest() {
        fs::create_directories(root.path("install"));
        fs::create_directories(root.path("runtime"));
        install = fs::canonical(root.path("install")).string();
        patcher = install + "/ExePatcher.exe";
        launcher = install + "/Velmarin.exe";
        fs::copy_file(EXEPATCHER_EXE, patcher);
        root.write("install/Velmarin.exe", "#!/bin/sh\nexit 0\n");
        fs::permissions(launcher, fs::perms(0755));
        // The new launcher records where it was started and marks itself healthy; it arrives
        // without execute bits.
        newFile =
            root.write("temp/Velmarin.exe", "#!/bin/sh\npwd > \"$(dirname \"$0\")/started.txt\"\n"
                                            "printf 1 > \"$VELMARIN_HEALTH_MARK\"\n");
        // With no execute bit on the source, the owner_exec check after replacement can only pass
        // if the patcher itself grants execute permission.
        fs::permissions(newFile, fs::perms(0644));
        ::setenv("XDG_RUNTIME_DIR", root.path("runtime").c_str(), 1);
    }

    // status is the exit code, or -1 when the process died by a signal.
    struct Outcome {
        int status;
        std::string errors;
    };
    // Each path is single-quoted for the shell. The 600 in VELMARIN_HEALTH_WAIT_MS is the figure
    // the hang row's expected message names. std::system returns a wait status, so WIFEXITED and
    // WEXITSTATUS pull out the exit code.
    Outcome run(const std::string& argument) {
        const std::string command = "VELMARIN_HEALTH_WAIT_MS=600 '" + patcher + "' '" + argument +
                                    "' 2>'" + root.path("stderr.txt") + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, root.read("stderr.txt")};
    }
    // The started launcher writes started.txt on its own schedule, possibly after run() has
    // returned, so this polls for up to 5 s instead of checking once.
    bool restarted() {
        return test::eventually([&] { return fs::exists(install + "/started.txt"); }, 5000ms);
    }
    std::string launcherBytes() const { return root.read("install/Velmarin.exe"); }
};

// The argument is the new file's path, a '|', and the plain name of the file to replace in the
// install folder.
TEST_F(ExePatcherExeTest, ReplacesTheLauncherAndStartsItInTheInstallFolder) {
    const Outcome outcome = run(newFile + "|Velmarin.exe");
    ASSERT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(launcherBytes(), root.read("temp/Velmarin.exe"));
    EXPECT_EQ(fs::status(launcher).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    ASSERT_TRUE(restarted());
    // pwd prints the folder plus "\n", so a match shows the script was started with the install
    // folder as its working directory.
    EXPECT_TRUE(test::eventually([&] { return root.read("install/started.txt") == install + "\n"; },
                                 5000ms));
    // Each log message follows a bracketed prefix closed by "]" and ends in CR LF; "Done" is the
    // last one.
    const std::string log = root.read("install/ExePatcher.txt");
    EXPECT_THAT(log, testing::StartsWith("["));
    EXPECT_THAT(log, HasSubstr("] Replaced\r\n"));
    EXPECT_THAT(log, HasSubstr("] The new launcher is healthy\r\n"));
    EXPECT_THAT(log, testing::EndsWith("] Done\r\n"));
    // After a healthy start, neither the backup nor the health-mark file is left behind.
    EXPECT_FALSE(fs::exists(launcher + ".previous"));
    EXPECT_FALSE(fs::exists(launcher + ".healthy"));
}

TEST_F(ExePatcherExeTest, CarriesTheLaunchersVersionNote) {
    EXPECT_FALSE(GetFileVersionText(patcher).empty());
    EXPECT_EQ(GetFileVersionText(patcher), GetFileVersionText(VELMARIN_EXE));
}

// A name containing "../" is refused before anything is touched: exact stderr text, non-zero
// status, old script unchanged.
TEST_F(ExePatcherExeTest, RefusesANameWithAPath) {
    const Outcome outcome = run(newFile + "|../Velmarin.exe");
    EXPECT_NE(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "ExePatcher: \"../Velmarin.exe\" is not a plain file name\n");
    EXPECT_EQ(launcherBytes(), "#!/bin/sh\nexit 0\n");
}

// The log is still written on failure, and because nothing is replaced, nothing is started.
TEST_F(ExePatcherExeTest, MissingNewFileLeavesTheOldLauncher) {
    const Outcome outcome = run(root.path("temp/gone.exe") + "|Velmarin.exe");
    EXPECT_NE(outcome.status, 0);
    EXPECT_THAT(outcome.errors, HasSubstr("does not exist"));
    EXPECT_EQ(launcherBytes(), "#!/bin/sh\nexit 0\n");
    EXPECT_THAT(root.read("install/ExePatcher.txt"), HasSubstr("] FAILED: the new file"));
    EXPECT_FALSE(fs::exists(install + "/started.txt"));
}

TEST_F(ExePatcherExeTest, WaitsUntilTheLauncherHasEnded) {
    // The test stands in for the running launcher by holding its instance lock.
    auto running = std::make_unique<PosixInstanceLock>(launcher, root.path("runtime"));
    // Confirms the lock was taken by this test, so the patcher below must see it as held.
    ASSERT_FALSE(running->anotherInstanceRunning());

    // Started as a child rather than through run(), so the test can keep holding the lock while
    // timing the wait.
    test::ChildProcess child(patcher, {patcher, newFile + "|Velmarin.exe"});
    // wait() returning false within 400 ms means the patcher is still blocked on the lock.
    EXPECT_FALSE(child.wait(400ms)) << "the patcher must wait while the launcher runs";
    EXPECT_EQ(launcherBytes(), "#!/bin/sh\nexit 0\n");

    // Releasing the lock is the only change that lets the blocked patcher go on.
    running.reset();
    ASSERT_TRUE(child.wait(5000ms));
    EXPECT_EQ(child.exitStatus(), 0);
    EXPECT_EQ(launcherBytes(), root.read("temp/Velmarin.exe"));
    EXPECT_TRUE(restarted());
}

} // namespace
} // namespace velmarin

namespace velmarin {
namespace {

// One broken new launcher: a row name for test output, its script body, and the reason the patcher
// must report.
struct BadLauncher {
    std::string name;
    std::string script; // after "#!/bin/sh\n"
    std::string reason;
};
// Lets GoogleTest print a row by its name alone instead of dumping the whole script.
void PrintTo(const BadLauncher& row, std::ostream* os) {
    *os << row.name;
}

class ExePatcherExeBadLauncherTest : public ExePatcherExeTest,
                                     public testing::WithParamInterface<BadLauncher> {};

// A new launcher that never marks itself healthy: the real patcher puts the previous one back
// and starts it. The hung one writes its process id first, so the test can see it was ended.
TEST_P(ExePatcherExeBadLauncherTest, ThePreviousLauncherComesBackAndRuns) {
    // The previous script writes the value of VELMARIN_HEALTH_MARK, so an empty previous.txt shows
    // it was started without a mark path.
    const std::string previous =
        "#!/bin/sh\nprintf '%s' \"$VELMARIN_HEALTH_MARK\" > \"$(dirname \"$0\")/previous.txt\"\n";
    root.write("install/Velmarin.exe", previous);
    // 0750, rather than the fixture's 0755, makes the restored permission bits observable.
    fs::permissions(launcher, fs::perms(0750));
    root.write("temp/Velmarin.exe", "#!/bin/sh\n" + GetParam().script);

    const Outcome outcome = run(newFile + "|Velmarin.exe");
    // A rollback is reported with exit status 1, not 0.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors,
              "ExePatcher: " + GetParam().reason + "; the previous launcher is back\n");
    EXPECT_EQ(launcherBytes(), previous);
    EXPECT_EQ(fs::status(launcher).permissions(), fs::perms(0750));
    EXPECT_FALSE(fs::exists(launcher + ".previous"));
    ASSERT_TRUE(test::eventually([&] { return fs::exists(install + "/previous.txt"); }, 5000ms));
    EXPECT_TRUE(test::eventually([&] { return root.read("install/previous.txt").empty(); }, 5000ms))
        << "the previous launcher is not asked for a mark";
    // Only the hang row writes hung.txt. kill with signal 0 fails once that process id no longer
    // exists.
    if (fs::exists(install + "/hung.txt")) {
        const pid_t hung = std::atoi(root.read("install/hung.txt").c_str());
        EXPECT_NE(::kill(hung, 0), 0) << "the hung launcher was ended";
    }
    const std::string log = root.read("install/ExePatcher.txt");
    EXPECT_THAT(log, HasSubstr("] " + GetParam().reason + "\r\n"));
    EXPECT_THAT(log, HasSubstr("] Restored the previous launcher\r\n"));
}

// "signal 11" comes from kill -SEGV, and "600 ms" from the wait that run() sets.
INSTANTIATE_TEST_SUITE_P(
    Launchers, ExePatcherExeBadLauncherTest,
    testing::Values(BadLauncher{"CrashesAtStart", "kill -SEGV $$\n",
                                "the new launcher ended before its health mark (signal 11)"},
                    BadLauncher{"HangsBeforeItsMark",
                                "echo $$ > \"$(dirname \"$0\")/hung.txt\"\nexec sleep 60\n",
                                "the new launcher gave no health mark within 600 ms and was ended"},
                    BadLauncher{"ExitsWithOne", "exit 1\n",
                                "the new launcher ended before its health mark (exit status 1)"}),
    test::ParamName());

} // namespace
} // namespace velmarin
