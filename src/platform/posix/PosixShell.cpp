#include "platform/posix/PosixShell.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace velmarin {
namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Starts the program detached (the grandchild of a child that ends at once, so no zombie is
// left) and reports whether exec succeeded through a close-on-exec pipe.
bool spawnDetached(const std::vector<std::string>& args, const std::string& workingFolder,
                   bool searchPath) {
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        if (::fork() != 0)
            ::_exit(0);
        ::setsid();
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            if (null != STDIN_FILENO)
                ::close(null);
        }
        int error = 0;
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
            error = errno;
        } else {
            if (searchPath)
                ::execvp(argv[0], argv.data());
            else
                ::execv(argv[0], argv.data());
            error = errno;
        }
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return n == 0;
}

} // namespace

bool PosixShell::open(const std::string& file, const std::string& parameters,
                      const std::string& workingFolder) {
    if (file.empty())
        return false;
    if (isExecutableFile(file)) {
        std::vector<std::string> args{file};
        if (!parameters.empty())
            args.push_back(parameters);
        return spawnDetached(args, workingFolder, false);
    }
    return spawnDetached({"xdg-open", file}, workingFolder, true);
}

} // namespace velmarin
