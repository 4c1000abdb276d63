// The contract every InternetTransfer adapter keeps, run against the adapter of the system
// the tests are built for: libcurl on Linux, WinINet under Wine.

#include "codec/NumberedError.h"
#include "support/ParamName.h"
#include "support/TestFiles.h"
#include "support/TestHttpServer.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include "net/WinInetTransfer.h"

#include <windows.h>
#include <wincrypt.h>
#else
#include "net/CurlTransfer.h"
#endif

#include <gtest/gtest.h>

namespace velmarin {
namespace {

#ifdef _WIN32
using Transfer = WinInetTransfer;
using Connections = WinInetConnections;
#else
using Transfer = CurlTransfer;
using Connections = CurlConnections;
#endif

using namespace std::chrono_literals;
using test::Misbehaviour;
using test::patternBytes;
using test::TestHttpServer;
using test::TestReply;

// The run's test certificate, trusted by the transfer while this lives.
class TrustedCertificate {
public:
#ifdef _WIN32
    // WinINet trusts the user's root store: the certificate goes in for the test and out again
    // (under Wine the store is the run's own prefix). The store is closed after each change,
    // which is when Wine writes it where the certificate checks read it.
    TrustedCertificate(Transfer&, const std::string& folder)
        : m_der(test::readBytes(folder + "/cert.der")) {
        change([this](HCERTSTORE store) {
            ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, bytes(), size(),
                                               CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        });
    }
    ~TrustedCertificate() {
        change([this](HCERTSTORE store) {
            if (PCCERT_CONTEXT mine = ::CertCreateCertificateContext(X509_ASN_ENCODING, bytes(),
                                                                     size())) {
                if (PCCERT_CONTEXT found = ::CertFindCertificateInStore(
                        store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, mine, nullptr))
                    ::CertDeleteCertificateFromStore(found);
                ::CertFreeCertificateContext(mine);
            }
        });
    }
    TrustedCertificate(const TrustedCertificate&) = delete;
    TrustedCertificate& operator=(const TrustedCertificate&) = delete;

private:
    std::string m_der;
    const BYTE* bytes() const { return reinterpret_cast<const BYTE*>(m_der.data()); }
    DWORD size() const { return static_cast<DWORD>(m_der.size()); }
    template <class Change> static void change(Change&& apply) {
        if (HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                               CERT_SYSTEM_STORE_CURRENT_USER, L"Root")) {
            apply(store);
            ::CertCloseStore(store, 0);
        }
    }
#else
    TrustedCertificate(Transfer& inet, const std::string& folder) {
        inet.setCertificateAuthorities(folder + "/cert.pem");
    }
#endif
};

class TransferContractTest : public testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        // Loopback requests must not wander to a proxy of the environment.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
#endif
    }

    std::string readWholeBody(std::size_t chunkSize = 1024) {
        std::string body;
        std::string chunk;
        for (;;) {
            inet.GetChunk(chunkSize, chunk);
            if (chunk.empty())
                return body;
            chunkSizes.push_back(chunk.size());
            body += chunk;
        }
    }

    void executeAndWait(const std::string& url, const std::string& headers = "") {
        inet.setURL(url);
        inet.Execute("GET", "", headers);
        while (inet.StillExecuting()) {
        }
    }

    TestHttpServer server;
    Transfer inet{5s};
    std::vector<std::size_t> chunkSizes;
};

TEST_F(TransferContractTest, OpenUrlReturnsTheBodyWhateverTheStatus) {
    server.serve("/ok", TestReply{200, "Pass"});
    server.serve("/broken", TestReply{500, "<html>sorry</html>"});
    server.serve("/odd", TestReply{599, "odd"});
    EXPECT_EQ(inet.ResponseCode(), 0);
    EXPECT_EQ(inet.OpenURL(server.url("/ok")), "Pass");
    EXPECT_EQ(inet.ResponseCode(), 200);
    EXPECT_EQ(inet.URL(), server.url("/ok"));
    EXPECT_EQ(inet.OpenURL(server.url("/broken")), "<html>sorry</html>");
    EXPECT_EQ(inet.ResponseCode(), 500);
    EXPECT_EQ(inet.OpenURL(server.url("/odd")), "odd");
    EXPECT_EQ(inet.ResponseCode(), 599);
    EXPECT_EQ(inet.OpenURL(server.url("/missing")), "Not Found");
    EXPECT_EQ(inet.ResponseCode(), 404);
    // FetchFile is for files: an error page is no file.
    EXPECT_EQ(FetchFile(inet, server.url("/ok")), "Pass");
    EXPECT_EQ(FetchFile(inet, server.url("/broken")), "");
}

