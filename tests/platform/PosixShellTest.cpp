/*
 * Checks that the POSIX shell adapter starts an executable with its whole parameter text as a
 * single argument, untouched by any shell, in the given working folder. It also checks that open()
 * returns false for an empty program path or a missing folder.
 */
#include "platform/posix/PosixShell.h"

#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using namespace std::chrono_literals;

TEST(PosixShell, StartsAnExecutableWithThePlainParameterTextInTheWorkingFolder) {
    test::ScratchFolder folder;
    const std::string script = folder.write(
        "client.sh", "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$(pwd)\" > \"$0.out.tmp\"\n"
                     "mv \"$0.out.tmp\" \"$0.out\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::create_directory(folder.path("work dir"));

    PosixShell shell;
    // The semicolon, quotes, $HOME and pipe would be acted on by a shell; the expected "1|" plus
    // the same text proves they were passed literally as one argument.
    const std::string parameters = "/home/user/My Data; echo \"$HOME\" | x";
    ASSERT_TRUE(shell.open(script, parameters, folder.path("work dir")));
    // open() returns without waiting for the script, so the result file is polled for up to 5
    // seconds.
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(script + ".out"); }, 5s));
    EXPECT_EQ(folder.read("client.sh.out"), "1|" + parameters + "|" + folder.path("work dir"));
}

TEST(PosixShell, ReportsWhatCannotBeStarted) {
    test::ScratchFolder folder;
    const std::string script = folder.write("client.sh", "#!/bin/sh\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    PosixShell shell;
    EXPECT_FALSE(shell.open("", "x", folder.path()));
    EXPECT_FALSE(shell.open(script, "x", folder.path("missing folder")));
}

} // namespace
} // namespace velmarin
