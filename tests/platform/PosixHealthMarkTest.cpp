/*
 * Checks that PosixHealthMark writes the process id into the file named by kHealthMarkVariable,
 * and only when that variable names one. TearDown clears the variable after each test so it cannot
 * reach the next one.
 */
#include "platform/posix/PosixHealthMark.h"

#include "support/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

namespace fs = std::filesystem;

// Sets and clears the variable in this test process only.
class PosixHealthMarkTest : public testing::Test {
protected:
    test::ScratchFolder folder;
    PosixHealthMark health;
    void TearDown() override { ::unsetenv(kHealthMarkVariable); }
};

TEST_F(PosixHealthMarkTest, WritesTheNamedMarkWholeAndForgetsTheRequest) {
    const std::string mark = folder.path("Velmarin.exe.healthy");
    ::setenv(kHealthMarkVariable, mark.c_str(), 1);
    // The mark holds this process's pid in decimal. No "<mark>.partial" temporary is left behind,
    // and markHealthy unsets the variable itself.
    health.markHealthy();
    EXPECT_EQ(folder.read("Velmarin.exe.healthy"), std::to_string(::getpid()));
    EXPECT_FALSE(fs::exists(mark + ".partial"));
    EXPECT_EQ(std::getenv(kHealthMarkVariable), nullptr) << "a program started later must not mark";
}

TEST_F(PosixHealthMarkTest, WritesNothingUnasked) {
    // An unset variable and an empty one both mean no request, so the folder stays empty.
    health.markHealthy();
    ::setenv(kHealthMarkVariable, "", 1);
    health.markHealthy();
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(PosixHealthMarkTest, AMarkThatCannotBeWrittenIsLeftToThePatchersTimeOut) {
    const std::string mark = folder.path("missing folder/Velmarin.exe.healthy");
    ::setenv(kHealthMarkVariable, mark.c_str(), 1);
    // The mark's parent folder is missing: markHealthy returns without raising, and no mark
    // appears.
    health.markHealthy();
    EXPECT_FALSE(fs::exists(mark));
}

} // namespace
} // namespace velmarin
