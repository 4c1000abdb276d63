#pragma once

#include "net/InternetTransfer.h"

#include <memory>

namespace velmarin {

// Kept-alive connections that several CurlTransfer instances draw from, so that a request of
// one reuses the connection another left open to the same server. The transfers that use it
// run on one thread and must end before it does.
class CurlConnections {
public:
    CurlConnections();
    ~CurlConnections();
    CurlConnections(const CurlConnections&) = delete;
    CurlConnections& operator=(const CurlConnections&) = delete;

private:
    friend class CurlTransfer;
    void* m_share; // libcurl's share handle
};

// InternetTransfer over libcurl's multi interface: the request advances only while the
// caller polls, so no thread is involved. HTTP/1.1 is asked for so that the status line keeps
// its fixed layout; the body waits in a bounded buffer and the transfer pauses while that is
// full. Proxies come from the environment the way libcurl reads them. The easy and multi
// handles live as long as the instance, so its requests to one server share a kept-alive
// connection, and so do those of all instances given one CurlConnections.
class CurlTransfer final : public InternetTransfer {
public:
    static constexpr std::size_t kBufferCapacity = 512 * 1024;

    // `bufferCapacity` is the most body held ahead of the reader; the transfer pauses when it is
    // full, which keeps memory flat for any size of download.
    explicit CurlTransfer(std::chrono::milliseconds requestTimeout = inet_timeout::Downloader,
                          std::size_t bufferCapacity = kBufferCapacity);
    // Keeps its connections in `connections` instead of its own.
    CurlTransfer(CurlConnections& connections, std::chrono::milliseconds requestTimeout);
    ~CurlTransfer() override;
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Trusts the certificate authorities in this PEM file instead of the system's (a private
    // update server); "" returns to the system's.
    void setCertificateAuthorities(const std::string& pemFile);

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
