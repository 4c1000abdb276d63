/*
 * Checks PosixProcesses on children started from copies of sleep. A snapshot must list a child
 * under two names: one from its executable file and one from its first argument. The snapshot must
 * never list the current process. terminate must end a child by SIGKILL, and it refuses the caller
 * itself and id 0.
 */
#include "platform/posix/PosixProcesses.h"

#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using namespace std::chrono_literals;

// These tests end only processes they start themselves: every child runs under a name with
// a random token that no other process on the machine carries.
class PosixProcessesTest : public testing::Test {
protected:
    std::string token = "Zq" + std::to_string(std::random_device{}());
    test::ScratchFolder folder;

    // A copy of sleep(1) under the given file name.
    std::string clientNamed(const std::string& name) {
        const std::string path = folder.path(name);
        // A copy, not a link, so the process runs from a file carrying the token name; owner_all
        // makes the copy executable.
        std::filesystem::copy_file("/bin/sleep", path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // Returns a pointer into all, valid only while that vector lives, or null when no entry has
    // the id.
    const ProcessEntry* find(const std::vector<ProcessEntry>& all, long id) {
        const auto it = std::find_if(all.begin(), all.end(),
                                     [id](const ProcessEntry& e) { return e.id == id; });
        return it == all.end() ? nullptr : &*it;
    }
};

TEST_F(PosixProcessesTest, NamesAProcessByItsExecutableAndByItsArgv0) {
    const std::string exe = clientNamed(token + "-Client.exe");
    // argv[0] is a Windows-style path, and the second name keeps only what follows its last
    // backslash.
    test::ChildProcess child(exe, {"C:\\Games\\" + token + "-Wine.exe", "30"});
    PosixProcesses processes;
    const ProcessEntry* entry = nullptr;
    // Takes snapshots again until the child appears with its file name first and its argv[0] name
    // second.
    ASSERT_TRUE(test::eventually(
        [&] {
            const auto all = processes.snapshot();
            entry = find(all, child.pid());
            return entry && entry->names.size() == 2 && entry->names[0] == token + "-Client.exe" &&
                   entry->names[1] == token + "-Wine.exe";
        },
        5s));
}

TEST_F(PosixProcessesTest, TerminatesAChildAndNeverListsItself) {
    const std::string exe = clientNamed(token + "-Client.exe");
    test::ChildProcess child(exe, {exe, "30"});
    PosixProcesses processes;
    const auto all = processes.snapshot();
    // The test process is missing from its own snapshot.
    EXPECT_EQ(find(all, static_cast<long>(::getpid())), nullptr);

    ASSERT_TRUE(processes.terminate(child.pid()));
    ASSERT_TRUE(child.wait(5s));
    EXPECT_TRUE(child.killedBy(SIGKILL));
    // Both the caller's own id and id 0 are refused and return false.
    EXPECT_FALSE(processes.terminate(static_cast<long>(::getpid())));
    EXPECT_FALSE(processes.terminate(0));
}

} // namespace
} // namespace velmarin
