#pragma once

#include <string>
#include <sys/types.h>

namespace velmarin::test {

// A real nginx on 127.0.0.1 serving the files of `root`, with its own temporary prefix and
// configuration, started in the foreground by the constructor and stopped by the destructor.
// It touches none of the machine's own nginx files or processes.
class TestNginx {
public:
    // With a certificate and its key (PEM files), nginx speaks HTTPS.
    struct Tls {
        std::string certificate;
        std::string key;
    };

    // `serverLines` go into the server block as they are (extra locations, say).
    explicit TestNginx(const std::string& root, const Tls& tls = {},
                       const std::string& serverLines = "");
    ~TestNginx();
    TestNginx(const TestNginx&) = delete;
    TestNginx& operator=(const TestNginx&) = delete;

    std::string url(const std::string& path) const;
    static bool available();

private:
    // Starts nginx on m_port; the reason when it does not listen there.
    std::string start(const std::string& root, const Tls& tls, const std::string& serverLines);
    void shutDown();

    std::string m_prefix;
    int m_port = 0;
    bool m_tls = false;
    pid_t m_pid = -1;
};

} // namespace velmarin::test
