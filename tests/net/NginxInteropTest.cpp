/*
 * Checks FileDownloader and CurlTransfer against a real nginx that serves a 5 MiB pattern file
 * from a scratch folder. Plain HTTP is covered, and so is HTTPS with a certificate that openssl
 * makes on the spot. SetUp writes the served file, and each test then starts the servers it needs.
 * It either downloads through FileDownloader and compares the bytes, or calls OpenURL directly.
 * Tests skip when nginx or openssl is unavailable.
 */
#include "codec/NumberedError.h"
#include "net/CurlTransfer.h"
#include "net/FileDownloader.h"
#include "platform/posix/PosixFileSystem.h"
#include "support/ScratchFolder.h"
#include "support/TestNginx.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

namespace fs = std::filesystem;

// Disk stub reporting 1e15 free bytes, so free space never stops a download.
class UnlimitedDisk : public DiskSpace {
public:
    double freeBytes(const std::string&) const override { return 1e15; }
};

// Runs its own nginx from a temporary prefix; the machine's nginx and its files are left
// alone.
class NginxInteropTest : public testing::Test {
protected:
    // Skips before touching the file system when nginx is missing. The file is written under www,
    // the root that each test's nginx serves.
    void SetUp() override {
        if (!test::TestNginx::available())
            GTEST_SKIP() << "nginx is not installed";
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        fs::create_directory(folder / "www");
        test::writeBytes((folder / "www" / "Help.chm.comp").string(), bytes);
    }

    // Downloads the file through `inet` and checks that it arrived whole.
    void expectWholeDownload(std::unique_ptr<CurlTransfer> inet, const std::string& url) {
        UnlimitedDisk disk;
        PosixFileSystem files;
        FileDownloader downloader(std::move(inet), disk, files);
        int completions = 0;
        std::string errors;
        downloader.events.DowloadComplete = [&] {
            ++completions;
        };
        downloader.events.DownloadErrors = [&](const std::string& m) {
            errors += m;
        };
        const fs::path target = folder / "Temp Data" / "Help.chm.comp";

        // The target's Temp Data folder does not exist yet, so the download must make it.
        EXPECT_TRUE(downloader.DownloadFile(url, target.string()));
        // nginx answers the open range with 206.
        EXPECT_EQ(downloader.Inet().GetHeader().substr(0, 12), "HTTP/1.1 206");
        EXPECT_EQ(errors, "");
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(test::readBytes(target.string()) == bytes);
    }

    // A certificate for 127.0.0.1 and its key; false when openssl cannot make one.
    bool makeCertificate() {
        const std::string make =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
            "-nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key + "' -out '" + certificate + "' 2>/dev/null";
        return std::system(make.c_str()) == 0;
    }

    // 5 * 1024 * 1024 is 5242880 bytes, large enough to need many chunks.
    const std::string bytes = test::patternBytes(5 * 1024 * 1024);
    test::ScratchFolder scratch;
    const fs::path folder{scratch.path()};
    const std::string certificate = (folder / "cert.pem").string();
    const std::string key = (folder / "key.pem").string();
};

TEST_F(NginxInteropTest, AFiveMebibyteFileArrivesByteForByte) {
    test::TestNginx nginx((folder / "www").string());
    expectWholeDownload(std::make_unique<CurlTransfer>(), nginx.url("/Help.chm.comp"));
}

TEST_F(NginxInteropTest, HttpsWithATrustedCertificateOnly) {
    if (!makeCertificate())
        GTEST_SKIP() << "openssl cannot make a test certificate";
    test::TestNginx nginx((folder / "www").string(), {certificate, key});

    auto trusting = std::make_unique<CurlTransfer>();
    // Naming the test certificate as the authority lets this transfer accept the server.
    trusting->setCertificateAuthorities(certificate);
    expectWholeDownload(std::move(trusting), nginx.url("/Help.chm.comp"));

    // The system's authorities do not know this certificate.
    CurlTransfer plain;
    // With no such authority, OpenURL must throw TransferFailed.
    try {
        plain.OpenURL(nginx.url("/Help.chm.comp"));
        FAIL() << "an unknown certificate was accepted";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), inet_err::TransferFailed) << error.what();
    }
}

TEST_F(NginxInteropTest, RedirectsFromHttpsNeverLeadBackToHttp) {
    if (!makeCertificate())
        GTEST_SKIP() << "openssl cannot make a test certificate";
    test::TestNginx plain((folder / "www").string());
    const std::string insecure = plain.url("/Help.chm.comp");
    // secure redirects /up to the plain HTTP server and /same to a path on itself; upgrading
    // redirects /secure to secure's /same and /back to secure's /up.
    test::TestNginx secure((folder / "www").string(), {certificate, key},
                           "    location = /up { return 302 " + insecure +
                               "; }\n"
                               "    location = /same { return 302 /Help.chm.comp; }\n");
    test::TestNginx upgrading((folder / "www").string(), {},
                              "    location = /secure { return 301 " + secure.url("/same") +
                                  "; }\n    location = /back { return 301 " + secure.url("/up") +
                                  "; }\n");

    CurlTransfer inet;
    inet.setCertificateAuthorities(certificate);
    // http to https, and on within https, is followed.
    EXPECT_TRUE(inet.OpenURL(upgrading.url("/secure")) == bytes);
    EXPECT_EQ(inet.ResponseCode(), 200);
    // /up goes straight from HTTPS to HTTP, and /back goes HTTP to HTTPS to HTTP. Both must throw
    // because their last hop leaves HTTPS.
    for (const std::string& url : {secure.url("/up"), upgrading.url("/back")})
        EXPECT_THROW(inet.OpenURL(url), NumberedError) << url;
}

} // namespace
} // namespace velmarin
