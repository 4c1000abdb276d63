#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmarin {

// Numbers of the errors a transfer raises (NumberedError::kAppBase + a code).
namespace inet_err {
constexpr std::int32_t ConnectFailed = static_cast<std::int32_t>(0x80040000u) + 101;
constexpr std::int32_t TimedOut = static_cast<std::int32_t>(0x80040000u) + 102;
constexpr std::int32_t BadUrl = static_cast<std::int32_t>(0x80040000u) + 103;
constexpr std::int32_t TransferFailed = static_cast<std::int32_t>(0x80040000u) + 104;
constexpr std::int32_t AnswerTooLarge = static_cast<std::int32_t>(0x80040000u) + 105;
} // namespace inet_err

// Request time-outs of the launcher's three instances.
namespace inet_timeout {
constexpr std::chrono::seconds KillSwitch{10};
constexpr std::chrono::seconds CheckPass{60};
constexpr std::chrono::seconds Downloader{60};
} // namespace inet_timeout

// The slowest transfer that is let run: below this many bytes a second for this long, it
// ends as timed out, however steadily the server trickles.
namespace inet_low_speed {
constexpr std::size_t BytesPerSecond = 1024;
constexpr std::chrono::seconds Time{60};
} // namespace inet_low_speed

// Redirects followed for one request; http may lead to https, https never to http.
constexpr int kMostRedirects = 5;

// The operations the launcher uses of an HTTP transfer component. One request at a time per
// instance; failures that leave no answer at all (no connection, time-out, bad URL) raise
// NumberedError to the caller.
class InternetTransfer {
public:
    virtual ~InternetTransfer() = default;

    virtual void setURL(const std::string& url) = 0;
    virtual std::string URL() const = 0;
    virtual void setUserName(const std::string& userName) = 0;
    virtual void setPassword(const std::string& password) = 0;

    // Longest wait for the server: to connect, and between two pieces of the answer. OpenURL
    // also ends within it in total.
    virtual void setRequestTimeout(std::chrono::milliseconds timeout) = 0;
    // A transfer that stays below `bytesPerSecond` for `time` ends as timed out
    // (inet_low_speed by default).
    virtual void setLowSpeedLimit(std::size_t bytesPerSecond, std::chrono::milliseconds time) = 0;
    // Called while OpenURL or GetChunk waits for the server, so the caller's window stays
    // responsive.
    virtual void setYield(std::function<void()> yield) = 0;

    // Fetches `url` (which also becomes URL) and returns the whole body, whatever the status;
    // redirects are followed. StillExecuting is true while it runs.
    virtual std::string OpenURL(const std::string& url) = 0;
    // The status code of the last answer (200, 404, ...); 0 before any answer.
    virtual int ResponseCode() const = 0;

    // Starts a request for URL and returns at once. `headers` holds lines ended by CR LF.
    virtual void Execute(const std::string& operation, const std::string& data,
                         const std::string& headers) = 0;
    virtual bool StillExecuting() = 0;

    // The header block, beginning with "HTTP/1.1 NNN"; raises when no answer came.
    virtual std::string GetHeader() = 0;
    // One header's value, "" when absent.
    virtual std::string GetHeader(const std::string& name) = 0;

    // Replaces `chunk` with the next `size` body bytes (fewer only at the end of the body,
    // none when it is exhausted). Reusing one buffer keeps the read loop free of allocations.
    virtual void GetChunk(std::size_t size, std::string& chunk) = 0;
    std::string GetChunk(std::size_t size) {
        std::string chunk;
        GetChunk(size, chunk);
        return chunk;
    }

    // True when the last transfer was ended by its time-out or the low-speed limit.
    virtual bool TimedOut() const = 0;

    // Ends any transfer.
    virtual void Cancel() = 0;
};

// OpenURL for a file the caller asked for: the body when the server answered 200, "" for an
// error page, whatever it says. Failures without an answer raise as OpenURL's do.
inline std::string FetchFile(InternetTransfer& inet, const std::string& url) {
    std::string body = inet.OpenURL(url);
    if (inet.ResponseCode() != 200)
        body.clear();
    return body;
}

} // namespace velmarin
