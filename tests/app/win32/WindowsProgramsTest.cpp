#include "codec/FileVersion.h"
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32ProgramStarter.h"
#include "platform/win32/Win32Text.h"
#include "support/ScratchFolder.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
namespace fs = std::filesystem;

// The Windows ExePatcher.exe run for real in an install folder whose name has blanks, beside
// an old "Velmarin.exe"; the new one is a small program that records how it was started.
class WindowsExePatcherTest : public testing::Test {
protected:
    test::ScratchFolder root;
    // The blank in the folder name checks that paths with spaces survive the start of both
    // programs.
    std::string install = root / "Velmarin Launcher";
    std::string launcher = install + "\\Velmarin.exe";
    std::string patcher = install + "\\ExePatcher.exe";
    // The new file sits outside the install folder, so the replacement has to copy across folders.
    std::string newFile = root / "Temp Data\\Velmarin.exe";

    WindowsExePatcherTest() {
        fs::create_directories(install);
        fs::create_directories(root / "Temp Data");
        fs::copy_file(EXEPATCHER_EXE, patcher);
        fs::copy_file(STAND_IN_EXE, newFile);
        // Plain text stands for the old launcher, so a byte comparison against STAND_IN_EXE tells
        // whether the replacement has happened yet.
        root.write("Velmarin Launcher/Velmarin.exe", "old launcher");
    }

    std::unique_ptr<WatchedProgram> startPatcher() {
        // The parameter text is the source path, a "|" and the file name to replace. The patcher
        // starts in the install folder, with one environment setting, VELMARIN_HEALTH_WAIT_MS, set
        // to 10000.
        return Win32ProgramStarter().start(patcher, newFile + "|Velmarin.exe", install,
                                           {{"VELMARIN_HEALTH_WAIT_MS", "10000"}});
    }
    static std::optional<std::string> waitFor(WatchedProgram& program,
                                              std::chrono::milliseconds limit) {
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms))
            if (auto how = program.ended())
                return how;
        // One more look after the deadline catches an end that happened during the last 20 ms
        // sleep. A result of nullopt means the program is still running.
        return program.ended();
    }
};

TEST_F(WindowsExePatcherTest, ReplacesTheLauncherAndStartsItInTheInstallFolder) {
    auto program = startPatcher();
    ASSERT_NE(program, nullptr);
    // On failure, the patcher's own log is printed to show where it stopped.
    ASSERT_EQ(waitFor(*program, 30000ms), "exit status 0")
        << root.read("Velmarin Launcher/ExePatcher.txt");
    EXPECT_TRUE(root.read("Velmarin Launcher/Velmarin.exe") == test::readBytes(STAND_IN_EXE));
    const std::string started = root.read("Velmarin Launcher/started.txt");
    EXPECT_THAT(started, testing::StartsWith(install + "\n"));
    const std::string log = root.read("Velmarin Launcher/ExePatcher.txt");
    EXPECT_THAT(log, HasSubstr("] Replaced\r\n"));
    EXPECT_THAT(log, HasSubstr("] The new launcher is healthy\r\n"));
    EXPECT_THAT(log, testing::EndsWith("] Done\r\n"));
}

TEST_F(WindowsExePatcherTest, WaitsUntilTheLauncherHasEnded) {
    // The test stands in for the running launcher by holding its instance lock.
    auto running = std::make_unique<Win32InstanceLock>(launcher);
    // Taking the lock must not find another holder, or the waiting checked below would prove
    // nothing.
    ASSERT_FALSE(running->anotherInstanceRunning());
    auto program = startPatcher();
    ASSERT_NE(program, nullptr);
    // No end within 600 ms while the lock is held, and the old file still in place, show that the
    // patcher waits rather than replacing a running launcher.
    EXPECT_EQ(waitFor(*program, 600ms), std::nullopt) << "it must wait while the launcher runs";
    EXPECT_EQ(root.read("Velmarin Launcher/Velmarin.exe"), "old launcher");
    // Releasing the lock is what lets the patcher go on and finish.
    running.reset();
    EXPECT_EQ(waitFor(*program, 30000ms), "exit status 0");
    EXPECT_TRUE(root.read("Velmarin Launcher/Velmarin.exe") == test::readBytes(STAND_IN_EXE));
}

// The project's version, read by our own reader and by Windows' own call from the resource.
TEST(WindowsPrograms, CarryTheProjectVersionInTheirVersionResource) {
    const FileVersion expected{VELMARIN_VERSION_MAJOR, VELMARIN_VERSION_MINOR, 0,
                               VELMARIN_VERSION_PATCH};
    for (const char* program : {EXEPATCHER_EXE, VELMARIN_EXE}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(ReadFileVersionOfFile(program), expected);

        const std::wstring file = wideText(program);
        DWORD ignored = 0;
        // GetFileVersionInfoSizeW gives 0 when it finds no version resource, which leaves the
        // buffer empty and stops the checks for this program.
        std::vector<char> data(::GetFileVersionInfoSizeW(file.c_str(), &ignored));
        ASSERT_FALSE(data.empty());
        ASSERT_TRUE(
            ::GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(data.size()), data.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(
            ::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        // Only major, minor and revision are compared with the fixed info's high and low words;
        // the third part is expected to be 0 but is not read back here.
        EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), static_cast<WORD>(expected.major));
        EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), static_cast<WORD>(expected.minor));
        EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), static_cast<WORD>(expected.revision));
    }
}

} // namespace
} // namespace velmarin
