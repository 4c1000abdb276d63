// A 256 MiB download from a loopback server with FileDownloader, twice in one run: once
// yielding nothing between chunks, once as in the window (the window showing, one event-loop
// pass per yield, picDlPatches set from every DownloadProgress). Prints both throughputs and
// their ratio; the window's download should keep at least 0.90 of the bare one.
//
//   WindowDownloadBench [MiB]   (default 256; QT_QPA_PLATFORM defaults to offscreen)

#include "codec/Num.h"
#include "net/CurlTransfer.h"
#include "net/FileDownloader.h"
#include "platform/posix/PosixFileSystem.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "support/TestNginx.h"
#include "ui/EventLoopYield.h"
#include "ui/PatchNotesView.h"
#include "ui/frmMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <QApplication>

namespace {

using namespace velmarin;

class UnlimitedDisk : public DiskSpace {
public:
    double freeBytes(const std::string&) const override { return 1e15; }
};

void writeRandomFile(const std::string& path, std::size_t bytes) {
    std::mt19937_64 random(42);
    std::string block(1 << 20, '\0');
    std::ofstream file(path, std::ios::binary);
    for (std::size_t written = 0; written < bytes; written += block.size()) {
        for (std::size_t i = 0; i < block.size(); i += 8) {
            const auto word = random();
            for (std::size_t b = 0; b < 8; ++b)
                block[i + b] = static_cast<char>(word >> (8 * b));
        }
        file.write(block.data(),
                   static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
    }
}

// Seconds of this process on the processor so far, user and system.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double wall = 0; // seconds
    double cpu = 0;  // seconds of this process: the downloader's own cost, whatever the load
};

// The times of one download, or nothing when it failed.
std::optional<Timing> download(const std::string& url, const std::string& path,
                               std::function<void()> yield,
                               std::function<void(const std::string&)> progress) {
    std::filesystem::remove(path);
    ::sync(); // neither run pays for the other's write-back
    UnlimitedDisk disk;
    PosixFileSystem files;
    FileDownloader downloader(std::make_unique<CurlTransfer>(), disk, files);
    downloader.setYield(std::move(yield));
    downloader.events.DownloadProgress = std::move(progress);
    std::string errors;
    downloader.events.DownloadErrors = [&](const std::string& message) {
        errors += message;
    };
    const double cpuStarted = cpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    const bool complete = downloader.DownloadFile(url, path);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    const double cpu = cpuSeconds() - cpuStarted;
    if (!complete || !errors.empty()) {
        std::fprintf(stderr, "download failed: %s\n", errors.c_str());
        return std::nullopt;
    }
    return Timing{seconds.count(), cpu};
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mebibytes = argc > 1 ? static_cast<std::size_t>(std::stoul(argv[1])) : 256;
    const std::size_t bytes = mebibytes << 20;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);

    test::ScratchFolder folder;
    std::filesystem::create_directories(folder.path() + "/www");
    const std::string source = folder.path() + "/www/big.bin";
    writeRandomFile(source, bytes);

    // nginx as the net layer's benchmark uses it; the test server where nginx is missing.
    std::unique_ptr<test::TestNginx> nginx;
    std::unique_ptr<test::TestHttpServer> server;
    std::string url;
    if (test::TestNginx::available()) {
        nginx = std::make_unique<test::TestNginx>(folder.path() + "/www");
        url = nginx->url("/big.bin");
    } else {
        server = std::make_unique<test::TestHttpServer>();
        server->serveFile("/big.bin", source);
        url = server->url("/big.bin");
    }

    CurlTransfer pageTransfer;
    frmMain window(new PatchNotesBrowser(pageTransfer));
    window.show();
    window.lblDlPatchProgress().setVisible(true);
    window.picDlPatches().setVisible(true);
    window.fmePatchNotesLoading().setVisible(false);
    QCoreApplication::processEvents();

    // The downloads land in memory where the machine has a tmpfs: what is compared is the yield,
    // not the disk's write-back.
    std::optional<test::ScratchFolder> memoryFolder;
    if (std::filesystem::is_directory("/dev/shm")) {
        setenv("TMPDIR", "/dev/shm", 1);
        memoryFolder.emplace();
    }
    const std::string target = (memoryFolder ? memoryFolder->path() : folder.path()) + "/out.bin";
    const auto bare = [&] {
        return download(url, target, [] {}, {});
    };
    const auto inWindow = [&] {
        return download(url, target, eventLoopYield(), [&](const std::string& percent) {
            window.cmdCancel().setEnabled(true);
            window.picDlPatches().setValue(static_cast<long>(Num(percent)));
        });
    };

    // Runs in pairs, in alternating order so that neither pays for the other's write-back. The
    // machine's load drifts between pairs but hardly within one, so the verdict is the median
    // of the pairs' ratios; the best of each side is printed beside it.
    constexpr int kPairs = 9;
    double bestBare = 1e30;
    double bestWindow = 1e30;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    for (int run = 0; run < kPairs; ++run) {
        std::optional<Timing> a, b;
        if (run % 2 == 0) {
            a = bare();
            b = inWindow();
        } else {
            b = inWindow();
            a = bare();
        }
        if (!a || !b)
            return 1;
        bestBare = std::min(bestBare, a->wall);
        bestWindow = std::min(bestWindow, b->wall);
        ratios.push_back(a->wall / b->wall);
        cpuRatios.push_back(b->cpu / a->cpu);
        std::printf("pair %d: no yield %.1f MiB/s, window %.1f MiB/s, ratio %.2f; processor time "
                    "%.2f s vs %.2f s\n",
                    run + 1, static_cast<double>(mebibytes) / a->wall,
                    static_cast<double>(mebibytes) / b->wall, ratios.back(), a->cpu, b->cpu);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    std::printf("%zu MiB over loopback (%s), %d pairs:\n", mebibytes,
                nginx ? "nginx" : "test server", kPairs);
    std::printf("  best, yield doing nothing:      %.1f MiB/s\n",
                static_cast<double>(mebibytes) / bestBare);
    std::printf("  best, window event-loop yield:  %.1f MiB/s\n",
                static_cast<double>(mebibytes) / bestWindow);
    std::printf("  ratio of the bests: %.2f\n", bestBare / bestWindow);
    std::printf("  median ratio of the pairs: %.2f (target >= 0.90)\n", ratios[ratios.size() / 2]);
    std::printf("  median processor time, window / no yield: %.2f (the yield's own cost)\n",
                cpuRatios[cpuRatios.size() / 2]);
    return 0;
}
