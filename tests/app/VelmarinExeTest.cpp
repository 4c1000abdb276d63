/*
 * Runs copies of the built launcher as child processes through the LauncherRun fixture, then
 * checks their exit status, standard error, log messages and the files they leave under the
 * scratch root. Most tests pass --unattended and run headless. The command-line rows and --version
 * call std::system with redirected streams and read the results back from files. One test starts
 * the real window offscreen against a local TestHttpServer, and the last test searches the built
 * binary's bytes. Every test first copies the executable under a chosen name, because the
 * launcher's behaviour depends on its own file name.
 */
#include "LauncherRun.h"
#include "platform/posix/PosixInstanceLock.h"
#include "support/ParamName.h"

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using test::LauncherRun;
using test::Outcome;

// Adds nothing to LauncherRun; it only groups and names these tests.
class VelmarinExeTest : public LauncherRun {};

// Joins the three version macros with dots, so major 1, minor 4 and patch 2 give "1.4.2". Both the
// start-up log line and the --version output are compared against this string.
const std::string kVersion = std::to_string(VELMARIN_VERSION_MAJOR) + "." +
                             std::to_string(VELMARIN_VERSION_MINOR) + "." +
                             std::to_string(VELMARIN_VERSION_PATCH);

TEST_F(VelmarinExeTest, WithoutAnyServerAnUnattendedRunStillLaunchesTheClient) {
    const std::string exe = copyAs("Velmarin.exe");
    const Outcome outcome = run(exe, {"--unattended"});
    // The server test fails outright: the check's error exit, then the launch.
    EXPECT_EQ(outcome.status, 6);
    EXPECT_THAT(outcome.errors,
                testing::MatchesRegex("\\[Velmarin\\] Error -2147221403 \\(.*\\) in "
                                      "procedure startupConnect of Form frmMain\n"));
    const std::vector<std::string> log = logMessages();
    // Asserted rather than expected: the slice on the next line takes begin() + 4, and that is
    // undefined for a log with fewer than four entries.
    ASSERT_GE(log.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(log.begin(), log.begin() + 4),
                ElementsAre("Starting up...", "Starting up...launcher version is " + kVersion,
                            "App data folder path is " + appData, "Checking folder structure"));
    // IsSupersetOf ignores order and extra entries, so this only requires that each of these
    // messages appears somewhere in the log.
    EXPECT_THAT(log, testing::IsSupersetOf({"Initialize finished", "Launch button was pressed",
                                            "Connecting", "CRITICAL ERROR YO"}));
    // An exact byte comparison: CRLF line ends, and the install path with a trailing slash.
    EXPECT_EQ(root.read("config/Velmarin.ini"), "[Settings]\r\nInstallPath=" + install + "/\r\n");
}

