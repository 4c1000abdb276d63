/*
 * Checks that PosixProcessInfo describes the test executable, resolved through /proc/self/exe, and
 * returns the version it was built with.
 */
#include "platform/posix/PosixProcessInfo.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

TEST(PosixProcessInfo, DescribesTheRunningExecutable) {
    const PosixProcessInfo info({2, 5, 31});
    // canonical resolves the link, so the expected path contains no symbolic links.
    const auto self = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(info.executablePath(), self.string());
    EXPECT_EQ(info.installPath(), self.parent_path().string());
    EXPECT_EQ(info.baseName(), "PosixProcessInfoTest"); // no extension to drop
    EXPECT_EQ(info.ownVersion().major, 2);
    EXPECT_EQ(info.ownVersion().minor, 5);
    EXPECT_EQ(info.ownVersion().revision, 31);
}

} // namespace
} // namespace velmarin