TEST_F(TransferContractTest, OpenUrlEndsWithinItsTimeOutHoweverTheServerTrickles) {
    TestReply reply{200, patternBytes(400), Misbehaviour::Trickle};
    reply.tricklePiece = 1;
    reply.trickleDelay = 10ms; // never silent for long, but 4 s in all
    server.serve("/trickle", reply);
    inet.setRequestTimeout(300ms);
    const auto started = std::chrono::steady_clock::now();
    try {
        inet.OpenURL(server.url("/trickle"));
        FAIL() << "no error raised";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), inet_err::TimedOut) << error.what();
    }
    EXPECT_TRUE(inet.TimedOut());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(TransferContractTest, ATransferBelowTheLowSpeedLimitEndsAsTimedOut) {
    TestReply reply{200, patternBytes(6000), Misbehaviour::Trickle};
    reply.tricklePiece = 10;
    reply.trickleDelay = 20ms; // about 500 bytes a second: 12 s for the whole body
    server.serve("/trickle", reply);
    inet.setLowSpeedLimit(1024, 400ms);
    const auto started = std::chrono::steady_clock::now();
    executeAndWait(server.url("/trickle"));
    EXPECT_LT(readWholeBody().size(), 6000u);
    EXPECT_TRUE(inet.TimedOut());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

    // Above the limit, the same trickle runs to its end.
    reply.tricklePiece = 100;
    server.serve("/steady", reply);
    inet.setLowSpeedLimit(1024, 200ms);
    executeAndWait(server.url("/steady"));
    EXPECT_EQ(readWholeBody(), patternBytes(6000));
    EXPECT_FALSE(inet.TimedOut());
}

TEST_F(TransferContractTest, OpenUrlYieldsWhileItWaitsAndCountsAsExecuting) {
    TestReply reply{200, "Pass", Misbehaviour::Trickle};
    reply.tricklePiece = 1;
    reply.trickleDelay = 50ms;
    server.serve("/slow", reply);
    int yields = 0;
    int executingWhileYielding = 0;
    inet.setYield([&] {
        ++yields;
        executingWhileYielding += inet.StillExecuting() ? 1 : 0;
    });
    EXPECT_EQ(inet.OpenURL(server.url("/slow")), "Pass");
    EXPECT_GT(yields, 0);
    EXPECT_EQ(executingWhileYielding, yields);
    EXPECT_FALSE(inet.StillExecuting());
}

struct RedirectRow {
    std::string name;
    int hops;
    bool followed;
    friend std::ostream& operator<<(std::ostream& out, const RedirectRow& row) {
        return out << row.name;
    }
};

class TransferRedirects : public TransferContractTest,
                              public testing::WithParamInterface<RedirectRow> {};

