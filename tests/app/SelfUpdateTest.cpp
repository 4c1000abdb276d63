#include "LauncherRun.h"
#include "codec/FileVersion.h"
#include "support/ParamName.h"
#include "support/TestNginx.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <set>
#include <sys/prctl.h>

#include <gmock/gmock.h>

namespace velmarin::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;
namespace fs = std::filesystem;

// The launcher's executable with its version note's minor part raised by one: the note is
// owner "Velmarin" (name size 9, descriptor size 8, type 1) followed by the four 16-bit parts.
std::string withRaisedMinor(std::string image) {
    const std::string header("\x09\0\0\0\x08\0\0\0\x01\0\0\0Velmarin\0\0\0\0", 24);
    const std::size_t note = image.find(header);
    if (note == std::string::npos || image.find(header, note + 1) != std::string::npos)
        return {};
    char& minor = image[note + header.size() + 2];
    minor = static_cast<char>(minor + 1);
    return image;
}

// The processes whose parent is this test program.
std::set<pid_t> ownChildren() {
    std::set<pid_t> children;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        const std::string stat = ScratchFolder::readFile("/proc/" + std::to_string(pid) + "/stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == ::getpid())
            children.insert(pid);
    }
    if (proc)
        ::closedir(proc);
    return children;
}

// A self-update end to end: the release tool publishes a newer "Velmarin.exe" on a real
// nginx, the installed launcher runs unattended, hands it to the installed ExePatcher.exe and
// ends; the patcher puts it in place and restarts it, and the new launcher finds itself
// current and starts the stand-in client. The test makes itself the reaper of everything the
// launchers start (they detach), so it can wait for them and end any that remain by their
// process id; nothing of the machine's own is touched.
class SelfUpdateTest : public LauncherRun {
protected:
    ScratchFolder www;
    std::unique_ptr<TestNginx> nginx;
    std::set<pid_t> before;

    void SetUp() override {
        if (!TestNginx::available())
            GTEST_SKIP() << "nginx is not installed";
        nginx = std::make_unique<TestNginx>(www.path());
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        before = ownChildren();
    }

    void TearDown() override {
        for (int round = 0; round < 3; ++round)
            for (pid_t pid : started()) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
    }

    // Children started since SetUp (the launchers' detached programs come to this process).
    std::set<pid_t> started() {
        std::set<pid_t> now = ownChildren();
        for (pid_t pid : before)
            now.erase(pid);
        return now;
    }

    // Reaps what has ended; true once nothing started by the test runs any more.
    bool allEnded() {
        for (pid_t pid : started())
            ::waitpid(pid, nullptr, WNOHANG);
        return started().empty();
    }
    std::string launcher;

