#pragma once

#include "net/InternetTransfer.h"

#include <memory>

namespace velmarin {

// Kept-alive connections that several WinInetTransfer instances draw from: one WinINet
// session, which keeps the connections to each server for reuse. Requests still ending
// after it is gone keep the session open until then.
class WinInetConnections {
public:
    WinInetConnections();
    ~WinInetConnections();
    WinInetConnections(const WinInetConnections&) = delete;
    WinInetConnections& operator=(const WinInetConnections&) = delete;

private:
    friend class WinInetTransfer;
    std::shared_ptr<void> m_session; // WinINet's session handle
};

// InternetTransfer over WinINet, Windows' own HTTP stack: the system's proxy settings and
// certificate store. WinINet blocks, so each request runs on a thread of its own (one kept
// for reuse) that hands the body over through a bounded buffer (it stops reading while that
// is full); the caller's calls only wait on it, and enforce the time-outs, so a request that
// is given up or cancelled is left to end by itself. Redirects are followed here rather than by WinINet, so
// that their count and the https rule are the same as everywhere else.
class WinInetTransfer final : public InternetTransfer {
public:
    static constexpr std::size_t kBufferCapacity = 512 * 1024;

    // `bufferCapacity` is the most body held ahead of the reader.
    explicit WinInetTransfer(std::chrono::milliseconds requestTimeout = inet_timeout::Downloader,
                             std::size_t bufferCapacity = kBufferCapacity);
    // Keeps its connections in `connections` instead of its own.
    WinInetTransfer(WinInetConnections& connections, std::chrono::milliseconds requestTimeout);
    ~WinInetTransfer() override;
    WinInetTransfer(const WinInetTransfer&) = delete;
    WinInetTransfer& operator=(const WinInetTransfer&) = delete;

    void setURL(const std::string& url) override;
    std::string URL() const override;
    void setUserName(const std::string& userName) override;
    void setPassword(const std::string& password) override;
    void setRequestTimeout(std::chrono::milliseconds timeout) override;
    void setLowSpeedLimit(std::size_t bytesPerSecond, std::chrono::milliseconds time) override;
    void setYield(std::function<void()> yield) override;

    std::string OpenURL(const std::string& url) override;
    int ResponseCode() const override;
    bool TimedOut() const override;
    void Execute(const std::string& operation, const std::string& data,
                 const std::string& headers) override;
    bool StillExecuting() override;
    std::string GetHeader() override;
    std::string GetHeader(const std::string& name) override;
    using InternetTransfer::GetChunk;
    void GetChunk(std::size_t size, std::string& chunk) override;
    void Cancel() override;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace velmarin
