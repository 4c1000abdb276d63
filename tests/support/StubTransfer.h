/*
 * A do-nothing InternetTransfer for tests. It keeps only the URL, set by setURL or OpenURL and
 * read back by URL. Every other query answers empty, zero or false, so a transfer looks finished
 * with nothing received unless a derived test class overrides the parts it scripts.
 */
#pragma once

#include "net/InternetTransfer.h"

namespace velmarin::test {

// An Internet transfer that answers nothing and ignores its settings; a test overrides what
// it scripts.
class StubTransfer : public InternetTransfer {
public:
    void setURL(const std::string& url) override { m_url = url; }
    std::string URL() const override { return m_url; }
    void setUserName(const std::string&) override {}
    void setPassword(const std::string&) override {}
    void setRequestTimeout(std::chrono::milliseconds) override {}
    void setLowSpeedLimit(std::size_t, std::chrono::milliseconds) override {}
    void setYield(std::function<void()>) override {}
    std::string OpenURL(const std::string& url) override {
        m_url = url;
        return {};
    }
    // Zero rather than a real HTTP status, so a caller expecting 200 sees a failure.
    int ResponseCode() const override { return 0; }
    bool TimedOut() const override { return false; }
    void Execute(const std::string&, const std::string&, const std::string&) override {}
    bool StillExecuting() override { return false; }
    std::string GetHeader() override { return {}; }
    std::string GetHeader(const std::string&) override { return {}; }
    // Always clears the buffer, so a reader receives no data.
    void GetChunk(std::size_t, std::string& chunk) override { chunk.clear(); }
    void Cancel() override {}

private:
    std::string m_url;
};

} // namespace velmarin::test