TEST_P(TransferRedirects, FollowsAtMostFive) {
    const RedirectRow& row = GetParam();
    server.serve("/file", TestReply{200, patternBytes(2000)});
    std::string target = server.url("/file");
    for (int hop = row.hops; hop > 0; --hop) {
        TestReply moved{hop % 2 ? 302 : 301, "moved"};
        // Every other hop names its target by path alone, relative to the server.
        moved.headers["Location"] = hop % 2 ? target : target.substr(target.find('/', 7));
        server.serve("/hop" + std::to_string(hop), moved);
        target = server.url("/hop" + std::to_string(hop));
    }
    if (row.followed) {
        EXPECT_EQ(inet.OpenURL(target), patternBytes(2000));
        EXPECT_EQ(inet.ResponseCode(), 200);
        // The downloader reads the header block of the answer at the end of the chain.
        executeAndWait(target, "Range: bytes=0-\r\n");
        EXPECT_EQ(inet.GetHeader().substr(0, 12), "HTTP/1.1 206");
        EXPECT_EQ(readWholeBody(), patternBytes(2000));
    } else {
        EXPECT_THROW(inet.OpenURL(target), NumberedError);
        executeAndWait(target);
        EXPECT_THROW(inet.GetHeader(), NumberedError);
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, TransferRedirects,
                         testing::Values(RedirectRow{"One", 1, true}, RedirectRow{"Five", 5, true},
                                         RedirectRow{"Six", 6, false}),
                         test::ParamName());

TEST_F(TransferContractTest, OpenUrlFetchesAServedFileAsItIsNow) {
    const std::string path = testing::TempDir() + "velmarin-check.dat";
    test::writeBytes(path, "Pass");
    server.serveFile("/check.dat", path);
    EXPECT_EQ(inet.OpenURL(server.url("/check.dat")), "Pass");
    test::writeBytes(path, "Fail");
    EXPECT_EQ(inet.OpenURL(server.url("/check.dat")), "Fail");
    std::remove(path.c_str());
}

struct NoAnswerRow {
    std::string name;
    std::string url; // "refused", "silent", "cut" or a literal URL
    std::int32_t number;
    friend std::ostream& operator<<(std::ostream& out, const NoAnswerRow& row) {
        return out << row.name;
    }
};

class TransferNoAnswer : public TransferContractTest,
                             public testing::WithParamInterface<NoAnswerRow> {};

TEST_P(TransferNoAnswer, OpenUrlRaisesANumberedError) {
    server.serve("/silent", TestReply{200, "", Misbehaviour::NeverAnswer});
    server.serve("/cut", TestReply{200, "", Misbehaviour::StatusLineOnly});
    inet.setRequestTimeout(300ms);
    const NoAnswerRow& row = GetParam();
    const std::string url = row.url == "refused"  ? TestHttpServer::refusedUrl("/file.bin")
                            : row.url == "silent" ? server.url("/silent")
                            : row.url == "cut"    ? server.url("/cut")
                                                  : row.url;
    const auto started = std::chrono::steady_clock::now();
    try {
        inet.OpenURL(url);
        FAIL() << "no error raised";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), row.number) << error.what();
        EXPECT_EQ(error.source(), "OpenURL");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TransferNoAnswer,
    testing::Values(NoAnswerRow{"ConnectionRefused", "refused", inet_err::ConnectFailed},
                    NoAnswerRow{"ServerNeverAnswers", "silent", inet_err::TimedOut},
                    NoAnswerRow{"AnswerEndsInsideItsHeader", "cut", inet_err::TransferFailed},
                    NoAnswerRow{"NotAUrl", "just some words", inet_err::BadUrl},
                    NoAnswerRow{"NotHttp", "ftp://127.0.0.1/file", inet_err::BadUrl}),
    test::ParamName());

TEST_F(TransferContractTest, ExecuteSendsTheRequestAndExposesTheHeaderBlock) {
    server.serve("/file", TestReply{200, patternBytes(3000)});
    inet.setUserName("staff");
    inet.setPassword("secret");
    executeAndWait(server.url("/file"), "Range: bytes=0-\r\n");

    const std::string header = inet.GetHeader();
    EXPECT_EQ(header.substr(0, 13), "HTTP/1.1 206 ");
    EXPECT_EQ(inet.GetHeader("Content-Length"), "3000");
    EXPECT_EQ(inet.GetHeader("content-length"), "3000");
    EXPECT_EQ(inet.GetHeader("X-Not-There"), "");
    EXPECT_EQ(readWholeBody(), patternBytes(3000));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/file");
    EXPECT_EQ(requests[0].header("Range"), "bytes=0-");
    EXPECT_EQ(requests[0].header("Authorization"), "Basic c3RhZmY6c2VjcmV0");
}

