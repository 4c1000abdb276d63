#include "support/TestHttpServer.h"

#include "support/TestFiles.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace velmarin::test {
namespace {

// The few socket calls that differ between Winsock and POSIX.
#ifdef _WIN32
using Socket = SOCKET;
using IoSize = int;
constexpr Socket kNoSocket = INVALID_SOCKET;
constexpr int kSendFlags = 0;
constexpr int kShutBoth = SD_BOTH;
void closeSocket(Socket s) {
    ::closesocket(s);
}
// Winsock must be started before any socket call; a function-local static does it once, on first
// use.
struct WinsockUser {
    WinsockUser() {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("test server: no Winsock");
    }
};
void useSockets() {
    static const WinsockUser user;
}
#else
using Socket = int;
using IoSize = std::size_t;
constexpr Socket kNoSocket = -1;
// MSG_NOSIGNAL stops a send to a closed peer from raising SIGPIPE, so sendAll just sees an error.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutBoth = SHUT_RDWR;
void closeSocket(Socket s) {
    ::close(s);
}
void useSockets() {}
#endif

// A socket bound to 127.0.0.1 on a port the system picks; `port` receives it.
Socket boundLoopbackSocket(int& port) {
    useSockets();
    const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == kNoSocket)
        throw std::runtime_error("test server: no socket");
    // The value-initialised port is 0, which asks bind for any free port; getsockname then reads
    // back the one chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closeSocket(s);
        throw std::runtime_error("test server: cannot bind");
    }
    port = ntohs(address.sin_port);
    return s;
}

// Header names compare without regard to case, e.g. "content-length" equals "Content-Length".
bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Statuses answered the well-formed way; others go out raw with the reason "Unknown".
std::string wellKnownReason(int status) {
    // An empty result marks a status outside this table; Route::raw then sends such a reply raw.
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "";
    }
}

// Only 200 and 404 get real reasons on the raw path; everything else says "Unknown".
std::string rawReason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        return "Unknown";
    }
}

// Cuts the text before the next CRLF and advances rest past it. With no CRLF the whole rest is the
// line and rest becomes empty.
std::string_view nextLine(std::string_view& rest) {
    const auto end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    return line;
}

// A scripted reply, optionally backed by a file. A non-empty filePath makes answerWell send the
// file's current bytes instead of reply.body; misbehave always uses reply.body.
struct Route {
    TestReply reply;
    std::string filePath;
    // Any scripted quirk, a version other than HTTP/1.1, or a status outside the table sends the
    // reply raw. For example, 418 goes out as "418 Unknown" and closes the connection.
    bool raw() const {
        return reply.misbehaviour != Misbehaviour::None || reply.ignoreRange ||
               reply.misplacedRange || reply.version != "HTTP/1.1" ||
               wellKnownReason(reply.status).empty();
    }
};

// The start of an open range "bytes=N-", or npos.
std::size_t openRangeStart(const std::string& range, std::size_t bodySize) {
    // Only the open form "bytes=N-" counts, so "bytes=0-99" and "bytes=-5" give npos. The start is
    // clamped to the body size: "bytes=500-" on 100 bytes gives 100.
    if (range.rfind("bytes=", 0) != 0 || range.back() != '-')
        return std::string::npos;
    return std::min<std::size_t>(std::stoul(range.substr(6)), bodySize);
}

// For a start of 40 on 100 bytes this gives "bytes 40-99/100".
std::string contentRange(std::size_t from, std::size_t size) {
    return "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
           std::to_string(size);
}

} // namespace

// The first header whose name matches without regard to case; an empty string when none does.
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalNoCase(key, name))
            return value;
    return {};
}

class TestHttpServer::Impl {
public:
    // The listener is bound and listening before the accept thread starts, so url() works as soon
    // as the constructor returns.
    Impl() {
        m_listener = boundLoopbackSocket(m_port);
        if (::listen(m_listener, 16) != 0)
            throw std::runtime_error("test server cannot listen");
        m_acceptThread = std::thread([this] { acceptConnections(); });
    }

    ~Impl() { stop(); }

