/*
 * Tests that the POSIX program starter runs a script written to a scratch folder with one
 * parameter text, a working folder and extra environment variables, and that the returned watched
 * program reports how it ended. The fixture writes each script with a shell line and owner
 * permissions, and endOf() polls ended() until it yields text. The tests cover a normal exit
 * status, a crash by signal, ending a hung script together with the background program it started,
 * and an empty result when the program or the working folder is missing.
 */
#include "platform/posix/PosixProgramStarter.h"

#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Scripts in a temporary folder, started as this test's own children; each ends by itself
// or is ended by the test.
class PosixProgramStarterTest : public testing::Test {
protected:
    test::ScratchFolder folder;
    PosixProgramStarter starter;

    std::string script(const std::string& name, const std::string& body) {
        const std::string path = folder.write(name, "#!/bin/sh\n" + body);
        // owner_all grants read, write and execute to the owner only; without execute the script
        // could not be started.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // What ended() says once the program has ended.
    static std::string endOf(WatchedProgram& program) {
        std::optional<std::string> how;
        // The assignment inside the lambda keeps the last answer of ended(); if nothing comes
        // within 5 seconds the text "still runs" is returned, so the expectation fails with a
        // readable value.
        test::eventually([&] { return (how = program.ended()).has_value(); }, 5000ms);
        return how.value_or("still runs");
    }
};

TEST_F(PosixProgramStarterTest, PassesParameterFolderAndEnvironmentAndSeesTheExitStatus) {
    const std::string path =
        script("launcher", "printf '%s|%s|%s|%s' \"$#\" \"$1\" \"$(pwd)\" \"$EXTRA\" > out\n"
                           "exit 3\n");
    fs::create_directory(folder.path("work dir"));
    auto program =
        starter.start(path, "--unattended x", folder.path("work dir"), {{"EXTRA", "a value"}});
    ASSERT_TRUE(program);
    EXPECT_EQ(endOf(*program), "exit status 3");
    // A count of 1 shows that the text with a blank arrived as one argument, and pwd shows that
    // the script ran in the given folder.
    EXPECT_EQ(folder.read("work dir/out"),
              "1|--unattended x|" + folder.path("work dir") + "|a value");
    EXPECT_EQ(::getenv("EXTRA"), nullptr) << "only the started program gets the variable";
}

TEST_F(PosixProgramStarterTest, SeesACrash) {
    auto program = starter.start(script("crash", "kill -SEGV $$\n"), "", folder.path(), {});
    ASSERT_TRUE(program);
    // kill -SEGV $$ sends the signal to the script's own shell, so the expected end is signal 11.
    EXPECT_EQ(endOf(*program), "signal 11");
}

TEST_F(PosixProgramStarterTest, EndsAHungProgramAndWhatItStarted) {
    auto program =
        starter.start(script("hang", "sleep 60 &\necho $! > child\nwait\n"), "", folder.path(), {});
    ASSERT_TRUE(program);
    // Waiting for the pid file means the background sleep exists before end() is called.
    ASSERT_TRUE(test::eventually([&] { return !folder.read("child").empty(); }, 5000ms));
    EXPECT_FALSE(program->ended());
    program->end();
    // This is checked at once, without polling, so end() must return only after the ending is
    // known.
    EXPECT_EQ(program->ended(), "signal 9");
    const pid_t child = std::atoi(folder.read("child").c_str());
    // kill with signal 0 sends nothing and only fails once no such process is left to signal.
    EXPECT_TRUE(test::eventually([&] { return ::kill(child, 0) != 0; }, 5000ms))
        << "the sleep it started was ended with it";
}

TEST_F(PosixProgramStarterTest, NothingWhenItCannotBeStarted) {
    // Both a missing program and a missing working folder give an empty result.
    EXPECT_FALSE(starter.start(folder.path("missing"), "", folder.path(), {}));
    EXPECT_FALSE(starter.start(script("ok", "exit 0\n"), "", folder.path("missing folder"), {}));
}

} // namespace
} // namespace velmarin
