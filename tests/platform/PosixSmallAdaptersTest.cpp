/*
 * Tests four small POSIX adapters: free disk space compared with statvfs, a program exit that
 * still flushes stdio output, the locale's date and time text, and a pause that lasts at least the
 * requested time.
 */
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixDiskSpace.h"
#include "platform/posix/PosixPause.h"
#include "platform/posix/PosixProgramExit.h"
#include "support/ScratchFolder.h"

#include <chrono>
#include <cstdio>
#include <regex>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

TEST(PosixDiskSpace, ReportsTheUsersFreeBytesOrZero) {
    test::ScratchFolder folder;
    struct statvfs info {};
    ASSERT_EQ(::statvfs(folder.path().c_str(), &info), 0);
    // The space open to an unprivileged user is f_bavail blocks times the fragment size f_frsize.
    const double expected = static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
    const double reported = PosixDiskSpace().freeBytes(folder.path());
    EXPECT_GT(reported, 0);
    EXPECT_NEAR(reported, expected, 64.0 * 1024 * 1024); // other writers share the volume
    // A missing path and an empty path both give 0 rather than an error.
    EXPECT_EQ(PosixDiskSpace().freeBytes(folder.path("missing")), 0);
    EXPECT_EQ(PosixDiskSpace().freeBytes(""), 0);
}

TEST(PosixProgramExit, EndsTheProcessWithItsStatusKeepingBufferedOutput) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    // In the child, stdout goes into the pipe and "buffered" stays in stdio's buffer; it reaches
    // the parent only if endProgram flushes stdio on the way out.
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        std::fputs("buffered", stdout); // still in stdio's buffer at the end
        PosixProgramExit().endProgram(3);
    }
    ::close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    char text[32] = {};
    const ssize_t n = ::read(pipeFds[0], text, sizeof text - 1);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // read() returns -1 on failure, so a negative count is treated as no text.
    EXPECT_EQ(std::string(text, n > 0 ? static_cast<std::size_t>(n) : 0), "buffered");
}

TEST(PosixClock, WritesTheLocaleShortDateAndLongTime) {
    ::setenv("LC_ALL", "C", 1);
    const std::string text = PosixClock().localDateTimeText();
    ::unsetenv("LC_ALL");
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << text;
}

TEST(PosixPause, WaitsAtLeastTheGivenTime) {
    const auto start = std::chrono::steady_clock::now();
    PosixPause().pause(30);
    // steady_clock does not move when the wall clock is set, so the measured wait cannot come out
    // short.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

} // namespace
} // namespace velmarin
