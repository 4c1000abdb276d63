/*
 * Starts a program with fork and exec, and sends exec failures back through a close-on-exec pipe.
 * A successful exec closes the write end, so the parent reads end-of-file; a failed chdir or exec
 * writes its errno there. A detached request forks twice and returns 0 instead of a pid.
 */
#include "platform/posix/PosixSpawn.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmarin {
namespace {

// This process's environment with `added` put in, for execve: built before the fork, because
// the child of a process with threads may only make async-signal-safe calls.
std::vector<std::string>
environmentWith(const std::vector<std::pair<std::string, std::string>>& added) {
    std::vector<std::string> entries;
    for (char** item = environ; item && *item; ++item) {
        const std::string entry = *item;
        const std::string name = entry.substr(0, entry.find('='));
        // A variable being added replaces an inherited one of the same name, so the name never
        // appears twice.
        if (std::none_of(added.begin(), added.end(),
                         [&](const auto& variable) { return variable.first == name; }))
            entries.push_back(entry);
    }
    for (const auto& [name, value] : added)
        entries.push_back(name + "=" + value);
    return entries;
}

[[noreturn]] void execInChild(const SpawnRequest& request, char* const* argv, char* const* envp,
                              int report) {
    ::setsid();
    // Standard input is tied to /dev/null, so the started program never reads the launcher's
    // input.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        if (null != STDIN_FILENO)
            ::close(null);
    }
    int error = 0;
    if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0) {
        error = errno;
    } else {
        if (request.searchPath)
            ::execvpe(argv[0], argv, envp);
        else
            ::execve(argv[0], argv, envp);
        error = errno;
    }
    // The errno reaches the parent through the pipe; exit code 127 is the shell's convention for a
    // command that could not run.
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

pid_t spawnProgram(const SpawnRequest& request) {
    std::vector<char*> argv;
    for (const auto& arg : request.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = environmentWith(request.environment);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (child == 0) {
        ::close(report[0]);
        // The middle child exits at once, and only the grandchild goes on to exec, so the program
        // is never this process's child.
        if (request.detached && ::fork() != 0)
            ::_exit(0);
        execInChild(request, argv.data(), envp.data(), report[1]);
    }
    ::close(report[1]);
    if (request.detached) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    int error = 0;
    ssize_t n;
    do {
        // Blocks until every write end closes, through exec or exit, or until an error code
        // arrives.
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // Any bytes read, or a read error, count as failure; a child that is not detached has already
    // exited and is reaped here.
    if (n != 0) {
        if (!request.detached)
            ::waitpid(child, nullptr, 0);
        return -1;
    }
    return request.detached ? 0 : child;
}

} // namespace velmarin
