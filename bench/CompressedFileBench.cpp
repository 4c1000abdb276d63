// writeCompressedFile (the release tool's ".comp" writer, which streams file to file through
// 64 KiB buffers) against one compress2 call on the same bytes held in memory, both at the
// best level, in one run. The streaming should cost nothing that matters: target ratio 0.9.

#include "publish/CompressedFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kSize = 8 * 1024 * 1024;

// INI- and log-like lines with varying numbers: about as compressible as the toolkit's files.
std::string releaseLikeBytes(std::size_t size) {
    std::minstd_rand random(7);
    std::string text;
    while (text.size() < size)
        text += "[Item" + std::to_string(random() % 5000) +
                "]\r\nValue=" + std::to_string(random() % 100000) + "\r\nName=record " +
                std::to_string(random() % 300) + "\r\n";
    text.resize(size);
    return text;
}

template <class Work> double elapsedMs(Work work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main() {
    const fs::path folder =
        fs::temp_directory_path() / ("velmarin-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    const std::string bytes = releaseLikeBytes(kSize);
    std::ofstream(folder / "plain", std::ios::binary) << bytes;

    std::vector<Bytef> buffer(compressBound(bytes.size()));
    uLongf compressedSize = 0;
    const std::string plain = (folder / "plain").string();
    const std::string comp = (folder / "plain.comp").string();
    // Alternating, best of three each: on a shared machine the fastest run is the one least
    // disturbed by others, and neither side always runs on a warmer cache.
    double writer = 1e300;
    double peer = 1e300;
    for (int round = 0; round < 3; ++round) {
        writer = std::min(writer,
                          elapsedMs([&] { velmarin::publish::writeCompressedFile(plain, comp); }));
        peer = std::min(peer, elapsedMs([&] {
                            compressedSize = buffer.size();
                            compress2(buffer.data(), &compressedSize,
                                      reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(),
                                      Z_BEST_COMPRESSION);
                        }));
    }
    const auto written = fs::file_size(comp);
    fs::remove_all(folder);

    std::printf("8 MiB compress to %.2f MiB; writeCompressedFile %.0f ms, compress2 %.0f ms\n",
                static_cast<double>(written) / (1024 * 1024), writer, peer);
    std::printf("ratio compress2/writeCompressedFile (speed, target >= 0.9): %.2f\n",
                peer / writer);
    return written == compressedSize + 4 ? 0 : 1;
}
