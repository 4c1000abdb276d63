// Downloads one URL into one file with FileDownloader and prints the throughput and the
// process's peak memory, for bench/download-throughput.sh to hold against the curl command
// line on the same file.
//
//   DownloadBench <url> <local file> [--yield=none]

#include "net/CurlTransfer.h"
#include "net/FileDownloader.h"
#include "platform/posix/PosixFileSystem.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

class UnlimitedDisk : public velmarin::DiskSpace {
public:
    double freeBytes(const std::string&) const override { return 1e15; }
};

// What the downloader does between chunks. "none" measures the downloader alone; the
// window's event-loop pass joins here as another name once the window exists.
std::function<void()> yieldNamed(const std::string& name) {
    if (name == "none")
        return [] {
        };
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <url> <local file> [--yield=none]\n", argv[0]);
        return 2;
    }
    std::string yieldName = "none";
    if (argc > 3 && std::string(argv[3]).rfind("--yield=", 0) == 0)
        yieldName = std::string(argv[3]).substr(8);
    auto yield = yieldNamed(yieldName);
    if (!yield) {
        std::fprintf(stderr, "unknown yield: %s\n", yieldName.c_str());
        return 2;
    }

    UnlimitedDisk disk;
    velmarin::PosixFileSystem files;
    velmarin::FileDownloader downloader(std::make_unique<velmarin::CurlTransfer>(), disk, files);
    downloader.setYield(yield);
    std::string errors;
    downloader.events.DownloadErrors = [&](const std::string& message) {
        errors += message;
    };

    const auto started = std::chrono::steady_clock::now();
    const bool complete = downloader.DownloadFile(argv[1], argv[2]);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;

    if (!complete || !errors.empty()) {
        std::fprintf(stderr, "download failed: %s\n", errors.c_str());
        return 1;
    }
    const auto bytes = std::filesystem::file_size(argv[2]);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("bytes=%ju seconds=%.3f bytes_per_second=%.0f peak_rss_kib=%ld\n",
                static_cast<std::uintmax_t>(bytes), seconds.count(),
                static_cast<double>(bytes) / seconds.count(), usage.ru_maxrss);
    return 0;
}
