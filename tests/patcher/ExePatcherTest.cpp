/*
 * Tests ExePatcher's replacement of the launcher in a scratch install folder, with fakes standing
 * in for the lock, the pause, the program starter, the clock and the file system. The fixture
 * builds each patcher from these shared fakes. Its lock factory records every locked path and
 * returns a FakeLock that reports the launcher running for heldLooks looks. FakePause only adds up
 * the milliseconds asked for, so a wait is measured in pause.total and not in real time.
 * FakeStarter records every start with its environment and returns a FakeProgram that writes the
 * health mark and reports an end after chosen numbers of looks. The tests then check the
 * launcher's bytes and mode bits, the leftover files, the recorded starts and the log lines.
 */
#include "patcher/ExePatcher.h"

#include "platform/HealthMark.h"
#include "support/FailingWrites.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

// Windows files have no mode bits to carry over (the Windows tree runs these tests too).
constexpr bool kModeBits = fs::path::preferred_separator == '/';

// A launcher lock that stays held for a number of looks; records its release.
struct FakeLock : InstanceLock {
    // Counts down once per look; the lock reads as held while this was positive before the
    // decrement.
    int heldLooks;
    bool& released;
    FakeLock(int looks, bool& releasedFlag) : heldLooks(looks), released(releasedFlag) {}
    // Lets a test see whether the patcher had dropped the lock by a given moment, such as the
    // restart of the launcher.
    ~FakeLock() override { released = true; }
    // Post-decrement: starting from 3, the looks return true, true, true and then false for good,
    // because the count keeps falling below zero.
    bool anotherInstanceRunning() override { return heldLooks-- > 0; }
};

struct FakePause : Pause {
    int total = 0;
    // Adds up instead of sleeping, so tests can compare the total with multiples of kWaitStepMs at
    // once.
    void pause(int milliseconds) override { total += milliseconds; }
};

// How a started launcher behaves, counted in the patcher's looks at it: it marks itself
// healthy after `markAfter` looks, ends after `endAfter` looks as `how`; -1 never.
struct Behaviour {
    int markAfter = 0;
    int endAfter = -1;
    std::string how = "exit status 0";
};

struct FakeStarter;

struct FakeProgram : WatchedProgram {
    Behaviour behaviour;
    std::string mark;
    // Refers to FakeStarter's flag, so every program one starter made sets the same bool.
    bool& endedByPatcher;
    int looks = 0;
    FakeProgram(Behaviour b, std::string markPath, bool& ended)
        : behaviour(std::move(b)), mark(std::move(markPath)), endedByPatcher(ended) {}
    std::optional<std::string> ended() override {
        ++looks;
        // The mark is written before the end is checked. So with markAfter 0 and endAfter 0, the
        // first look both marks and reports the end. A negative markAfter, or a start that carried
        // no mark path, never writes a mark.
        if (behaviour.markAfter >= 0 && looks > behaviour.markAfter && !mark.empty())
            test::writeBytes(mark, "1");
        if (behaviour.endAfter >= 0 && looks > behaviour.endAfter)
            return behaviour.how;
        return std::nullopt;
    }
    // Only records that the patcher ended the program; the next ended() still answers from the
    // look count.
    void end() override { endedByPatcher = true; }
};

// Starts fake programs: the first start behaves as `newLauncher`, later ones are healthy.
// Each start is recorded as "file (parameters) in folder", with the variables it adds.
struct FakeStarter : ProgramStarter {
    // False makes the first start return no program, which is the "could not be started" case.
    bool startsNewLauncher = true;
    Behaviour newLauncher;
    bool endedByPatcher = false;
    std::vector<std::string> started;
    std::function<void()> onStart;
    std::unique_ptr<WatchedProgram> start(const std::string& file, const std::string& parameters,
                                          const std::string& workingFolder,
                                          const Environment& environment) override {
        // This format must match newLauncherStart and plainStart exactly, because the tests
        // compare whole strings.
        std::string entry = file + " (" + parameters + ") in " + workingFolder;
        std::string mark;
        for (const auto& [name, value] : environment) {
            entry += " " + name + "=" + value;
            // The variable's value becomes the mark path. A start without it gets an empty path,
            // so its program never writes a mark.
            if (name == kHealthMarkVariable)
                mark = value;
        }
        started.push_back(entry);
        // Runs after the start is recorded but before the program exists, so a test can inspect
        // the files and the lock as they stand when the launcher is started.
        if (onStart)
            onStart();
        if (started.size() == 1 && !startsNewLauncher)
            return nullptr;
        // Only the first start uses newLauncher; later starts get the default Behaviour, which
        // marks on the first look and never ends.
        return std::make_unique<FakeProgram>(started.size() == 1 ? newLauncher : Behaviour{}, mark,
                                             endedByPatcher);
    }
};