TEST_F(VelmarinExeTest, AFolderStepThatFailsIsShownAndEndsTheStart) {
    const std::string exe = copyAs("Velmarin.exe");
    // A plain file takes the place where the start-up folder check expects a folder. The regex
    // accepts any error code and procedure, and the start must stop before initialization
    // finishes.
    root.write("install/Screenshots", "a file where the folder belongs");
    const Outcome outcome = run(exe, {"--unattended"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, testing::MatchesRegex("\\[Velmarin\\] Error [0-9]+ \\(.*\\) in "
                                                      "procedure .*\n"));
    EXPECT_THAT(logMessages(), testing::Not(testing::Contains("Initialize finished")));
}

TEST_F(VelmarinExeTest, ASecondInstanceSaysSoAndEnds) {
    const std::string exe = copyAs("Velmarin.exe");
    // The lock is keyed by the copy's canonical path and the test's runtime folder. The assertion
    // confirms the test itself got the lock, so the launcher must see another instance holding it.
    PosixInstanceLock running(std::filesystem::canonical(exe).string(), root.path("runtime"));
    ASSERT_FALSE(running.anotherInstanceRunning());
    const Outcome outcome = run(exe, {"--unattended"});
    EXPECT_EQ(outcome.status, 1);
    // In the expected text, "\\n\\n" is a backslash followed by n, twice, not two newlines.
    EXPECT_EQ(outcome.errors,
              "[Exiting...] You already have an instance of the Velmarin Launcher running.\\n\\n"
              "If you can't see it open check your task manager for Velmarin.exe\n");
    EXPECT_THAT(logMessages(),
                ElementsAre("Starting up...", "Already a launcher instance running....exiting..."));
    // The launcher ends before it writes its settings file.
    EXPECT_FALSE(std::filesystem::exists(root.path("config/Velmarin.ini")));
}

// The test holds the launcher's instance lock in its own runtime folder; the journal that
// the rollback would use lies in the test's data folder.
TEST_F(VelmarinExeTest, ARollbackRefusesAndTouchesNothingWhileALauncherRuns) {
    const std::string exe = copyAs("Velmarin.exe");
    // The install holds "2", the rollback folder holds "1", and the journal lists Data/Game.ini as
    // kept, so a completed rollback shows up as the file changing to "1".
    root.write("install/Data/Game.ini", "2");
    root.write("data home/Velmarin/Rollback/1", "1");
    root.write("data home/Velmarin/Rollback/Journal.txt", "manifest x\nkept 1 Data/Game.ini\n");
    {
        PosixInstanceLock running(std::filesystem::canonical(exe).string(), root.path("runtime"));
        ASSERT_FALSE(running.anotherInstanceRunning());
        const Outcome refused = run(exe, {"--rollback", "--unattended"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.errors, "Velmarin is running; close it before rolling back.\n");
        EXPECT_EQ(root.read("install/Data/Game.ini"), "2");
    }
    // The lock was released when the block above ended, so the same command now has to succeed.
    const Outcome done = run(exe, {"--rollback", "--unattended"});
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_EQ(root.read("install/Data/Game.ini"), "1");
}

TEST_F(VelmarinExeTest, ARepairWithoutAReleaseKeySaysItNeedsASignedReleaseAndDoesNothing) {
    const std::string exe = copyAs("Velmarin.exe");
    const Outcome refused = run(exe, {"--unattended", "--repair"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.errors, HasSubstr("Repair needs a signed release"));
    // The missing Debug.txt is the sign that the refused repair did nothing in the install folder.
    EXPECT_FALSE(std::filesystem::exists(install + "/Debug.txt"));
}

TEST_F(VelmarinExeTest, ARenamedCopyRecordsItselfThenRefusesToRun) {
    const std::string exe = copyAs("Launcher.exe");
    const Outcome outcome = run(exe, {"--unattended"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors,
              "[Critical Error] It seems you have tried to rename this file, please change it "
              "back to 'Velmarin'\\n\\nIt is currently called [Launcher] and needs to be changed "
              "to [Velmarin] (case sensitive).\n");
    // The settings file is named after the renamed copy and is written before the refusal; the log
    // stops after its first message.
    EXPECT_EQ(root.read("config/Launcher.ini"), "[Settings]\r\nInstallPath=" + install + "/\r\n");
    EXPECT_THAT(logMessages(), ElementsAre("Starting up..."));
}

TEST_F(VelmarinExeTest, ANameInCapitalsRuns) {
    const std::string exe = copyAs("VELMARIN.EXE");
    // Status 6 is the same server failure that the correctly named copy reaches, so a name that
    // differs only in case passes the name check.
    EXPECT_EQ(run(exe, {"--unattended"}).status, 6);
    EXPECT_THAT(logMessages(), testing::Contains("Initialize finished"));
}

TEST_F(VelmarinExeTest, WithoutTheOptionAndWithoutADisplayItSaysSoAndEnds) {
    const std::string exe = copyAs("Velmarin.exe");
    // Empties all three display variables. With no --unattended, the launcher needs a window and
    // has nowhere to show it.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        overrides[name] = "";
    const Outcome outcome = run(exe, {});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, HasSubstr("There is no display for the launcher window"));
}

struct CommandLineRow {
    std::string name;
    std::vector<std::string> arguments;
    int status;
    // Decides which stream must carry the usage text; the other stream must stay empty.
    bool usageOnOutput; // else on standard error
};

class VelmarinCommandLineTest : public LauncherRun,
                                public testing::WithParamInterface<CommandLineRow> {};

TEST_P(VelmarinCommandLineTest, AnswersWithoutStartingUp) {
    const CommandLineRow& row = GetParam();
    const std::string exe = copyAs("Velmarin.exe");
    const std::string output = root.path("stdout.txt");
    // Each argument is wrapped in single quotes for the shell, and stdin comes from /dev/null so
    // the launcher cannot wait on the terminal.
    std::string line = "'" + exe + "'";
    for (const auto& argument : row.arguments)
        line += " '" + argument + "'";
    const int raw = std::system(
        (line + " > '" + output + "' 2> '" + root.path("stderr.txt") + "' < /dev/null").c_str());
    // WEXITSTATUS only has meaning for a normal exit, so a death by signal fails the test here
    // first.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), row.status);
    const std::string out = root.read("stdout.txt");
    const std::string errors = root.read("stderr.txt");
    if (row.usageOnOutput) {
        EXPECT_THAT(out, HasSubstr("Usage: Velmarin.exe"));
        EXPECT_EQ(errors, "");
    } else {
        EXPECT_EQ(out, "");
        EXPECT_THAT(errors, HasSubstr("Usage: Velmarin.exe"));
    }
    // No row may start up: the missing Debug.txt in the install folder shows that.
    EXPECT_FALSE(std::filesystem::exists(install + "/Debug.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, VelmarinCommandLineTest,
    testing::Values(CommandLineRow{"Help", {"--help"}, 0, true},
                    CommandLineRow{"HelpAfterUnattended", {"--unattended", "--help"}, 0, true},
                    CommandLineRow{"Unknown", {"--other"}, 64, false},
                    CommandLineRow{
                        "UnknownBeforeUnattended", {"--other", "--unattended"}, 64, false},
                    CommandLineRow{"NotAnOption", {"extra"}, 64, false}),
    test::ParamName());

TEST_F(VelmarinExeTest, VersionPrintsTheVersionTheLogShows) {
    const std::string exe = copyAs("Velmarin.exe");
    const std::string command = "'" + exe + "' --version > '" + root.path("stdout.txt") + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(root.read("stdout.txt"), "Velmarin Launcher " + kVersion + "\n");
}

TEST_F(VelmarinExeTest, TheWindowLoadsAndFetchesThePatchNotesFromTheWebHost) {
    // Offscreen, so no display of this machine is touched.
    test::TestHttpServer web;
    web.serve("/check.dat", test::TestReply(200, "Pass"));
    web.serve("/client/patchnotes/patchnotes.xml", test::TestReply(200, "<p>Notes</p>"));
    // Points both the kill-switch host and the web host at the local server through a deployment
    // file.
    overrides["VELMARIN_DEPLOYMENT"] =
        writeDeployment({{"KillSwitchHost", web.url("")}, {"WebHost", web.url("")}});
    overrides["QT_QPA_PLATFORM"] = "offscreen";
    const pid_t launcher = start(copyAs("Velmarin.exe"), {});

    // The kill switch, the maintenance test's read of the notes, then the view's navigation.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms and stops on three requests, on the 10 s limit, or once waitpid sees the
    // launcher has ended.
    while (web.requests().size() < 3 && std::chrono::steady_clock::now() < end &&
           ::waitpid(launcher, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The window waits for its user; this test is done with it.
    ::kill(launcher, SIGKILL);
    // The kill is needed because the window never exits on its own. finish then reaps the killed
    // process.
    finish(launcher);

    std::vector<std::string> paths;
    for (const auto& request : web.requests())
        paths.push_back(request.path);
    // The notes path must be requested exactly twice, after exactly one kill-switch check.
    EXPECT_THAT(paths, ElementsAre("/check.dat", "/client/patchnotes/patchnotes.xml",
                                   "/client/patchnotes/patchnotes.xml"));
    EXPECT_THAT(logMessages(), testing::Contains("Initialize finished"));
}

// A deployment file that is named but unusable never falls back to the built-in hosts.
struct DeploymentCase {
    std::string name;
    // When the text is empty the variable names missing.ini, which is never written, so the path
    // is absent.
    std::string text; // the file; none when empty
    std::string problem;
    // Makes gtest print only the case name instead of dumping the whole struct.
    friend void PrintTo(const DeploymentCase& row, std::ostream* out) { *out << row.name; }
};

class UnusableDeploymentFile : public VelmarinExeTest,
                               public testing::WithParamInterface<DeploymentCase> {};

TEST_P(UnusableDeploymentFile, StopsTheStart) {
    const std::string exe = copyAs("Velmarin.exe");
    // Setting the variable for every case shows that a named but broken file stops the start
    // rather than being ignored.
    overrides["VELMARIN_DEPLOYMENT"] = GetParam().text.empty()
                                           ? root.path("missing.ini")
                                           : root.write("deployment.ini", GetParam().text);
    const Outcome outcome = run(exe, {"--unattended"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, HasSubstr("VELMARIN_DEPLOYMENT"));
    EXPECT_THAT(outcome.errors, HasSubstr(GetParam().problem));
    EXPECT_FALSE(std::filesystem::exists(install + "/Debug.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableDeploymentFile,
    testing::Values(DeploymentCase{"Missing", "", "File not found"},
                    DeploymentCase{"WithoutItsSection", "[Deploy]\r\nMainServer=http://x\r\n",
                                   "no [Deployment] section"},
                    DeploymentCase{"WithAnUnknownKey",
                                   "[Deployment]\r\nMainServer=http://x\r\nMirror5=http://y/\r\n",
                                   "line 3: unknown key \"Mirror5\""}),
    test::ParamName());

TEST(VelmarinExe, CarriesItsVersionNote) {
    // Reads the built executable itself, not a copy.
    const std::string bytes = test::ScratchFolder::readFile(VELMARIN_EXE);
    const std::string header("\x09\0\0\0\x08\0\0\0\x01\0\0\0Velmarin\0\0\0\0", 24);
    const std::size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos);
    // Reads the i-th 16-bit little-endian value after the header. For i = 2 it reads bytes at
    // at+28 and at+29, low byte first.
    const auto part = [&](std::size_t i) {
        const std::size_t p = at + header.size() + 2 * i;
        return static_cast<unsigned char>(bytes[p]) | static_cast<unsigned char>(bytes[p + 1]) << 8;
    };
    EXPECT_EQ(part(0), VELMARIN_VERSION_MAJOR);
    EXPECT_EQ(part(1), VELMARIN_VERSION_MINOR);
    // The third value must be zero; the patch number sits in the fourth.
    EXPECT_EQ(part(2), 0);
    EXPECT_EQ(part(3), VELMARIN_VERSION_PATCH);
    // A second search starting just past the first match makes sure the header occurs only once.
    EXPECT_EQ(bytes.find(header, at + 1), std::string::npos);
}

} // namespace
} // namespace velmarin