TEST_F(TransferContractTest, RequestsToOneServerShareOneConnection) {
    server.serve("/check.dat", TestReply{200, "Pass"});
    server.serve("/file", TestReply{200, patternBytes(5000)});

    EXPECT_EQ(inet.OpenURL(server.url("/check.dat")), "Pass");
    // As the downloader uses it: a whole body read, then Cancel.
    for (int download = 0; download < 2; ++download) {
        executeAndWait(server.url("/file"), "Range: bytes=0-\r\n");
        EXPECT_EQ(readWholeBody(), patternBytes(5000));
        inet.Cancel();
    }
    EXPECT_EQ(inet.OpenURL(server.url("/check.dat")), "Pass");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests)
        EXPECT_EQ(request.clientPort, requests[0].clientPort) << request.path;
}

TEST_F(TransferContractTest, TransfersGivenOneConnectionPoolShareAConnectionToEachServer) {
    // As an update uses them: the check transfer asks the update server once, then for each
    // component the downloader fetches it from there and the check transfer asks a mirror.
    TestHttpServer main;
    std::array<TestHttpServer, 4> mirrors;
    main.serve("/check.dat", TestReply{200, "Pass"});
    main.serve("/Comp.ini", TestReply{200, patternBytes(3000)});
    for (TestHttpServer& mirror : mirrors) {
        mirror.serve("/check.dat", TestReply{200, "Pass"});
        mirror.serve("/Update.ini", TestReply{200, "manifest"});
    }
    Connections connections;
    Transfer checkPass(connections, 5s);
    Transfer downloader(connections, 5s);

    EXPECT_EQ(checkPass.OpenURL(main.url("/check.dat")), "Pass");
    for (TestHttpServer& mirror : mirrors) {
        downloader.setURL(main.url("/Comp.ini"));
        downloader.Execute("GET", "", "Range: bytes=0-\r\n");
        while (downloader.StillExecuting()) {
        }
        std::string body;
        for (std::string chunk; !(chunk = downloader.GetChunk(1024)).empty();)
            body += chunk;
        EXPECT_EQ(body, patternBytes(3000));
        downloader.Cancel();
        EXPECT_EQ(checkPass.OpenURL(mirror.url("/check.dat")), "Pass");
        EXPECT_EQ(checkPass.OpenURL(mirror.url("/Update.ini")), "manifest");
    }

    const auto onePort = [](const TestHttpServer& served, std::size_t requestCount) {
        const auto requests = served.requests();
        ASSERT_EQ(requests.size(), requestCount);
        for (const auto& request : requests)
            EXPECT_EQ(request.clientPort, requests[0].clientPort) << request.path;
    };
    onePort(main, 5);
    for (const TestHttpServer& mirror : mirrors)
        onePort(mirror, 2);
}

TEST_F(TransferContractTest, ChunksAreFullUntilTheEndEvenWhenTheServerTrickles) {
    TestReply reply{200, patternBytes(5000), Misbehaviour::Trickle};
    reply.tricklePiece = 100;
    reply.trickleDelay = 1ms;
    server.serve("/slow", reply);
    executeAndWait(server.url("/slow"));
    EXPECT_EQ(readWholeBody(), patternBytes(5000));
    EXPECT_EQ(chunkSizes, (std::vector<std::size_t>{1024, 1024, 1024, 1024, 904}));
}

TEST_F(TransferContractTest, ABodyMuchLargerThanTheBufferArrivesWhole) {
    // The adapter reads far more at a time than a 32 KiB buffer holds: the transfer must pause
    // and resume again and again without losing or repeating a byte.
    Transfer small(5s, 32 * 1024);
    const std::string body = patternBytes(3 * 1024 * 1024 + 17);
    server.serve("/big", TestReply{200, body});
    small.setURL(server.url("/big"));
    small.Execute("GET", "", "");
    while (small.StillExecuting()) {
    }
    std::string received;
    for (std::string chunk = small.GetChunk(1024); !chunk.empty(); chunk = small.GetChunk(1024))
        received += chunk;
    EXPECT_TRUE(received == body);
}