struct FixedClock : Clock {
    // A fixed time makes the "[12/12/2026 14:00:00]" prefix of each log line predictable.
    std::string localDateTimeText() const override { return "12/12/2026 14:00:00"; }
};

// The patcher's logic on a temporary install folder with a fake lock, pause and shell; no
// process of the machine is touched.
class ExePatcherTest : public testing::Test {
protected:
    test::ScratchFolder root;
    // These paths depend on root being initialised first, which its earlier declaration ensures.
    std::string install = root.path("install");
    std::string launcher = root.path("install/Velmarin.exe");
    std::string newFile = root.write("temp/Velmarin.exe", "new launcher");
    FakePause pause;
    FakeStarter starter;
    FixedClock clock;
    int heldLooks = 0;
    bool released = false;
    std::vector<std::string> lockedPaths;

    ExePatcherTest() {
        root.write("install/Velmarin.exe", "old launcher");
        // The odd bits (others read-only) let the tests tell the old file's mode, kept as 0754,
        // from the new launcher's 0755.
        fs::permissions(launcher, fs::perms(0754));
    }

    // Replaces that fail this many times (with "file in use") before they work.
    struct FlakyFiles : test::NativeFileSystem {
        int failingReplaces = 0;
        // Post-decrement: with 2, the first two replaces throw and the third goes through to the
        // real file system.
        void replaceFile(const std::string& source, const std::string& target) override {
            if (failingReplaces-- > 0)
                throw NumberedError::runtime(err::PermissionDenied, "replaceFile");
            test::NativeFileSystem::replaceFile(source, target);
        }
    } files;

    // Every call builds a fresh patcher over the same fakes, so counts and records build up across
    // calls within one test.
    ExePatcher patcher(std::string restartParameters = {}) {
        // heldLooks is read when the lock is created, not when the patcher is built, so a test may
        // set it at any point before run.
        return ExePatcher({[this](const std::string& path) {
                               lockedPaths.push_back(path);
                               return std::make_unique<FakeLock>(heldLooks, released);
                           },
                           pause, starter, clock, files},
                          install, std::move(restartParameters));
    }
    std::string log() const { return root.read("install/ExePatcher.txt"); }
    // The start of the new launcher, asked for its health mark.
    std::string newLauncherStart(const std::string& parameters = "") const {
        // The start of the new launcher carries the mark variable, set to healthMarkPath of the
        // launcher.
        return launcher + " (" + parameters + ") in " + install + " " + kHealthMarkVariable + "=" +
               healthMarkPath(launcher);
    }
    std::string plainStart(const std::string& parameters = "") const {
        // A restart of the old launcher carries no variables.
        return launcher + " (" + parameters + ") in " + install;
    }
};

TEST_F(ExePatcherTest, WaitsForTheLauncherReplacesItAndKeepsTheHealthyNewOne) {
    heldLooks = 3;
    bool releasedBeforeStart = false;
    bool previousKeptMeanwhile = false;
    // Captures the state at the moment of the start, which the assertions after run can no longer
    // see.
    starter.onStart = [&] {
        releasedBeforeStart = released;
        previousKeptMeanwhile =
            root.read("install/Velmarin.exe.previous") == "old launcher" &&
            (!kModeBits || fs::status(previousCopyPath(launcher)).permissions() == fs::perms(0754));
    };
    starter.newLauncher = {.markAfter = 2};
    ExePatcher p = patcher();
    ASSERT_EQ(p.run(newFile + "|Velmarin.exe"), 0) << p.failureReason();

    EXPECT_EQ(lockedPaths, std::vector<std::string>{launcher});
    // Three looks at the held lock each pause once, and markAfter 2 costs three more pauses before
    // the mark is seen.
    EXPECT_EQ(pause.total, 6 * ExePatcher::kWaitStepMs) << "three at the lock, three for the mark";
    EXPECT_EQ(root.read("install/Velmarin.exe"), "new launcher");
    if (kModeBits) {
        EXPECT_EQ(fs::status(launcher).permissions(), fs::perms(0755)) << "read bits gain execute";
    }
    EXPECT_FALSE(fs::exists(launcher + FileStager::kStagingSuffix));
    EXPECT_TRUE(releasedBeforeStart) << "the restarted launcher must find its lock free";
    EXPECT_TRUE(previousKeptMeanwhile);
    EXPECT_FALSE(fs::exists(previousCopyPath(launcher))) << "gone once the new one is healthy";
    EXPECT_FALSE(fs::exists(healthMarkPath(launcher)));
    EXPECT_EQ(starter.started, std::vector<std::string>{newLauncherStart()});
    EXPECT_FALSE(starter.endedByPatcher);
    EXPECT_THAT(log(), testing::StartsWith("[12/12/2026 14:00:00] Started with \"" + newFile +
                                           "|Velmarin.exe\"\r\n"));
    EXPECT_THAT(log(), testing::EndsWith("] The new launcher is healthy\r\n[12/12/2026 "
                                         "14:00:00] Done\r\n"));
}

