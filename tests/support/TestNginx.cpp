/*
 * Runs a private nginx process for tests. The constructor makes a temporary prefix directory, then
 * repeatedly picks a loopback port, writes a configuration naming that port and prefix, forks
 * nginx in the foreground and polls until it either accepts connections or exits. If another
 * process takes the port between its choice and nginx's bind, a new port is tried, up to five
 * times; any other failure ends the attempts at once. shutDown runs from the destructor or after a
 * failed construction: it terminates and reaps the child and removes the prefix with everything
 * nginx wrote there.
 */
#include "support/TestNginx.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmarin::test {
namespace {

// A fixed path that both available() checks and start() executes, so no PATH lookup takes place.
constexpr const char* kNginx = "/usr/sbin/nginx";

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// A port that was free a moment ago; nginx binds it right after.
int freePort() {
    // Binding to port 0 and reading the address back with getsockname yields the kernel's choice.
    // The probe is closed before returning, so the port is only likely to be free.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port for nginx");
    ::close(probe);
    return ntohs(address.sin_port);
}

bool accepts(int port) {
    // True only when a TCP connect to the loopback port succeeds, which is how start() tells that
    // nginx listens.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    const bool connected =
        ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

std::string readText(const std::filesystem::path& path) {
    // Reads the whole file; a missing log yields an empty string, so the failure message then ends
    // with nothing after the colon.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

bool TestNginx::available() {
    // Lets a test skip itself when the binary is absent or not executable.
    return ::access(kNginx, X_OK) == 0;
}

TestNginx::TestNginx(const std::string& root, const Tls& tls, const std::string& serverLines)
    : m_tls(!tls.certificate.empty()) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "velmarin-nginx-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the writable buffer
    // pattern.data().
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a prefix for nginx");
    m_prefix = pattern;
    // The port is free when chosen but another process may bind it before nginx does: then
    // nginx ends at once and another port is tried.
    std::string failure;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt rewrites nginx.conf with the newly chosen m_port.
        m_port = freePort();
        failure = start(root, tls, serverLines);
        if (failure.empty())
            return;
        // Only a bind collision is worth another port; any other failure would repeat as it is.
        if (failure.find("Address already in use") == std::string::npos)
            break;
    }
    // Reached after a break or after five collisions. The prefix is removed here because a
    // constructor that throws never runs the destructor.
    shutDown();
    throw std::runtime_error(failure);
}

std::string TestNginx::start(const std::string& root, const Tls& tls,
                             const std::string& serverLines) {
    const std::filesystem::path prefix(m_prefix);
    // Pid file, error log and every temp path stay inside the prefix; "daemon off" keeps nginx as
    // the forked child itself, so m_pid can be signalled and waited for.
    std::ofstream(prefix / "nginx.conf")
        << "user root;\n"
        << "daemon off;\n"
        << "worker_processes 1;\n"
        << "pid " << (prefix / "nginx.pid").string() << ";\n"
        << "error_log " << (prefix / "error.log").string() << ";\n"
        << "events { worker_connections 64; }\n"
        << "http {\n"
        << "  access_log off;\n"
        << "  client_body_temp_path " << m_prefix << "/body;\n"
        << "  proxy_temp_path " << m_prefix << "/proxy;\n"
        << "  fastcgi_temp_path " << m_prefix << "/fastcgi;\n"
        << "  uwsgi_temp_path " << m_prefix << "/uwsgi;\n"
        << "  scgi_temp_path " << m_prefix << "/scgi;\n"
        << "  server {\n"
        << "    listen 127.0.0.1:" << m_port << (m_tls ? " ssl" : "") << ";\n"
        << "    root " << root << ";\n"
        << (m_tls ? "    ssl_certificate " + tls.certificate + ";\n" : "")
        << (m_tls ? "    ssl_certificate_key " + tls.key + ";\n" : "") << serverLines << "  }\n"
        << "}\n";

    const std::string conf = (prefix / "nginx.conf").string();
    const std::string errorLog = (prefix / "error.log").string();
    // Removing the previous attempt's log keeps its text out of this attempt's failure message.
    std::filesystem::remove(errorLog);
    m_pid = ::fork();
    // execl replaces the child; exit status 127 happens only when exec fails, and the parent then
    // sees it as nginx ending.
    if (m_pid == 0) {
        ::execl(kNginx, kNginx, "-p", m_prefix.c_str(), "-c", conf.c_str(), "-e", errorLog.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Up to 250 polls 20 ms apart, about five seconds in all.
    for (int attempt = 0; attempt < 250; ++attempt) {
        int status = 0;
        // A failed fork (negative pid) and a child that has already exited both count as not
        // started; resetting m_pid keeps shutDown from signalling or waiting on it.
        if (m_pid < 0 || ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return "nginx did not start: " + readText(errorLog);
        }
        if (accepts(m_port))
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On timeout m_pid is still set, so the shutDown after the constructor's loop terminates the
    // running child.
    return "nginx does not listen: " + readText(errorLog);
}

TestNginx::~TestNginx() {
    shutDown();
}

void TestNginx::shutDown() {
    // SIGTERM followed by a blocking waitpid reaps the child, so no zombie remains; with m_pid at
    // -1 a second call only repeats the removal.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // The error_code overload keeps a failed removal from throwing, which matters when called from
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_prefix, ignored);
}

std::string TestNginx::url(const std::string& path) const {
    // The scheme follows whether a certificate was given; `path` is appended as it is, so it must
    // begin with "/".
    return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

} // namespace velmarin::test
