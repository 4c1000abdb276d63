#include "support/TestHttpServer.h"

#include "support/TestFiles.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <httplib.h>

namespace velmarin::test {
namespace {

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Statuses that cpp-httplib words correctly; others go out raw with their own reason.
bool httplibKnows(int status) {
    static const std::set<int> known = {200, 204, 206, 301, 302, 400, 401, 403, 404, 500, 503};
    return known.count(status) != 0;
}

std::string reasonFor(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        return "Unknown";
    }
}

std::string_view nextLine(std::string_view& rest) {
    const auto end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    return line;
}

struct Route {
    TestReply reply;
    std::string filePath;
    bool raw() const {
        return reply.misbehaviour != Misbehaviour::None || reply.ignoreRange ||
               reply.misplacedRange || reply.version != "HTTP/1.1" || !httplibKnows(reply.status);
    }
};

} // namespace

std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalNoCase(key, name))
            return value;
    return {};
}

class TestHttpServer::Impl {
public:
    Impl() {
        m_httpPort = m_http.bind_to_any_port("127.0.0.1");
        if (m_httpPort <= 0)
            throw std::runtime_error("test server cannot bind");
        m_http.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            answerWell(request, response);
        });
        m_httpThread = std::thread([this] { m_http.listen_after_bind(); });
        // stop() does nothing to a server that has not begun listening yet.
        while (!m_http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        openRawListener();
        m_rawThread = std::thread([this] { acceptRaw(); });
    }

    ~Impl() { stop(); }

    void setRoute(const std::string& path, Route route) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }

    std::string url(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        const auto found = m_routes.find(path);
        const int port = found != m_routes.end() && found->second.raw() ? m_rawPort : m_httpPort;
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    void stop() {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
            for (int connection : m_connections)
                ::shutdown(connection, SHUT_RDWR);
        }
        m_stopped.notify_all();
        m_http.stop();
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_httpThread.joinable())
            m_httpThread.join();
        if (m_rawThread.joinable())
            m_rawThread.join();
        for (auto& worker : m_workers)
            worker.join();
        ::close(m_listener);
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::string, Route> m_routes;
    std::vector<RecordedRequest> m_requests;

    httplib::Server m_http;
    int m_httpPort = 0;
    std::thread m_httpThread;

    int m_listener = -1;
    int m_rawPort = 0;
    std::thread m_rawThread;
    std::vector<std::thread> m_workers; // touched by the accepting thread and by stop()
    std::set<int> m_connections;
    std::map<std::string, int> m_rawAnswers; // per path

    Route routeFor(const std::string& path) {
        std::lock_guard lock(m_mutex);
        const auto found = m_routes.find(path);
        if (found != m_routes.end())
            return found->second;
        Route missing;
        missing.reply.status = 404;
        missing.reply.body = "Not Found";
        return missing;
    }

    void record(RecordedRequest request) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
    }

    void answerWell(const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded{request.method, request.path, {}, request.remote_port};
        for (const auto& [name, value] : request.headers)
            recorded.headers.emplace(name, value);
        record(std::move(recorded));

        const Route route = routeFor(request.path);
        response.status = route.reply.status;
        for (const auto& [name, value] : route.reply.headers)
            response.set_header(name, value);
        std::string body = route.filePath.empty() ? route.reply.body : readBytes(route.filePath);
        // An open range "bytes=N-" is answered the way web servers do: 206 and the rest.
        const std::string range = request.get_header_value("Range");
        if (route.reply.status == 200 && range.rfind("bytes=", 0) == 0 && range.back() == '-') {
            const std::size_t from =
                std::min<std::size_t>(std::stoul(range.substr(6)), body.size());
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                     std::to_string(body.size() - 1) + "/" +
                                                     std::to_string(body.size()));
            body.erase(0, from);
        }
        if (route.reply.status != 204)
            response.set_content(body, "application/octet-stream");
    }

    void openRawListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("test server cannot open its raw listener");
        m_rawPort = ntohs(address.sin_port);
    }

    void acceptRaw() {
        for (;;) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            std::lock_guard lock(m_mutex);
            if (connection < 0 || m_stopping) {
                if (connection >= 0)
                    ::close(connection);
                return;
            }
            m_connections.insert(connection);
            m_workers.emplace_back([this, connection] { answerRaw(connection); });
        }
    }

    void answerRaw(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        RecordedRequest recorded = parse(request);
        const Route route = routeFor(recorded.path);
        const std::string range = recorded.header("Range");
        int answered = 0;
        {
            std::lock_guard lock(m_mutex);
            answered = m_rawAnswers[recorded.path]++;
        }
        record(std::move(recorded));
        misbehave(connection, route.reply, range, answered);
        {
            std::lock_guard lock(m_mutex);
            m_connections.erase(connection);
        }
        ::close(connection);
    }

    static RecordedRequest parse(const std::string& request) {
        RecordedRequest recorded;
        std::string_view rest(request);
        const std::string_view requestLine = nextLine(rest);
        const auto space = requestLine.find(' ');
        const auto secondSpace = requestLine.find(' ', space + 1);
        recorded.method = std::string(requestLine.substr(0, space));
        if (space != std::string_view::npos)
            recorded.path = std::string(requestLine.substr(space + 1, secondSpace - space - 1));
        for (std::string_view line = nextLine(rest); !line.empty(); line = nextLine(rest)) {
            const auto colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            const auto start = line.find_first_not_of(' ', colon + 1);
            recorded.headers.emplace(
                std::string(line.substr(0, colon)),
                std::string(start == std::string_view::npos ? "" : line.substr(start)));
        }
        return recorded;
    }

    bool sendAll(int connection, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Waits up to `duration`; false when the server is stopping.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock lock(m_mutex);
        return !m_stopped.wait_for(lock, duration, [this] { return m_stopping; });
    }

    void misbehave(int connection, const TestReply& reply, const std::string& range, int answered) {
        int status = reply.status;
        std::string body = reply.body;
        std::string contentRange;
        if (status == 200 && !reply.ignoreRange && range.rfind("bytes=", 0) == 0 &&
            range.back() == '-') {
            std::size_t from = std::min<std::size_t>(std::stoul(range.substr(6)), body.size());
            if (from > 0) {
                if (reply.misplacedRange)
                    --from;
                status = 206;
                contentRange = "bytes " + std::to_string(from) + "-" +
                               std::to_string(body.size() - 1) + "/" + std::to_string(body.size());
                body.erase(0, from);
            }
        }
        const bool cut = reply.misbehaviour == Misbehaviour::ResetMidBody &&
                         (reply.cuts == 0 || answered < reply.cuts);
        const std::string statusLine =
            reply.version + " " + std::to_string(status) + " " + reasonFor(status) + "\r\n";
        std::string head = statusLine;
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        if (!contentRange.empty())
            head += "Content-Range: " + contentRange + "\r\n";
        switch (reply.misbehaviour) {
        case Misbehaviour::None:
        case Misbehaviour::Trickle:
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            break;
        case Misbehaviour::LyingContentLength:
            head += "Content-Length: " + std::to_string(reply.claimedLength) + "\r\n";
            break;
        case Misbehaviour::ResetMidBody:
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            break;
        case Misbehaviour::NoContentLength:
            break;
        case Misbehaviour::StatusLineOnly:
            sendAll(connection, statusLine);
            return;
        case Misbehaviour::NeverAnswer:
            while (pause(std::chrono::milliseconds(100))) {
            }
            return;
        }
        head += "Connection: close\r\n\r\n";
        if (!sendAll(connection, head))
            return;

        if (reply.misbehaviour == Misbehaviour::Trickle) {
            for (std::size_t at = 0; at < body.size(); at += reply.tricklePiece)
                if (!sendAll(connection, body.substr(at, reply.tricklePiece)) ||
                    !pause(reply.trickleDelay))
                    return;
        } else if (cut) {
            sendAll(connection, body.substr(0, body.size() / 2));
            // Let the client read the half before the reset, which would discard it.
            pause(std::chrono::milliseconds(100));
            linger hardClose{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &hardClose, sizeof hardClose);
        } else {
            sendAll(connection, body);
        }
    }
};

TestHttpServer::TestHttpServer() : m_impl(std::make_unique<Impl>()) {}
TestHttpServer::~TestHttpServer() = default;

void TestHttpServer::serve(const std::string& path, TestReply reply) {
    m_impl->setRoute(path, Route{std::move(reply), {}});
}

void TestHttpServer::serveFile(const std::string& path, const std::string& filePath) {
    m_impl->setRoute(path, Route{TestReply{}, filePath});
}

std::string TestHttpServer::refusedUrl(const std::string& path) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + path;
}

std::string TestHttpServer::url(const std::string& path) const {
    return m_impl->url(path);
}
std::vector<RecordedRequest> TestHttpServer::requests() const {
    return m_impl->requests();
}
void TestHttpServer::stop() {
    m_impl->stop();
}

} // namespace velmarin::test