TEST_F(ExePatcherTest, ANewLauncherThatMarksItselfAndEndsAtOnceIsHealthy) {
    // Marking and ending on the same first look still counts as healthy, because the mark is
    // already on disk when the end is seen.
    starter.newLauncher = {.markAfter = 0, .endAfter = 0};
    ExePatcher p = patcher();
    ASSERT_EQ(p.run(newFile + "|Velmarin.exe"), 0) << p.failureReason();
    EXPECT_EQ(root.read("install/Velmarin.exe"), "new launcher");
    EXPECT_EQ(starter.started.size(), 1u);
}

TEST_F(ExePatcherTest, RestartsAnUnattendedLauncherUnattended) {
    ExePatcher p = patcher(launcherRestartParameters("1"));
    ASSERT_EQ(p.run(newFile + "|Velmarin.exe"), 0) << p.failureReason();
    EXPECT_EQ(starter.started, std::vector<std::string>{newLauncherStart("--unattended")});
    EXPECT_THAT(log(), HasSubstr("] Starting " + launcher + " --unattended\r\n"));
}

TEST_F(ExePatcherTest, OnlyTheMarkOneMeansUnattended) {
    // Only the exact text "1" asks for unattended mode; a trailing space or a repeated digit does
    // not.
    EXPECT_EQ(launcherRestartParameters(nullptr), "");
    for (const char* other : {"", "0", "true", "1 ", "11"})
        EXPECT_EQ(launcherRestartParameters(other), "") << '"' << other << '"';
}

TEST_F(ExePatcherTest, HealthWaitFromTheEnvironmentIsAWholeNumberUpToTheDefault) {
    EXPECT_EQ(healthWaitFromEnvironment("500"), 500);
    EXPECT_EQ(healthWaitFromEnvironment("30000"), 30000);
    // Zero, values above 30000, negatives, units, leading spaces and numbers too big to hold all
    // fall back to kHealthWaitMs.
    for (const char* other :
         {static_cast<const char*>(nullptr), "", "0", "30001", "-5", "5s", " 5", "99999999999"})
        EXPECT_EQ(healthWaitFromEnvironment(other), ExePatcher::kHealthWaitMs)
            << (other ? other : "(unset)");
}

TEST_F(ExePatcherTest, GivesUpAfterThirtySecondsAndKeepsTheOldLauncher) {
    // The lock never frees, so the waiting stops at the limit and pause.total equals kWaitLimitMs
    // exactly.
    heldLooks = 1000000;
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr("still runs after 30 seconds"));
    EXPECT_EQ(pause.total, ExePatcher::kWaitLimitMs);
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_TRUE(starter.started.empty()) << "the old launcher still runs";
    EXPECT_THAT(log(), HasSubstr("] FAILED: " + launcher + " still runs"));
}

// A replacement that fails leaves the old launcher whole, and the player is not left without
// one: it is started again.
TEST_F(ExePatcherTest, FailedCopyKeepsAndStartsTheOldLauncher) {
    // A file inside the staging path makes that path a non-empty folder, so the new file cannot be
    // copied there.
    root.write("install/Velmarin.exe.velmarin-new/blocker", "a folder where the copy would go");
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr("cannot put " + newFile + " in place of"));
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_FALSE(fs::exists(previousCopyPath(launcher)));
    EXPECT_EQ(starter.started, std::vector<std::string>{plainStart()});
}

TEST_F(ExePatcherTest, NoCopyOfTheOldLauncherMeansNoReplacement) {
    // The same kind of blocker at the previous-copy path stops the patcher before it touches the
    // launcher.
    root.write("install/Velmarin.exe.previous/blocker", "a folder where the copy would go");
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr("cannot keep a copy of " + launcher));
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_EQ(starter.started, std::vector<std::string>{plainStart()});
}

TEST_F(ExePatcherTest, RetriesARenameThatFailsForAMoment) {
    // Two failed replaces cost two pauses; the default new launcher marks on its first look, which
    // adds one more.
    files.failingReplaces = 2;
    ExePatcher p = patcher();
    ASSERT_EQ(p.run(newFile + "|Velmarin.exe"), 0) << p.failureReason();
    EXPECT_EQ(root.read("install/Velmarin.exe"), "new launcher");
    EXPECT_EQ(pause.total, (2 + 1) * ExePatcher::kWaitStepMs) << "two renames, one mark";
    EXPECT_THAT(log(), HasSubstr("] Rename failed ("));
}

