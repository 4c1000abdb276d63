#include "codec/Decompression.h"

#include "codec/ErrnoNumbers.h"
#include "codec/Num.h"
#include "codec/NumberedError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include <zlib.h>

namespace velmarin {

namespace {

constexpr const char* kExpandFile = "ExpandFile";
constexpr const char* kUncompressString = "UncompressString";

// A text item is padded to its length field, so that length is allocated whatever the
// stream holds; beyond this a forged field would only exhaust memory.
constexpr double kMaxTextLength = 256.0 * 1024 * 1024;

// inflate copies the last 32 KiB of every output buffer into its window, so a large output
// buffer keeps that copy small against the data itself.
constexpr std::size_t kInputChunk = 64 * 1024;
constexpr std::size_t kOutputChunk = 1024 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Owns an inflate state so that every exit path releases it.
class Inflater {
public:
    Inflater() {
        if (inflateInit(&m_stream) != Z_OK)
            throw NumberedError::app(4, kExpandFile, "Insufficient memory to uncompress file");
    }
    ~Inflater() { inflateEnd(&m_stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    z_stream* operator->() { return &m_stream; }
    z_stream* get() { return &m_stream; }

private:
    z_stream m_stream{};
};

NumberedError fileError(int errorNumber) {
    return NumberedError::runtime(errnoErrorNumber(errorNumber, true), kExpandFile);
}

// Runs a step of the target's writer; its failures are ExpandFile's.
template <class Step> auto asExpandFile(Step step) {
    try {
        return step();
    } catch (const NumberedError& error) {
        throw NumberedError(error.number(), kExpandFile, error.description());
    }
}

NumberedError corruptFile() {
    return NumberedError::app(3, kExpandFile, "Cannot uncompress corrupt data");
}

std::uint32_t readLittleEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

} // namespace

std::uint64_t ExpandCapacity(std::int32_t expandedLength) {
    const double n = expandedLength;
    // nearbyint rounds halves to even in the default rounding mode, as the classic runtime does.
    return static_cast<std::uint64_t>(std::nearbyint(n * 0.01 + n + 12));
}

void ExpandFile(const std::string& sourcePath, const std::string& targetPath, FileStager& files) {
    File source(std::fopen(sourcePath.c_str(), "rb"));
    if (!source)
        throw fileError(errno);

    std::array<unsigned char, 4> header{};
    if (std::fread(header.data(), 1, header.size(), source.get()) != header.size())
        throw corruptFile();
    const auto expandedLength = static_cast<std::int32_t>(readLittleEndian32(header.data()));
    if (expandedLength < 0)
        throw corruptFile();
    const std::uint64_t capacity = ExpandCapacity(expandedLength);

    Inflater inflater;
    const std::unique_ptr<StagedFile> target =
        asExpandFile([&] { return files.stageFile(targetPath); });

    const auto input = std::make_unique_for_overwrite<std::array<unsigned char, kInputChunk>>();
    const auto output = std::make_unique_for_overwrite<std::array<unsigned char, kOutputChunk>>();
    std::uint64_t written = 0;
    for (int result = Z_OK; result != Z_STREAM_END;) {
        if (inflater->avail_in == 0) {
            const std::size_t got = std::fread(input->data(), 1, input->size(), source.get());
            if (got == 0) {
                if (std::ferror(source.get()))
                    throw NumberedError::runtime(err::DeviceIoError, kExpandFile);
                throw corruptFile(); // the stream stops before its end
            }
            inflater->next_in = input->data();
            inflater->avail_in = static_cast<uInt>(got);
        }
        inflater->next_out = output->data();
        inflater->avail_out = static_cast<uInt>(output->size());
        result = inflate(inflater.get(), Z_NO_FLUSH);
        if (result == Z_MEM_ERROR)
            throw NumberedError::app(4, kExpandFile, "Insufficient memory to uncompress file");
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw corruptFile();

        const std::size_t produced = output->size() - inflater->avail_out;
        if (written + produced > capacity)
            throw NumberedError::app(5, kExpandFile,
                                     "Insufficient space in output buffer to uncompress file");
        asExpandFile([&] {
            target->write(reinterpret_cast<const char*>(output->data()), produced);
            return 0;
        });
        written += produced;
    }
    asExpandFile([&] {
        target->commit();
        return 0;
    });
}

std::string UncompressString(const std::string& compressed) {
    const double length = std::nearbyint(Num(compressed));
    if (length < 0)
        throw NumberedError::runtime(err::InvalidProcedureCall, kUncompressString);
    if (length > kMaxTextLength)
        throw NumberedError::app(4, kUncompressString, "Insufficient memory to uncompress string");
    const auto size = static_cast<std::size_t>(length);

    // The digits of the length and the one separator after them.
    const std::size_t dataStart = std::to_string(size).size() + 1;
    const std::string data = dataStart < compressed.size() ? compressed.substr(dataStart) : "";

    int result = Z_OK;
    std::string output;
    try {
        output.assign(size, ' ');
        // zlib's lengths are 32 bits wide on Windows. The output fits (kMaxTextLength); a
        // longer input cannot hold a stream that short, and the stream ends before the cut.
        uLongf outputLength = static_cast<uLongf>(size);
        const auto inputLength = static_cast<uLong>(
            std::min<std::size_t>(data.size(), std::numeric_limits<uLong>::max()));
        result = uncompress(reinterpret_cast<Bytef*>(output.data()), &outputLength,
                            reinterpret_cast<const Bytef*>(data.data()), inputLength);
    } catch (const std::bad_alloc&) {
        result = Z_MEM_ERROR;
    }
    switch (result) {
    case Z_OK:
        return output;
    case Z_MEM_ERROR:
        throw NumberedError::app(4, kUncompressString, "Insufficient memory to uncompress string");
    case Z_BUF_ERROR:
        throw NumberedError::app(5, kUncompressString,
                                 "Insufficient space in output buffer to uncompress string");
    case Z_DATA_ERROR:
        throw NumberedError::app(3, kUncompressString, "Cannot uncompress corrupt data");
    default:
        throw NumberedError::app(std::abs(result), kUncompressString,
                                 "Unknown error during uncompress operation");
    }
}

} // namespace velmarin
