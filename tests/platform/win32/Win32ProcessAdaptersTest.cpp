/*
 * Tests the Win32 process-related adapters: a per-path instance lock, facts about the running
 * executable, a shell that starts programs, and a process snapshot with termination. It also
 * checks the common application data folder, disk space, the clock text and the device name
 * derived from a path.
 */
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32ProcessInfo.h"
#include "platform/win32/Win32Processes.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32SmallAdapters.h"
#include "platform/win32/Win32Volume.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmarin;
using test::ScratchFolder;
using testing::EndsWith;

namespace {

TEST(Win32InstanceLock, TheSecondClaimOfOnePathSeesTheFirst) {
    const std::string path =
        "C:\\Games\\Velmarin " + std::to_string(::GetCurrentProcessId()) + "\\Velmarin.exe";
    auto first = std::make_unique<Win32InstanceLock>(path);
    EXPECT_FALSE(first->anotherInstanceRunning());
    EXPECT_FALSE(first->anotherInstanceRunning()) << "asking again changes nothing";
    // "C:\" is 3 characters and "Games" the next 5, so this is the same path with "GAMES"; the
    // lock must ignore case.
    Win32InstanceLock sameFileOtherCase(path.substr(0, 3) + "GAMES" + path.substr(8));
    EXPECT_TRUE(sameFileOtherCase.anotherInstanceRunning());
    // A different path is a different lock, so nothing holds it.
    Win32InstanceLock otherCopy(path + ".copy");
    EXPECT_FALSE(otherCopy.anotherInstanceRunning());
    // Once the first ends, the waiting one claims it: what the patcher waits for.
    first.reset();
    // Once the first lock is destroyed, the next query claims the lock and reports no other
    // instance; a new lock for the path then finds it held.
    EXPECT_FALSE(sameFileOtherCase.anotherInstanceRunning());
    EXPECT_TRUE(Win32InstanceLock(path).anotherInstanceRunning());
}

TEST(Win32ProcessInfo, NamesThisProgram) {
    // The third of the three version numbers is the revision.
    Win32ProcessInfo info({3, 1, 7});
    EXPECT_THAT(info.executablePath(), EndsWith("\\Win32ProcessAdaptersTest.exe"));
    // installPath is the executable's folder without a trailing backslash.
    EXPECT_EQ(info.installPath() + "\\Win32ProcessAdaptersTest.exe", info.executablePath());
    EXPECT_EQ(info.baseName(), "Win32ProcessAdaptersTest");
    EXPECT_EQ(info.ownVersion().revision, 7);
}

// The shell starts a program with the parameter text exactly as given, in the folder given;
// the snapshot sees it and TerminateProcess ends it.
TEST(Win32ShellAndProcesses, StartsSeesAndEndsAProgram) {
    ScratchFolder root;
    Win32Shell shell;
    ASSERT_TRUE(
        shell.open("cmd.exe", "/c echo C:\\ProgramData\\Velmarin> started.txt", root.path()));
    // Polls for up to 100 times 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && root.read("started.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(root.read("started.txt"), "C:\\ProgramData\\Velmarin\r\n");
    // A missing executable makes open() return false.
    EXPECT_FALSE(shell.open(root / "missing.exe", "", root.path()));

    Win32Processes processes;
    // ping -n 30 keeps running long enough to be found in a snapshot and then ended.
    ASSERT_TRUE(shell.open("cmd.exe", "/c ping -n 30 127.0.0.1 > nul", root.path()));
    long waiting = 0;
    // Up to 100 snapshots, 50 ms apart, until a ping.exe entry is found.
    for (int i = 0; i < 100 && waiting == 0; ++i) {
        for (const ProcessEntry& entry : processes.snapshot())
            if (!entry.names.empty() && entry.names.front() == "ping.exe")
                waiting = entry.id;
        if (waiting == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(waiting, 0) << "the started program is in the snapshot";
    for (const ProcessEntry& entry : processes.snapshot())
        EXPECT_NE(entry.id, static_cast<long>(::GetCurrentProcessId())) << "never itself";
    EXPECT_TRUE(processes.terminate(waiting));
    // terminate() refuses the calling process's own id.
    EXPECT_FALSE(processes.terminate(static_cast<long>(::GetCurrentProcessId())));
}

TEST(Win32SmallAdapters, KnownFolderDiskSpaceAndClock) {
    // Expects the usual location of this folder on the test machine.
    EXPECT_EQ(Win32Folders().commonAppData(), "C:\\ProgramData");
    EXPECT_GT(Win32DiskSpace().freeBytes("C:\\"), 0.0);
    // A drive that does not exist and an empty path both give 0.
    EXPECT_EQ(Win32DiskSpace().freeBytes("Q:\\no such drive"), 0.0);
    EXPECT_EQ(Win32DiskSpace().freeBytes(""), 0.0);
    const std::string now = Win32Clock().localDateTimeText();
    // Short date, a blank, long time (GoogleTest's regular expressions on Windows are simple).
    EXPECT_THAT(now, testing::ContainsRegex("\\d \\d+:\\d\\d:\\d\\d"));
}

TEST(Win32Volume, TheDeviceIsThePathsDriveLetter) {
    // The device is "\\.\" followed by the drive letter and colon, with the letter's case kept; a
    // UNC path or an empty path gives no device.
    EXPECT_EQ(Win32Volume::deviceOf("C:\\Games\\Velmarin"), "\\\\.\\C:");
    EXPECT_EQ(Win32Volume::deviceOf("d:"), "\\\\.\\d:");
    EXPECT_EQ(Win32Volume::deviceOf("\\\\server\\share"), "");
    EXPECT_EQ(Win32Volume::deviceOf(""), "");
    // An empty path gives no boot sector.
    EXPECT_EQ(Win32Volume().readBootSector(""), std::nullopt);
}

} // namespace
