#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velmarin::test {

// A child process that the test starts itself and always reaps; killed at the end of the
// test if it still runs.
class ChildProcess {
public:
    // Starts `program` with the given argv (argv[0] included).
    ChildProcess(const std::string& program, const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execv(program.c_str(), args.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            wait(std::chrono::seconds(5));
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // Waits for the child to end; false when it still runs after `limit`.
    bool wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_reaped) {
            if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_reaped = true;
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    bool killedBy(int signal) const {
        return m_reaped && WIFSIGNALED(m_status) && WTERMSIG(m_status) == signal;
    }
    int exitStatus() const { return m_reaped && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_reaped = false;
};

// Waits until `done` holds, for at most `limit`.
template <class Condition> bool eventually(Condition done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace velmarin::test
