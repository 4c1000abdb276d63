#include "net/CurlTransfer.h"
#include "net/FileDownloader.h"
#include "support/TestFiles.h"
#include "support/TestNginx.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

namespace fs = std::filesystem;

class UnlimitedDisk : public DiskSpace {
public:
    double freeBytes(const std::string&) const override { return 1e15; }
};

// Runs its own nginx from a temporary prefix; the machine's nginx is left alone.
TEST(NginxInteropTest, AFiveMebibyteFileArrivesByteForByte) {
    if (!test::TestNginx::available())
        GTEST_SKIP() << "nginx is not installed";
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    std::string pattern = (fs::temp_directory_path() / "velmarin-interop-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const fs::path root = folder / "www";
    fs::create_directory(root);
    const std::string bytes = test::patternBytes(5 * 1024 * 1024);
    test::writeBytes((root / "Help.chm.comp").string(), bytes);
    {
        test::TestNginx nginx(root.string());
        UnlimitedDisk disk;
        FileDownloader downloader(std::make_unique<CurlTransfer>(), disk);
        int completions = 0;
        std::string errors;
        downloader.events.DowloadComplete = [&] {
            ++completions;
        };
        downloader.events.DownloadErrors = [&](const std::string& m) {
            errors += m;
        };
        const fs::path target = folder / "Temp Data" / "Help.chm.comp";

        EXPECT_TRUE(downloader.DownloadFile(nginx.url("/Help.chm.comp"), target.string()));
        EXPECT_EQ(downloader.Inet().GetHeader().substr(0, 12), "HTTP/1.1 206");
        EXPECT_EQ(errors, "");
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(test::readBytes(target.string()) == bytes);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace velmarin
