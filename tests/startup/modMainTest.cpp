/*
 * Tests for the launcher's startup entry point. A fixture wires fakes for process info, the
 * instance lock, settings, processes, clock, view and exit into a modMain. Each test runs Main or
 * one helper, then checks the log file in a scratch install folder, the saved settings, the
 * message boxes and whether the window callback ran. A program end shows up as a thrown
 * ProgramEnded from FakeExit, so tests assert it with EXPECT_THROW. Parameterised suites cover the
 * executable-name rule and where the client's executable name comes from, and on POSIX one test
 * kills a real child process.
 */
#include "startup/modMain.h"

#include "StartupFakes.h"
#include "app/NativeAdapters.h"
#include "codec/NumberedError.h"
#ifndef _WIN32
#include "support/ChildProcess.h"
#endif
#include "support/FakeExit.h"
#include "support/ParamName.h"
#include "support/RecordingView.h"
#include "support/ScratchFolder.h"

#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// The second-instance box must show this text exactly, CRLF pairs included.
const std::string kSecondInstanceText =
    "You already have an instance of the Velmarin Launcher running.\r\n\r\n"
    "If you can't see it open check your task manager for Velmarin.exe";

class modMainTest : public testing::Test {
protected:
    test::ScratchFolder install;
    test::FakeProcessInfo process;
    test::FakeInstanceLock instance;
    test::FakeSettings settings;
    NativeProfileStrings profiles;
    test::FakeProcesses processes;
    test::FixedClock clock;
    test::RecordingView view;
    test::FakeExit exit;
    ProcessTexts texts;
    bool windowShown = false;

    // The fake process reports the scratch folder as its install folder, so Debug.txt and
    // Data/GlobalSettings.ini are read and written inside it.
    modMainTest() { process.install = install.path(); }

    // Builds a new modMain over the fixture's fakes on each call. The show-window callback only
    // sets windowShown, which tells a test whether startup got past its checks.
    modMain entry() {
        return modMain({process, instance, settings, profiles, processes, clock, view, exit}, texts,
                       [this] { windowShown = true; });
    }
    std::string log() const { return install.read("Debug.txt"); }
    // The expected log line: the clock's current text in brackets, a space, the message and CRLF.
    std::string line(const std::string& message) const {
        return "[" + clock.text + "] " + message + "\r\n";
    }
};

// A stale Debug.txt must be emptied rather than appended to, so only the one startup line remains.
TEST_F(modMainTest, StartsEmptiesTheLogAndRecordsTheInstallPath) {
    install.write("Debug.txt", "lines of the last run\r\n");
    entry().Main();
    EXPECT_EQ(log(), line("Starting up..."));
    // With the fake's default process name the record starts with Velmarin, and the install path
    // gets one separator appended.
    EXPECT_THAT(settings.saved,
                ElementsAre("Velmarin|Settings|InstallPath|" + install.path() + kPathSeparator));
    EXPECT_EQ(texts.InstallPath, install.path());
    // No GlobalSettings.ini exists here, so the client name falls back to its default.
    EXPECT_EQ(texts.ClientExeName, "Radirudu-VE");
    EXPECT_THAT(view.boxes, IsEmpty());
    EXPECT_TRUE(windowShown);
}

TEST_F(modMainTest, ASecondInstanceLogsTwoLinesShowsItsMessageAndEnds) {
    install.write("Debug.txt", "the first launcher's lines\r\n");
    instance.anotherRuns = true;
    // The old log is gone from the file, which shows that the reset runs before the instance
    // check. Nothing is saved and no window is shown, which shows that the check runs before both.
    EXPECT_THROW(entry().Main(), test::ProgramEnded);
    EXPECT_EQ(log(),
              line("Starting up...") + line("Already a launcher instance running....exiting..."));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].title, "Exiting...");
    EXPECT_EQ(view.boxes[0].prompt, kSecondInstanceText);
    EXPECT_EQ(view.boxes[0].style, mb::OKOnly | mb::Exclamation);
    EXPECT_THAT(settings.saved, IsEmpty());
    EXPECT_FALSE(windowShown);
}

