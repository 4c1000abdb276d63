#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmarin::test {

// How a reply departs from a well-formed HTTP/1.1 answer.
enum class Misbehaviour {
    None,
    NoContentLength,    // the body, then the connection closes; no "Content-Length"
    LyingContentLength, // "Content-Length" is `claimedLength`, the body is what it is
    ResetMidBody,       // half the body, then a connection reset
    Trickle,            // the body in small pieces with pauses between them
    StatusLineOnly,     // the status line, then the connection closes
    NeverAnswer,        // the request is read and never answered
};

struct TestReply {
    TestReply(int status_ = 200, std::string body_ = {},
              Misbehaviour misbehaviour_ = Misbehaviour::None)
        : status(status_), body(std::move(body_)), misbehaviour(misbehaviour_) {}

    int status = 200;
    std::string body;
    Misbehaviour misbehaviour = Misbehaviour::None;
    std::size_t claimedLength = 0;
    std::size_t tricklePiece = 256;
    std::chrono::milliseconds trickleDelay{2};
    // Answers 200 with the whole body even when a "Range" was asked for. Otherwise a raw
    // reply answers "Range: bytes=N-" with N > 0 by 206 and the rest of the body.
    bool ignoreRange = false;
    // A 206 that starts one byte before the range asked for.
    bool misplacedRange = false;
    // ResetMidBody: only the first `cuts` answers of the route are cut, later ones are whole;
    // 0 cuts every answer.
    int cuts = 0;
    // The protocol on the status line; another than "HTTP/1.1" makes the reply raw.
    std::string version = "HTTP/1.1";
    // Extra header lines, "Name" -> "value".
    std::map<std::string, std::string> headers;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;
    // The client's port: requests that share it came over one connection.
    int clientPort = 0;
    // The first value of a header (names compared without case), "" when absent.
    std::string header(const std::string& name) const;
};

// A real HTTP server on 127.0.0.1 for tests (on Linux and under Wine alike), listening from
// construction until stop() or destruction. Routes map a path, as sent, to a reply; unknown
// paths answer 404. Well-formed replies keep the connection alive and answer an open "Range"
// with 206; misbehaving ones, other protocols and unusual status codes are raw replies that
// close the connection.
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void serve(const std::string& path, TestReply reply);
    // Serves the file's bytes as they are when the request arrives.
    void serveFile(const std::string& path, const std::string& filePath);

    std::string url(const std::string& path) const;
    // An address on 127.0.0.1 where nothing listens: connections are refused at once.
    static std::string refusedUrl(const std::string& path);
    std::vector<RecordedRequest> requests() const;
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velmarin::test