TEST_F(TransferContractTest, StatusLineReadsHttp11WhateverTheServerSpeaks) {
    TestReply old(299, "x");
    old.version = "HTTP/1.0";
    server.serve("/old", old);
    executeAndWait(server.url("/old"));
    EXPECT_EQ(inet.GetHeader().substr(0, 22), "HTTP/1.1 299 Unknown\r\n");
}

// The run's HTTPS server (tests/net/tls-server.py, which CTest starts beside the test
// programs, so that it serves the tests under Wine too): its folder holds the port and a
// certificate for "localhost" that no system store knows.
TEST_F(TransferContractTest, HttpsWithATrustedCertificateOnly) {
    const char* folder = std::getenv("VELMARIN_TLS_SERVER");
    if (!folder)
        GTEST_SKIP() << "no HTTPS server for this run (CTest starts one)";
    const std::string port = test::readBytes(std::string(folder) + "/port");
    const std::string origin = "https://localhost:" + port;
    // Trusted before the first request: Wine reads the root store once, for the first
    // certificate it checks. (An unknown authority is refused in NginxInteropTest.)
    const TrustedCertificate trusted(inet, folder);
    try {
        inet.OpenURL("https://127.0.0.1:" + port + "/file");
        ADD_FAILURE() << "a certificate for localhost was accepted for 127.0.0.1";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), inet_err::TransferFailed) << error.what();
    }
    EXPECT_EQ(inet.OpenURL(origin + "/file"), "Pass over TLS");
    EXPECT_EQ(inet.ResponseCode(), 200);
    // http may lead to https, https never back to http.
    TestReply up{302, "moved"};
    up.headers["Location"] = origin + "/file";
    server.serve("/up", up);
    EXPECT_EQ(inet.OpenURL(server.url("/up")), "Pass over TLS");
    server.serve("/plain", TestReply{200, "plain"});
    EXPECT_THROW(inet.OpenURL(origin + "/redirect?to=" + server.url("/plain")), NumberedError);
}

TEST_F(TransferContractTest, GetHeaderRaisesWhenNoAnswerCame) {
    executeAndWait(TestHttpServer::refusedUrl("/file.bin"));
    EXPECT_THROW(inet.GetHeader(), NumberedError);
    EXPECT_TRUE(inet.GetChunk(1024).empty());
}

TEST_F(TransferContractTest, ASilentServerIsATimeOutEvenWhenNobodyWasWaiting) {
    // The adapter's own time-out ends the wait while the caller is busy elsewhere (WinINet's
    // request handle under Wine reports it as an aborted connection).
    server.serve("/silent", TestReply{200, "", Misbehaviour::NeverAnswer});
    inet.setRequestTimeout(300ms);
    inet.setURL(server.url("/silent"));
    inet.Execute("GET", "", "");
    std::this_thread::sleep_for(900ms);
    EXPECT_FALSE(inet.StillExecuting());
    EXPECT_TRUE(inet.TimedOut());
    try {
        inet.GetHeader();
        FAIL() << "no error raised";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), inet_err::TimedOut) << error.what();
    }
}

TEST_F(TransferContractTest, CancelEndsATransferThatWaitsForTheServer) {
    server.serve("/silent", TestReply{200, "", Misbehaviour::NeverAnswer});
    inet.setURL(server.url("/silent"));
    inet.Execute("GET", "", "");
    EXPECT_TRUE(inet.StillExecuting());
    inet.Cancel();
    EXPECT_FALSE(inet.StillExecuting());
    std::string chunk;
    inet.GetChunk(1024, chunk);
    EXPECT_TRUE(chunk.empty());

    // The given-up request still waits on the server; the next is not held behind it.
    server.serve("/check.dat", TestReply{200, "Pass"});
    EXPECT_EQ(inet.OpenURL(server.url("/check.dat")), "Pass");
}

TEST_F(TransferContractTest, ExecuteRaisesAtOnceForABadUrl) {
    inet.setURL("no scheme here");
    EXPECT_THROW(inet.Execute("GET", "", ""), NumberedError);
    EXPECT_FALSE(inet.StillExecuting());
}

} // namespace
} // namespace velmarin