// One row of the name table. name labels the row through ParamName, baseName is what the fake
// process reports, and passes says whether startup should go on.
struct NameCase {
    std::string name;
    std::string baseName;
    bool passes;
};

class ExecutableName : public modMainTest, public testing::WithParamInterface<NameCase> {};

// The comparison ignores case but is otherwise exact, so "Velmarin2" and the empty name fail. A
// failing name ends the program after one critical box that quotes the current name.
TEST_P(ExecutableName, OnlyVelmarinInAnyCasePasses) {
    process.name = GetParam().baseName;
    if (GetParam().passes) {
        entry().Main();
        EXPECT_THAT(view.boxes, IsEmpty());
    } else {
        EXPECT_THROW(entry().Main(), test::ProgramEnded);
        ASSERT_EQ(view.boxes.size(), 1u);
        EXPECT_EQ(view.boxes[0].title, "Critical Error");
        EXPECT_EQ(view.boxes[0].style, mb::OKOnly | mb::Critical);
        EXPECT_EQ(view.boxes[0].prompt,
                  "It seems you have tried to rename this file, please change it back to "
                  "'Velmarin'\r\n\r\nIt is currently called [" +
                      GetParam().baseName +
                      "] and needs to be changed to [Velmarin] (case sensitive).");
    }
    // The window is shown exactly when the name passes.
    EXPECT_EQ(windowShown, GetParam().passes);
    // Recorded under the name it runs as, before the name rule.
    EXPECT_THAT(settings.saved, ElementsAre(GetParam().baseName + "|Settings|InstallPath|" +
                                            install.path() + kPathSeparator));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExecutableName,
    testing::Values(NameCase{"Exact", "Velmarin", true}, NameCase{"Lower", "velmarin", true},
                    NameCase{"Capitals", "VELMARIN", true}, NameCase{"Renamed", "Launcher", false},
                    NameCase{"Suffixed", "Velmarin2", false}, NameCase{"Empty", "", false}),
    test::ParamName{});

// One row of the client-name table; an empty settingsFile means no file is written at all.
struct ClientNameCase {
    std::string name;
    std::string settingsFile; // "" for none
    std::string expected;
};

class ClientName : public modMainTest, public testing::WithParamInterface<ClientNameCase> {};

TEST_P(ClientName, ComesFromTheGlobalSettingsOrDefaults) {
    if (!GetParam().settingsFile.empty())
        install.write("Data/GlobalSettings.ini", GetParam().settingsFile);
    entry().Main();
    EXPECT_EQ(texts.ClientExeName, GetParam().expected);
}

// Section and key are matched without regard to case. Unquoted values are trimmed, and a missing,
// empty or all-blank value falls back to Radirudu-VE. A quoted value is kept as it stands, blanks
// included.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClientName,
    testing::Values(
        ClientNameCase{"NoFile", "", "Radirudu-VE"},
        ClientNameCase{"NoSection", "[Other]\r\nRS_Exe_Name=X\r\n", "Radirudu-VE"},
        ClientNameCase{"NoKey", "[Startup Options]\r\nHost=Main Server\r\n", "Radirudu-VE"},
        ClientNameCase{"EmptyValue", "[Startup Options]\r\nRS_Exe_Name=\r\n", "Radirudu-VE"},
        ClientNameCase{"Given", "[startup options]\r\nrs_exe_name = MyClient \r\n", "MyClient"},
        ClientNameCase{"UnquotedBlanksAreTrimmedAway", "[Startup Options]\r\nRS_Exe_Name=   \r\n",
                       "Radirudu-VE"},
        ClientNameCase{"QuotedBlanksTakenAsTheyStand",
                       "[Startup Options]\r\nRS_Exe_Name=\"   \"\r\n", "   "}),
    test::ParamName{});

