/*
 * Starts a program as a child process and wraps its pid, so the caller can poll how it ended or
 * kill it. ended polls without blocking and caches the first outcome; end also fills that cache.
 */
#include "platform/posix/PosixProgramStarter.h"

#include "platform/posix/PosixSpawn.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>

namespace velmarin {
namespace {

class PosixWatchedProgram : public WatchedProgram {
public:
    explicit PosixWatchedProgram(pid_t pid) : m_pid(pid) {}

    std::optional<std::string> ended() override {
        if (!m_how) {
            int status = 0;
            pid_t done;
            do {
                // WNOHANG makes waitpid return 0 while the child still runs, which leaves m_how
                // empty.
                done = ::waitpid(m_pid, &status, WNOHANG);
            } while (done < 0 && errno == EINTR);
            if (done == m_pid)
                m_how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "exit status " + std::to_string(WEXITSTATUS(status));
            else if (done < 0)
                m_how = "ended unseen"; // already reaped elsewhere
        }
        return m_how;
    }

    void end() override {
        if (ended())
            return;
        ::kill(-m_pid, SIGKILL);
        ::kill(m_pid, SIGKILL);
        int status = 0;
        // A blocking wait reaps the killed child, so no zombie remains.
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_how = "signal " + std::to_string(SIGKILL);
    }

private:
    pid_t m_pid;
    std::optional<std::string> m_how;
};

} // namespace

std::unique_ptr<WatchedProgram> PosixProgramStarter::start(const std::string& file,
                                                           const std::string& parameters,
                                                           const std::string& workingFolder,
                                                           const Environment& environment) {
    std::vector<std::string> args{file};
    if (!parameters.empty())
        args.push_back(parameters);
    // The request does not search PATH and is not detached, so spawnProgram returns the real child
    // pid that is then waited on.
    const pid_t pid = spawnProgram({args, workingFolder, false, false, environment});
    if (pid <= 0)
        return nullptr;
    return std::make_unique<PosixWatchedProgram>(pid);
}

} // namespace velmarin
