// FileCrcHex on a 256 MiB file against zlib's crc32 over the same 8192-byte reads, and the
// bare CRC loop against zlib's on a buffer in memory. Prints the throughput ratios.
#include "codec/cCRC32.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

// The file is sixteen copies of one 16 MiB random block (256 MiB / 16 MiB = 16 writes in
// makeFile), so kFileSize must stay a multiple of that block size or the last write overshoots it.
constexpr std::size_t kFileSize = std::size_t{256} << 20;
constexpr std::size_t kMemorySize = std::size_t{16} << 20;
// The chunk size zlibFileCrcHex hands to fread and crc32, so the zlib side processes the file in
// the same 8192-byte pieces.
constexpr std::size_t kReadSize = 8192;

// The fixed seed gives the same bytes on every call, so the 16 MiB buffer in main holds exactly
// the file's repeated block.
std::vector<std::uint8_t> randomBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937_64 random(12345);
    // Only whole 8-byte words are filled, byte k taking bits 8k to 8k+7 of the word; a size that
    // is not a multiple of 8 would leave its last bytes zero.
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t word = random();
        for (std::size_t k = 0; k < 8; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    return bytes;
}

// The benchmark's own folder, removed with its file when the program ends.
class BenchFolder {
public:
    // Naming the folder by process id keeps two runs at once from sharing or deleting each other's
    // file.
    BenchFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("velmarin-crcbench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(m_path);
    }
    ~BenchFolder() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Copying is deleted so only one object ever removes the folder.
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string file(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

std::string makeFile(const BenchFolder& folder) {
    const std::string path = folder.file("crc-input.bin");
    const std::vector<std::uint8_t> block = randomBytes(std::size_t{16} << 20);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < kFileSize; written += block.size()) {
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size()));
    }
    return path;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string zlibFileCrcHex(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    std::vector<unsigned char> buffer(kReadSize);
    // crc32 with a null buffer returns zlib's starting value for a running CRC.
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0;) {
        crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
    }
    char hex[16];
    // The check in main compares strings, so this "%lX" form (uppercase, no leading zeros) must
    // match what FileCrcHex produces; a 32-bit CRC needs at most 8 of the 16 bytes.
    std::snprintf(hex, sizeof hex, "%lX", crc);
    return hex;
}

// Collects the processor time (reads included) of every repetition; the ratio compares
// medians, which a shared machine disturbs least.
class MedianTimeReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one processor time per iteration for each repetition and skips the aggregate rows, so
    // the median is taken over raw repetitions.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times[run.run_name.function_name].push_back(run.cpu_accumulated_time /
                                                            static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Returns 0 when a filter left the benchmark out; with 7 repetitions the sorted index 3 is the
    // middle one, and for an even count the upper middle is taken.
    double median(const std::string& name) const {
        const auto found = times.find(name);
        if (found == times.end() || found->second.empty()) {
            return 0.0;
        }
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> times;
};

// The ratio is peer time over ours: zlib at 90 ms and FileCrcHex at 100 ms prints 0.900. Nothing
// is printed when either side did not run.
void printRatio(const MedianTimeReporter& reporter, const std::string& ours,
                const std::string& peer) {
    const double oursTime = reporter.median(ours);
    const double peerTime = reporter.median(peer);
    if (oursTime > 0.0 && peerTime > 0.0) {
        std::printf("%s / %s throughput ratio: %.3f (target >= 0.9)\n", ours.c_str(), peer.c_str(),
                    peerTime / oursTime);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const BenchFolder folder;
    const std::string path = makeFile(folder);
    // Checked once before any timing, so a wrong CRC ends the run with status 1 instead of a fast
    // but meaningless figure.
    if (velmarin::FileCrcHex(path) != zlibFileCrcHex(path)) {
        std::fprintf(stderr, "FileCrcHex disagrees with zlib\n");
        return 1;
    }
    const std::vector<std::uint8_t> memory = randomBytes(kMemorySize);

    const auto fileBytes = static_cast<std::int64_t>(kFileSize);
    const auto memoryBytes = static_cast<std::int64_t>(kMemorySize);
    benchmark::RegisterBenchmark("FileCrcHex",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         benchmark::DoNotOptimize(velmarin::FileCrcHex(path));
                                     }
                                     // Byte counts let the library print throughput beside each
                                     // time.
                                     state.SetBytesProcessed(state.iterations() * fileBytes);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(7);
    benchmark::RegisterBenchmark("ZlibFileCrc",
                                 [&](benchmark::State& state) {
                                     for (auto _ : state) {
                                         benchmark::DoNotOptimize(zlibFileCrcHex(path));
                                     }
                                     state.SetBytesProcessed(state.iterations() * fileBytes);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(7);
    benchmark::RegisterBenchmark("ArrayCrc", [&](benchmark::State& state) {
        // Built outside the timed loop so its construction is not charged to the CRC.
        const velmarin::cCRC32 crc;
        for (auto _ : state) {
            benchmark::DoNotOptimize(crc.GetByteArrayCrc32(memory));
        }
        state.SetBytesProcessed(state.iterations() * memoryBytes);
    })->Repetitions(7);
    benchmark::RegisterBenchmark("ZlibArrayCrc", [&](benchmark::State& state) {
        for (auto _ : state) {
            // 16 MiB fits in uInt, so the whole buffer goes to crc32 in one call.
            benchmark::DoNotOptimize(crc32(0, memory.data(), static_cast<uInt>(memory.size())));
        }
        state.SetBytesProcessed(state.iterations() * memoryBytes);
    })->Repetitions(7);

    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "FileCrcHex", "ZlibFileCrc");
    printRatio(reporter, "ArrayCrc", "ZlibArrayCrc");
    benchmark::Shutdown();
    return 0;
}
