#include "platform/posix/PosixSpawn.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmarin {
namespace {

// In the forked child: only async-signal-safe calls until exec, apart from setenv, which is
// safe here because the launcher and the patcher run one thread.
[[noreturn]] void execInChild(const SpawnRequest& request, char* const* argv, int report) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        if (null != STDIN_FILENO)
            ::close(null);
    }
    for (const auto& [name, value] : request.environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    int error = 0;
    if (!request.workingFolder.empty() && ::chdir(request.workingFolder.c_str()) != 0) {
        error = errno;
    } else {
        if (request.searchPath)
            ::execvp(argv[0], argv);
        else
            ::execv(argv[0], argv);
        error = errno;
    }
    [[maybe_unused]] const ssize_t written = ::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

pid_t spawnProgram(const SpawnRequest& request) {
    std::vector<char*> argv;
    for (const auto& arg : request.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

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
        if (request.detached && ::fork() != 0)
            ::_exit(0);
        execInChild(request, argv.data(), report[1]);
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
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n != 0) {
        if (!request.detached)
            ::waitpid(child, nullptr, 0);
        return -1;
    }
    return request.detached ? 0 : child;
}

} // namespace velmarin