    // The installed launcher (a copy of the built one), its ExePatcher.exe and a stand-in
    // client; a release with current data files, the current patcher and `newLauncher` as
    // "Velmarin.exe", published on nginx.
    void installAndPublish(const std::string& newLauncher) {
        root.write("release/Velmarin.exe", newLauncher);
        fs::copy_file(EXEPATCHER_EXE, root.path("release/ExePatcher.exe"));

        launcher = copyAs("Velmarin.exe");
        fs::copy_file(EXEPATCHER_EXE, install + "/ExePatcher.exe");
        root.write("install/Data/GlobalSettings.ini", "[Startup Options]\r\nHost=Main Server\r\n");
        const std::string client = install + "/Radirudu-VE.exe";
        std::ofstream(client) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << root.path("client-arg.txt")
                              << "'\n";
        fs::permissions(client, fs::perms(0755));

        std::map<std::string, std::string> deployment{
            {"KillSwitchHost", nginx->url("")},
            {"WebHost", nginx->url("")},
            {"MainServer", nginx->url("/rel")},
            {"StaffServer", nginx->url("/rel/client/beta")}};
        for (int i = 1; i <= 4; ++i)
            deployment["Mirror" + std::to_string(i)] =
                nginx->url("/rel/mirror" + std::to_string(i) + "/");
        overrides["VELMARIN_DEPLOYMENT"] = writeDeployment(deployment);
        www.write("check.dat", "Pass");
        www.write("client/patchnotes/patchnotes.xml", "<notes>A new launcher.</notes>");
        // Current data files (the launcher wants ten sections at least), then the current
        // patcher, and the launcher last: the old one ends when it hands it over.
        std::string description;
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "Data/Keep" + std::to_string(i) + ".ini";
            root.write("release/" + name, "[Version]\r\nVersion=4\r\n");
            root.write("install/" + name, "[Version]\r\nVersion=4\r\n");
            description += "[Keep" + std::to_string(i) +
                           ".ini]\r\nDestination = %INSTALLPATH%\\Data\r\nCompressed = false\r\n";
        }
        root.write("release.ini", description +
                                      "[ExePatcher.exe]\r\nDestination = %INSTALLPATH%\r\n"
                                      "Compressed = true\r\n"
                                      "[Velmarin.exe]\r\nDestination = %INSTALLPATH%\r\n"
                                      "Compressed = true\r\n");
        const std::string publish = std::string(VELMARIN_PUBLISH) + " build --release '" +
                                    root.path("release") + "' --description '" +
                                    root.path("release.ini") + "' --out '" + www.path("rel") +
                                    "' --deployment '" + overrides["VELMARIN_DEPLOYMENT"] +
                                    "' > '" + root.path("publish.txt") + "' 2>&1";
        ASSERT_EQ(std::system(publish.c_str()), 0) << root.read("publish.txt");
    }

    // Waits until the client has been started and everything the launchers started has ended.
    void waitForTheClient() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(fs::exists(root.path("client-arg.txt")) && allEnded()) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(allEnded()) << "the patcher or a launcher still runs";
    }
};

TEST_F(SelfUpdateTest, TheLauncherReplacesItselfAndComesBackCurrent) {
    const std::string newer = withRaisedMinor(ScratchFolder::readFile(VELMARIN_EXE));
    ASSERT_FALSE(newer.empty()) << "the version note was not found once";
    ASSERT_NO_FATAL_FAILURE(installAndPublish(newer));
    const std::string oldVersion = GetFileVersionText(VELMARIN_EXE);
    ASSERT_NE(GetFileVersionText(root.path("release/Velmarin.exe")), oldVersion);
    EXPECT_EQ(GetFileVersionText(root.path("release/Velmarin.exe")),
              FileVersionText(
                  {VELMARIN_VERSION_MAJOR, VELMARIN_VERSION_MINOR + 1, 0, VELMARIN_VERSION_PATCH}));

    const Outcome handOff = run(launcher, {"--unattended"});
    EXPECT_EQ(handOff.status, 0);
    EXPECT_EQ(handOff.errors, "[Velmarin needs to restart] Patch downloaded, Velmarin needs to "
                              "restart for it to take effect.\n");

    // The patcher and the restarted launcher run detached; both end by themselves.
    ASSERT_NO_FATAL_FAILURE(waitForTheClient());

    EXPECT_EQ(root.read("install/Velmarin.exe"), newer);
    EXPECT_EQ(root.read("client-arg.txt"), appData);
    const std::string patcherLog = root.read("install/ExePatcher.txt");
    EXPECT_THAT(patcherLog, HasSubstr("] Replaced\r\n"));
    EXPECT_THAT(patcherLog,
                HasSubstr("] Starting " + fs::canonical(launcher).string() + " --unattended\r\n"));
    EXPECT_THAT(patcherLog, HasSubstr("] The new launcher is healthy\r\n"));
    EXPECT_THAT(patcherLog, testing::EndsWith("] Done\r\n"));
    EXPECT_FALSE(fs::exists(launcher + ".previous")) << "the previous copy goes once it is healthy";
    EXPECT_EQ(patcherLog.find("] Started with"), patcherLog.rfind("] Started with"))
        << "one hand-off only:\n"
        << patcherLog;

    // Debug.txt is the restarted launcher's own: it starts a new log.
    const std::vector<std::string> log = logMessages();
    EXPECT_THAT(log, IsSupersetOf({"Check versions", "Checking file - ExePatcher.exe",
                                   "Checking file - Velmarin.exe", "Version check done"}));
    EXPECT_THAT(log, Not(Contains("Downloading integrity check file...")));
    EXPECT_THAT(log, Not(Contains("CRITICAL ERROR YO")));
}