TEST_F(ExePatcherTest, RenameThatKeepsFailingLeavesTheOldLauncher) {
    // More failures than kRenameAttempts, and the pauses come only between attempts, so there are
    // attempts minus one of them.
    files.failingReplaces = 1000;
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr("cannot put " + newFile + " in place of"));
    EXPECT_EQ(pause.total, (ExePatcher::kRenameAttempts - 1) * ExePatcher::kWaitStepMs);
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_FALSE(fs::exists(launcher + FileStager::kStagingSuffix));
    EXPECT_EQ(starter.started, std::vector<std::string>{plainStart()});
}

struct BadNewLauncher {
    std::string name;
    bool starts;
    Behaviour behaviour;
    std::string reason;
    int pausedMs;
};
// Lets gtest print the row's name instead of its bytes in failure messages.
void PrintTo(const BadNewLauncher& row, std::ostream* os) {
    *os << row.name;
}

class ExePatcherBadNewLauncherTest : public ExePatcherTest,
                                     public testing::WithParamInterface<BadNewLauncher> {};

// Whatever way the new launcher fails before its mark, the previous one is back in its place
// with its own bits, started in the mode the launcher ran in, and nothing else is left.
TEST_P(ExePatcherBadNewLauncherTest, PutsThePreviousLauncherBackAndStartsIt) {
    const BadNewLauncher& row = GetParam();
    starter.startsNewLauncher = row.starts;
    starter.newLauncher = row.behaviour;
    ExePatcher p = patcher("--unattended");
    // A one-second health wait bounds the row in which the new launcher hangs; that row expects
    // exactly 1000 ms of pauses.
    p.setHealthWait(1000);
    EXPECT_EQ(p.run(newFile + "|Velmarin.exe"), 1);

    EXPECT_EQ(p.failureReason(), row.reason + "; the previous launcher is back");
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    if (kModeBits) {
        EXPECT_EQ(fs::status(launcher).permissions(), fs::perms(0754));
    }
    EXPECT_FALSE(fs::exists(previousCopyPath(launcher)));
    EXPECT_EQ(starter.started, (std::vector<std::string>{newLauncherStart("--unattended"),
                                                         plainStart("--unattended")}));
    // The patcher ends the new launcher only when it started and never ended by itself, which is
    // the hanging row.
    EXPECT_EQ(starter.endedByPatcher, row.behaviour.endAfter < 0 && row.starts);
    EXPECT_EQ(pause.total, row.pausedMs);
    EXPECT_THAT(log(), HasSubstr("] " + row.reason + "\r\n"));
    EXPECT_THAT(log(), HasSubstr("] Restored the previous launcher\r\n"));
    EXPECT_THAT(log(), testing::EndsWith("] FAILED: " + row.reason +
                                         "; the previous launcher is back\r\n"));
}

// Each behaviour is {markAfter, endAfter, how}, and markAfter -1 never marks. A program that ends
// on look n+1 costs n pauses: endAfter 0 costs 0, 1 costs one step and 3 costs three.
INSTANTIATE_TEST_SUITE_P(
    Failures, ExePatcherBadNewLauncherTest,
    testing::Values(
        BadNewLauncher{"CrashesAtStart",
                       true,
                       {-1, 0, "signal 11"},
                       "the new launcher ended before its health mark (signal 11)",
                       0},
        BadNewLauncher{"ExitsWithOne",
                       true,
                       {-1, 3, "exit status 1"},
                       "the new launcher ended before its health mark (exit status 1)",
                       3 * ExePatcher::kWaitStepMs},
        BadNewLauncher{"EndsWellButUnmarked",
                       true,
                       {-1, 1, "exit status 0"},
                       "the new launcher ended before its health mark (exit status 0)",
                       ExePatcher::kWaitStepMs},
        BadNewLauncher{"HangsBeforeItsMark",
                       true,
                       {-1, -1, ""},
                       "the new launcher gave no health mark within 1 seconds and was ended",
                       1000},
        BadNewLauncher{"CannotBeStarted", false, {}, "the new launcher could not be started", 0}),
    test::ParamName());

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
    // Only the first "NEW" is replaced, which is enough because every row has at most one.
    if (const auto at = argument.find("NEW"); at != std::string::npos)
        argument.replace(at, 3, newFile);
    ExePatcher p = patcher();
    EXPECT_EQ(p.run(argument), 1);
    EXPECT_THAT(p.failureReason(), HasSubstr(GetParam().reason));
    // No lock was asked for, so the argument was refused before any waiting began.
    EXPECT_TRUE(lockedPaths.empty());
    EXPECT_EQ(root.read("install/Velmarin.exe"), "old launcher");
    EXPECT_THAT(log(), testing::AllOf(HasSubstr("] FAILED: "), HasSubstr(GetParam().reason)));
}

// The rows cover an argument without a bar, an empty name, dot names, paths with either slash and
// a new file that does not exist.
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
