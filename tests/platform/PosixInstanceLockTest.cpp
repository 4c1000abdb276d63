/*
 * Checks PosixInstanceLock, whose anotherInstanceRunning both asks about and claims a lock keyed
 * by executable path inside a lock folder. A claim lasts only as long as the object or its
 * process: it ends when the object is destroyed or the process is killed. Programs the holder
 * starts do not carry the claim on. A copy at another path does not collide, and an unusable lock
 * folder lets the launcher start anyway.
 */
#include "platform/posix/PosixInstanceLock.h"

#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using namespace std::chrono_literals;

TEST(PosixInstanceLock, TheFirstInstanceHoldsItUntilItEnds) {
    test::ScratchFolder folder;
    const std::string exe = folder.path("Velmarin.exe");
    {
        PosixInstanceLock first(exe, folder.path());
        EXPECT_FALSE(first.anotherInstanceRunning());
        EXPECT_FALSE(first.anotherInstanceRunning()); // asking again keeps the claim

        PosixInstanceLock second(exe, folder.path());
        EXPECT_TRUE(second.anotherInstanceRunning());
        // The same file name in another folder gives a different key, so there is no conflict.
        PosixInstanceLock otherCopy(folder.path("copy/Velmarin.exe"), folder.path());
        EXPECT_FALSE(otherCopy.anotherInstanceRunning());
    }
    // first was destroyed at the end of the block, which released its claim.
    PosixInstanceLock later(exe, folder.path());
    EXPECT_FALSE(later.anotherInstanceRunning());
}

TEST(PosixInstanceLock, AKilledInstanceBlocksNoOne) {
    test::ScratchFolder folder;
    const std::string exe = folder.path("Velmarin.exe");
    // The child takes the claim and waits in pause until it is killed, so it never releases the
    // lock itself.
    const pid_t child = ::fork();
    if (child == 0) {
        PosixInstanceLock lock(exe, folder.path());
        lock.anotherInstanceRunning();
        ::pause();
        ::_exit(0);
    }
    PosixInstanceLock probe(exe, folder.path());
    // Waits up to five seconds until a fresh lock sees the child's claim; each fresh object gives
    // its own claim up again when it is destroyed.
    EXPECT_TRUE(test::eventually(
        [&] {
            PosixInstanceLock look(exe, folder.path());
            return look.anotherInstanceRunning();
        },
        5s));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL leaves the child no way to clean up, so the claim must end with the process; waitpid
    // makes sure the child is gone before probe asks.
    EXPECT_FALSE(probe.anotherInstanceRunning());
}

TEST(PosixInstanceLock, AnUnusableLockFolderDoesNotKeepTheLauncherFromStarting) {
    test::ScratchFolder folder;
    // The lock folder does not exist; instead of failing, the lock reports no other instance.
    PosixInstanceLock lock(folder.path("Velmarin.exe"), folder.path("missing"));
    EXPECT_FALSE(lock.anotherInstanceRunning());
}

TEST(PosixInstanceLock, StartedProgramsDoNotInheritTheLock) {
    test::ScratchFolder folder;
    const std::string exe = folder.path("Velmarin.exe");
    auto lock = std::make_unique<PosixInstanceLock>(exe, folder.path());
    ASSERT_FALSE(lock->anotherInstanceRunning());
    test::ChildProcess client("/bin/sleep", {"sleep", "30"}); // like the game client
    const std::string clientExe = "/proc/" + std::to_string(client.pid()) + "/exe";
    // Waits until /proc/<pid>/exe names sleep, which shows the exec has happened. After it, the
    // child keeps the descriptor it copied at the fork only if that descriptor was not closed on
    // exec.
    ASSERT_TRUE(test::eventually(
        [&] {
            std::error_code ec;
            return std::filesystem::read_symlink(clientExe, ec).filename() == "sleep";
        },
        5s)); // the client runs the new program, past the fork that copied the descriptor
    // The parent's claim is dropped while sleep still runs, so next can claim only if the child
    // holds no copy.
    lock.reset();
    PosixInstanceLock next(exe, folder.path());
    EXPECT_FALSE(next.anotherInstanceRunning());
}

} // namespace
} // namespace velmarin