// Each WriteLog call appends one line stamped with the clock text current at that call. An empty
// message still gives the bracketed stamp followed by a trailing space.
TEST_F(modMainTest, WriteLogAppendsOneLinePerCall) {
    modMain m = entry();
    m.ResetLog();
    m.WriteLog("first");
    clock.text = "1/2/2027 9:05:00 AM";
    m.WriteLog("");
    EXPECT_EQ(log(), "[12/12/2026 1:44:46 PM] first\r\n[1/2/2027 9:05:00 AM] \r\n");
}

// The install folder points at a folder that does not exist, so both log calls must throw
// NumberedError rather than swallow the failure.
TEST_F(modMainTest, LogFailuresGoToTheCaller) {
    process.install = install.path("missing folder");
    modMain m = entry();
    EXPECT_THROW(m.ResetLog(), NumberedError);
    EXPECT_THROW(m.WriteLog("x"), NumberedError);
}

// Matching ignores case and compares whole-name suffixes, checking each of a process's names. 12
// ends with the target; 13 matches through its second name; 14 has text after the target; 15 is
// shorter than the target. An empty name returns before any snapshot is taken.
TEST_F(modMainTest, KillProcessesByNameEndsNameSuffixMatchesOnly) {
    processes.running = {{10, {"radirudu-ve.exe"}},     {11, {"Other.exe"}},
                         {12, {"MyRadirudu-VE.EXE"}},   {13, {"wine-preloader", "Radirudu-VE.exe"}},
                         {14, {"Radirudu-VE.exe.bak"}}, {15, {"e.exe"}}};
    modMain m = entry();
    m.KillProcessesByName("Radirudu-VE.exe");
    EXPECT_THAT(processes.terminated, ElementsAre(10, 12, 13));

    processes.terminated.clear();
    processes.snapshots = 0;
    m.KillProcessesByName("");
    EXPECT_THAT(processes.terminated, IsEmpty());
    EXPECT_EQ(processes.snapshots, 0);
}

// Main reads MyClient from the settings, and CloseClientProcesses targets that name plus ".exe".
// It takes five snapshots and terminates each match every time. The fake keeps terminated
// processes listed, so 20 is hit five times, while 21, under the default name, is never touched.
TEST_F(modMainTest, CloseClientProcessesTriesFiveTimes) {
    install.write("Data/GlobalSettings.ini", "[Startup Options]\r\nRS_Exe_Name=MyClient\r\n");
    processes.running = {{20, {"myclient.exe"}}, {21, {"Radirudu-VE.exe"}}};
    modMain m = entry();
    m.Main();
    m.CloseClientProcesses();
    EXPECT_EQ(processes.snapshots, 5);
    EXPECT_THAT(processes.terminated, ElementsAre(20, 20, 20, 20, 20));
}

#ifndef _WIN32
// Ends only the processes this test starts: their names carry a random token.
TEST_F(modMainTest, ClosesARealClientProcess) {
    // A random prefix keeps the name from matching any other process on the machine.
    const std::string client = std::to_string(std::random_device{}()) + "Zq-Client";
    const std::string exe = install.path(client + ".exe");
    // A copy of sleep under the client's name, so snapshots list the child as client + ".exe".
    std::filesystem::copy_file("/bin/sleep", exe);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    test::ChildProcess running(exe, {exe, "30"});
    test::ChildProcess bystander("/bin/sleep", {"sleep", "30"});

    NativeProcesses real;
    texts.ClientExeName = client;
    modMain m({process, instance, settings, profiles, real, clock, view, exit}, texts, [] {});
    // Right after fork the child still carries the test's own name, so the test waits until the
    // exec makes the new name visible.
    ASSERT_TRUE(test::eventually(
        [&] {
            for (const auto& p : real.snapshot())
                if (p.id == running.pid() && p.names.front() == client + ".exe")
                    return true;
            return false;
        },
        5s));
    m.CloseClientProcesses();
    ASSERT_TRUE(running.wait(5s));
    // The client must end by SIGKILL, while the bystander sleep is still running afterwards.
    EXPECT_TRUE(running.killedBy(SIGKILL));
    EXPECT_FALSE(bystander.wait(0ms));
}
#endif

} // namespace
} // namespace velmarin