struct BadRelease {
    std::string name;
    std::string how; // FailingLauncher's mode
    std::string reason;
};
void PrintTo(const BadRelease& row, std::ostream* os) {
    *os << row.name;
}

class SelfUpdateBadReleaseTest : public SelfUpdateTest,
                                 public testing::WithParamInterface<BadRelease> {};

// A published launcher that never comes up: the patcher puts the previous one back and starts
// it unattended; it skips the bad version, starts the client, and so does every later start
// against the same manifest, without another hand-off.
TEST_P(SelfUpdateBadReleaseTest, ThePreviousLauncherComesBackAndDoesNotLoop) {
    ASSERT_NO_FATAL_FAILURE(installAndPublish(ScratchFolder::readFile(FAILING_LAUNCHER)));
    const std::string badVersion = GetFileVersionText(FAILING_LAUNCHER);
    ASSERT_NE(badVersion, GetFileVersionText(VELMARIN_EXE));
    overrides["FAILING_LAUNCHER"] = GetParam().how;
    overrides["VELMARIN_HEALTH_WAIT_MS"] = "1500";
    const std::string skipped = "Skipping Velmarin.exe " + badVersion +
                                " - it did not take over from this launcher last time";

    const Outcome handOff = run(launcher, {"--unattended"});
    EXPECT_EQ(handOff.status, 0);
    EXPECT_THAT(handOff.errors, HasSubstr("[Velmarin needs to restart]"));
    ASSERT_NO_FATAL_FAILURE(waitForTheClient());

    EXPECT_EQ(root.read("install/Velmarin.exe"), ScratchFolder::readFile(VELMARIN_EXE));
    EXPECT_FALSE(fs::exists(launcher + ".previous"));
    EXPECT_EQ(root.read("client-arg.txt"), appData);
    const std::string patcherLog = root.read("install/ExePatcher.txt");
    EXPECT_THAT(patcherLog, HasSubstr("] " + GetParam().reason + "\r\n"));
    EXPECT_THAT(patcherLog, HasSubstr("] Restored the previous launcher\r\n"));
    EXPECT_THAT(patcherLog,
                HasSubstr("] Starting " + fs::canonical(launcher).string() + " --unattended\r\n"));
    EXPECT_THAT(logMessages(), Contains(skipped)) << "the restored launcher's own run";

    fs::remove(root.path("client-arg.txt"));
    const Outcome again = run(launcher, {"--unattended"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.errors, "");
    ASSERT_NO_FATAL_FAILURE(waitForTheClient());
    EXPECT_EQ(root.read("client-arg.txt"), appData);
    EXPECT_THAT(logMessages(), Contains(skipped));
    EXPECT_EQ(root.read("install/ExePatcher.txt"), patcherLog) << "nothing more was handed over";
}

INSTANTIATE_TEST_SUITE_P(
    Releases, SelfUpdateBadReleaseTest,
    testing::Values(BadRelease{"CrashesAtStart", "crash",
                               "the new launcher ended before its health mark (signal 11)"},
                    BadRelease{"HangsBeforeItsMark", "hang",
                               "the new launcher gave no health mark within 1500 ms and was ended"},
                    BadRelease{"ExitsWithOne", "exit1",
                               "the new launcher ended before its health mark (exit status 1)"}),
    test::ParamName());

} // namespace
} // namespace velmarin::test
