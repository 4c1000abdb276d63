#include "LauncherRun.h"
#include "codec/FileVersion.h"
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
};

TEST_F(SelfUpdateTest, TheLauncherReplacesItselfAndComesBackCurrent) {
    const std::string newer = withRaisedMinor(ScratchFolder::readFile(VELMARIN_EXE));
    ASSERT_FALSE(newer.empty()) << "the version note was not found once";
    const std::string newerPath = root.write("release/Velmarin.exe", newer);
    const std::string oldVersion = GetFileVersionText(VELMARIN_EXE);
    ASSERT_NE(GetFileVersionText(newerPath), oldVersion);
    EXPECT_EQ(GetFileVersionText(newerPath),
              FileVersionText(
                  {VELMARIN_VERSION_MAJOR, VELMARIN_VERSION_MINOR + 1, 0, VELMARIN_VERSION_PATCH}));
    fs::copy_file(EXEPATCHER_EXE, root.path("release/ExePatcher.exe"));

    const std::string launcher = copyAs("Velmarin.exe");
    fs::copy_file(EXEPATCHER_EXE, install + "/ExePatcher.exe");
    root.write("install/Data/GlobalSettings.ini", "[Startup Options]\r\nHost=Main Server\r\n");
    const std::string client = install + "/Radirudu-VE.exe";
    std::ofstream(client) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << root.path("client-arg.txt")
                          << "'\n";
    fs::permissions(client, fs::perms(0755));

    std::map<std::string, std::string> deployment{{"KillSwitchHost", nginx->url("")},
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
    root.write("release.ini", description + "[ExePatcher.exe]\r\nDestination = %INSTALLPATH%\r\n"
                                            "Compressed = true\r\n"
                                            "[Velmarin.exe]\r\nDestination = %INSTALLPATH%\r\n"
                                            "Compressed = true\r\n");
    const std::string publish = std::string(VELMARIN_PUBLISH) + " build --release '" +
                                root.path("release") + "' --description '" +
                                root.path("release.ini") + "' --out '" + www.path("rel") +
                                "' --deployment '" + overrides["VELMARIN_DEPLOYMENT"] + "' > '" +
                                root.path("publish.txt") + "' 2>&1";
    ASSERT_EQ(std::system(publish.c_str()), 0) << root.read("publish.txt");

    const Outcome handOff = run(launcher, {"--unattended"});
    EXPECT_EQ(handOff.status, 0);
    EXPECT_EQ(handOff.errors, "[Velmarin needs to restart] Patch downloaded, Velmarin needs to "
                              "restart for it to take effect.\n");

    // The patcher and the restarted launcher run detached; both end by themselves.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(fs::exists(root.path("client-arg.txt")) && allEnded()) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(allEnded()) << "the patcher or the restarted launcher still runs";

    EXPECT_EQ(root.read("install/Velmarin.exe"), newer);
    EXPECT_EQ(root.read("client-arg.txt"), appData);
    const std::string patcherLog = root.read("install/ExePatcher.txt");
    EXPECT_THAT(patcherLog, HasSubstr("] Replaced\r\n"));
    EXPECT_THAT(patcherLog,
                HasSubstr("] Starting " + fs::canonical(launcher).string() + " --unattended\r\n"));
    EXPECT_THAT(patcherLog, testing::EndsWith("] Done\r\n"));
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

} // namespace
} // namespace velmarin::test