    // Replaces any route already set for the path; workers pick it up on their next request.
    void setRoute(const std::string& path, Route route) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Returns a copy taken under the lock, so the test may read it while workers keep recording.
    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // The flag is set and connections are shut under the lock, so accept adds no worker
    // afterwards. The accept thread is joined before the workers because it is the only writer of
    // m_workers. The listener closes last.
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
            for (Socket connection : m_connections)
                ::shutdown(connection, kShutBoth);
        }
        m_stopped.notify_all();
        if (m_acceptThread.joinable())
            m_acceptThread.join();
        for (auto& worker : m_workers)
            worker.join();
        closeSocket(m_listener);
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::map<std::string, Route> m_routes;
    std::vector<RecordedRequest> m_requests;
    // Counts every request per path, raw or not; misbehave compares it against reply.cuts.
    std::map<std::string, int> m_rawAnswers; // per path

    Socket m_listener = kNoSocket;
    int m_port = 0;
    std::thread m_acceptThread;
    std::vector<std::thread> m_workers; // touched by the accepting thread, then by stop()
    std::set<Socket> m_connections;

    bool stopping() {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Waits until `s` can be read from (or accepted on); false when the server is stopping.
    // Polling, so that stop() needs no help from the platform to end a wait: under Wine a
    // shutdown does not wake a blocked recv.
    bool waitReadable(Socket s) {
        // Polls in 20 ms slices, so a stop is noticed within one slice even with no traffic.
        while (!stopping()) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(s, &ready);
            timeval slice{0, 20000};
            if (::select(static_cast<int>(s) + 1, &ready, nullptr, nullptr, &slice) > 0)
                return true;
        }
        return false;
    }

    void acceptConnections() {
        while (waitReadable(m_listener)) {
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            const Socket connection =
                ::accept(m_listener, reinterpret_cast<sockaddr*>(&peer), &length);
            if (connection == kNoSocket)
                continue;
            // A connection that arrives while stop is under way is closed here, because stop sets
            // the flag under this lock and would never join a worker started later.
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                closeSocket(connection);
                return;
            }
            m_connections.insert(connection);
            const int clientPort = ntohs(peer.sin_port);
            m_workers.emplace_back([this, connection, clientPort] {
                serveConnection(connection, clientPort);
            });
        }
    }

    // An unrouted path gets a 404 whose body is "Not Found". 404 is in the well-known table, so it
    // is answered well-formed and the connection stays open.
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

    // Well-formed replies keep the connection for the client's next request; raw ones close it.
    void serveConnection(Socket connection, int clientPort) {
        // pending carries bytes read past the current request over to the next one, so pipelined
        // requests are not lost.
        std::string pending;
        for (;;) {
            std::string head;
            if (!receiveHead(connection, pending, head))
                break;
            RecordedRequest recorded = parse(head);
            recorded.clientPort = clientPort;
            // The body is read and dropped, not recorded, so the next head starts at the right
            // byte.
            if (!skipBody(connection, pending, recorded.header("Content-Length")))
                break;
            const Route route = routeFor(recorded.path);
            const std::string range = recorded.header("Range");
            const bool headOnly = recorded.method == "HEAD";
            const bool closeAfter = equalNoCase(recorded.header("Connection"), "close");
            int answered = 0;
            {
                std::lock_guard lock(m_mutex);
                // answered counts the earlier requests on this path, so the first request sees 0.
                answered = m_rawAnswers[recorded.path]++;
                m_requests.push_back(std::move(recorded));
            }
            // Raw answers always end the connection.
            if (route.raw()) {
                misbehave(connection, route.reply, range, answered);
                break;
            }
            if (!answerWell(connection, route, range, headOnly) || closeAfter)
                break;
        }
        {
            std::lock_guard lock(m_mutex);
            // The socket leaves the set before it is closed, so stop never shuts a handle that has
            // already been closed.
            m_connections.erase(connection);
        }
        closeSocket(connection);
    }

    // Moves one request head (up to its blank line) from the connection into `head`.
    bool receiveHead(Socket connection, std::string& pending, std::string& head) {
        char buffer[4096];
        std::size_t end = 0;
        while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
            // More than 64 KiB without a blank line ends the connection.
            if (pending.size() > 65536)
                return false;
            const auto got =
                waitReadable(connection) ? ::recv(connection, buffer, sizeof buffer, 0) : 0;
            if (got <= 0)
                return false;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        // The head keeps its closing blank line; whatever follows stays in pending.
        head = pending.substr(0, end + 4);
        pending.erase(0, end + 4);
        return true;
    }

    bool skipBody(Socket connection, std::string& pending, const std::string& length) {
        // Without Content-Length the body is taken as empty.
        std::size_t left = length.empty() ? 0 : std::stoul(length);
        char buffer[4096];
        // Example: left 10 with 4 bytes pending makes left 6 and reads more. Once pending holds at
        // least left bytes, only those are erased, leaving the start of the next request.
        while (pending.size() < left) {
            left -= pending.size();
            pending.clear();
            const auto got =
                waitReadable(connection) ? ::recv(connection, buffer, sizeof buffer, 0) : 0;
            if (got <= 0)
                return false;
            pending.append(buffer, static_cast<std::size_t>(got));
        }
        pending.erase(0, left);
        return true;
    }

    // The method runs up to the first space and the path lies between the first and second spaces.
    // Header values lose their leading spaces, and lines without a colon are skipped. Parsing
    // stops at the first empty line.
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

    // Sends in pieces of at most 1 MiB so each length fits IoSize, which is int on Winsock. Any
    // failed send returns false.
    static bool sendAll(Socket connection, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const auto n = ::send(connection, bytes.data() + sent,
                                  static_cast<IoSize>(std::min<std::size_t>(
                                      bytes.size() - sent, std::size_t{1} << 20)),
                                  kSendFlags);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Waits up to `duration`; false when the server is stopping.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock lock(m_mutex);
        // wait_for returns true once the predicate holds, so the result is inverted: true means
        // the full duration passed without a stop.
        return !m_stopped.wait_for(lock, duration, [this] { return m_stopping; });
    }

    // The way web servers answer: an open range "bytes=N-" gets 206 and the rest.
    bool answerWell(Socket connection, const Route& route, const std::string& range,
                    bool headOnly) {
        int status = route.reply.status;
        std::string body = route.filePath.empty() ? route.reply.body : readBytes(route.filePath);
        std::string head;
        for (const auto& [name, value] : route.reply.headers)
            head += name + ": " + value + "\r\n";
        // Only a 200 honours a range; any other status ignores the Range header.
        const std::size_t from = status == 200 ? openRangeStart(range, body.size())
                                               : std::string::npos;
        if (from != std::string::npos) {
            status = 206;
            head += "Content-Range: " + contentRange(from, body.size()) + "\r\n";
            body.erase(0, from);
        }
        // A 204 carries neither a body nor a Content-Length header.
        if (status == 204)
            body.clear();
        else
            head += "Content-Type: application/octet-stream\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n";
        head = "HTTP/1.1 " + std::to_string(status) + " " + wellKnownReason(status) + "\r\n" +
               head + "Connection: Keep-Alive\r\n\r\n";
        // HEAD gets the same headers, including the full Content-Length, but no body.
        return sendAll(connection, headOnly ? head : head + body);
    }

    void misbehave(Socket connection, const TestReply& reply, const std::string& range,
                   int answered) {
        int status = reply.status;
        std::string body = reply.body;
        std::string contentRangeValue;
        // from starts at 0, so both npos and 0 mean no partial answer. With misplacedRange the
        // reply starts one byte early: "bytes=40-" on 100 bytes answers "bytes 39-99/100" with the
        // body from byte 39.
        std::size_t from =
            status == 200 && !reply.ignoreRange ? openRangeStart(range, body.size()) : 0;
        if (from != std::string::npos && from > 0) {
            if (reply.misplacedRange)
                --from;
            status = 206;
            contentRangeValue = contentRange(from, body.size());
            body.erase(0, from);
        }
        // cuts 0 cuts every answer; otherwise only the first cuts answers on the path are cut. For
        // example, cuts 2 cuts answers 0 and 1 and sends the third whole.
        const bool cut = reply.misbehaviour == Misbehaviour::ResetMidBody &&
                         (reply.cuts == 0 || answered < reply.cuts);
        const std::string statusLine =
            reply.version + " " + std::to_string(status) + " " + rawReason(status) + "\r\n";
        std::string head = statusLine;
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        if (!contentRangeValue.empty())
            head += "Content-Range: " + contentRangeValue + "\r\n";
        switch (reply.misbehaviour) {
        case Misbehaviour::None:
        case Misbehaviour::Trickle:
        case Misbehaviour::ResetMidBody:
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
            break;
        case Misbehaviour::LyingContentLength:
            head += "Content-Length: " + std::to_string(reply.claimedLength) + "\r\n";
            break;
        case Misbehaviour::NoContentLength:
            break;
        // Sends just the status line and returns, so the connection closes with no headers.
        case Misbehaviour::StatusLineOnly:
            sendAll(connection, statusLine);
            return;
        // Holds the connection without a byte of response until the server stops.
        case Misbehaviour::NeverAnswer:
            while (pause(std::chrono::milliseconds(100))) {
            }
            return;
        }
        head += "Connection: close\r\n\r\n";
        if (!sendAll(connection, head))
            return;

        if (reply.misbehaviour == Misbehaviour::Trickle) {
            // Sends tricklePiece bytes at a time, waiting trickleDelay between pieces, and gives
            // up on a send failure or a stop.
            for (std::size_t at = 0; at < body.size(); at += reply.tricklePiece)
                if (!sendAll(connection, body.substr(at, reply.tricklePiece)) ||
                    !pause(reply.trickleDelay))
                    return;
        } else if (cut) {
            sendAll(connection, body.substr(0, body.size() / 2));
            // Let the client read the half before the reset, which would discard it.
            pause(std::chrono::milliseconds(100));
            // SO_LINGER with a zero timeout makes the later close in serveConnection send a reset
            // instead of an orderly end.
            linger hardClose{};
            hardClose.l_onoff = 1;
            hardClose.l_linger = 0;
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER,
                         reinterpret_cast<const char*>(&hardClose), sizeof hardClose);
        } else {
            sendAll(connection, body);
        }
    }
};

// All sockets and threads live in Impl; creating it starts the server.
TestHttpServer::TestHttpServer() : m_impl(std::make_unique<Impl>()) {}
TestHttpServer::~TestHttpServer() = default;

void TestHttpServer::serve(const std::string& path, TestReply reply) {
    m_impl->setRoute(path, Route{std::move(reply), {}});
}

// The file is read on every request, so a test may change it between requests.
void TestHttpServer::serveFile(const std::string& path, const std::string& filePath) {
    m_impl->setRoute(path, Route{TestReply{}, filePath});
}

// Binds a port and closes it without listening, so the returned URL names a port where, right
// afterwards, nothing is expected to accept.
std::string TestHttpServer::refusedUrl(const std::string& path) {
    int port = 0;
    closeSocket(boundLoopbackSocket(port));
    return "http://127.0.0.1:" + std::to_string(port) + path;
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
