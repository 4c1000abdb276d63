/*
 * Streams a source file into the compressed download format. The source's size is checked against
 * the 32-bit limit, the 4-byte little-endian length is written, and then the file passes through
 * zlib at best compression in 64 KiB blocks. Everything goes into a staged file that is committed
 * only once the whole stream was written. Problems come back as text, and NumberedErrors from
 * staging become "cannot write".
 */
#include "publish/CompressedFile.h"

#include "codec/NumberedError.h"
#include "platform/posix/PosixFileSystem.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <zlib.h>

namespace velmarin::publish {
namespace {

// Deleter that lets unique_ptr close the FILE on every return path.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Owns a z_stream for its lifetime: deflateEnd runs only if deflateInit succeeded. Copying is
// deleted, so the stream is never ended twice.
class Deflater {
public:
    Deflater() { m_ready = deflateInit(&m_stream, Z_BEST_COMPRESSION) == Z_OK; }
    ~Deflater() {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    bool ready() const { return m_ready; }
    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

} // namespace

std::optional<std::string> writeCompressedFile(const std::string& source,
                                               const std::string& target) {
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(source, ec);
    if (ec)
        return "cannot read " + source + ": " + ec.message();
    // Tested before the file is opened or anything is staged, so an oversized source leaves no
    // file behind.
    if (length > kMaxExpandedLength)
        return source + " is larger than 2 GiB, too large for a compressed download";
    File in(std::fopen(source.c_str(), "rb"));
    if (!in)
        return "cannot read " + source;
    // Written beside the target and renamed in when whole.
    PosixFileSystem files;
    std::unique_ptr<StagedFile> out;
    // Every write goes through put, which turns a NumberedError into false. The staged file is
    // created on the first call, which is the header write.
    const auto put = [&](const unsigned char* data, std::size_t size) {
        try {
            if (!out)
                out = files.stageFile(target);
            out->write(reinterpret_cast<const char*>(data), size);
            return true;
        } catch (const NumberedError&) {
            return false;
        }
    };

    // The length was checked to be at most kMaxExpandedLength, so it fits in 32 bits unchanged.
    // For example, 300000 is 0x000493E0 and is written as the bytes E0 93 04 00.
    const auto size = static_cast<std::uint32_t>(length);
    const std::array<unsigned char, 4> header{
        static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
        static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
    bool written = put(header.data(), header.size());

    Deflater deflater;
    if (!deflater.ready())
        return "zlib could not start";
    z_stream& stream = deflater.stream();
    std::array<unsigned char, 65536> input{};
    std::array<unsigned char, 65536> output{};
    int status = Z_OK;
    // A short read marks the last block and selects Z_FINISH. A file whose length is an exact
    // multiple of 65536 finishes with one extra read of zero bytes.
    while (written && status != Z_STREAM_END) {
        const std::size_t got = std::fread(input.data(), 1, input.size(), in.get());
        if (std::ferror(in.get()))
            return "cannot read " + source;
        const bool last = got < input.size();
        stream.next_in = input.data();
        stream.avail_in = static_cast<uInt>(got);
        // Keeps calling deflate while it fills the whole output buffer, since more output may
        // still be pending for the same input.
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR)
                return "zlib failed on " + source;
            const std::size_t produced = output.size() - stream.avail_out;
            written = written && put(output.data(), produced);
        } while (written && status != Z_STREAM_END && stream.avail_out == 0);
    }
    // Commit runs only when every piece was written, and in that case the header write has already
    // created `out`.
    try {
        if (written)
            out->commit();
    } catch (const NumberedError&) {
        written = false;
    }
    if (!written)
        return "cannot write " + target;
    return std::nullopt;
}

} // namespace velmarin::publish
