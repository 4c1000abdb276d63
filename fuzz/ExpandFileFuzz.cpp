#include "FuzzFolder.h"
#include "codec/Decompression.h"
#include "codec/NumberedError.h"
#include "platform/posix/PosixFileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <zlib.h>

namespace {

// Random bytes seldom form a zlib stream, so an odd first byte asks for a real stream of the
// remaining bytes after a length field taken from the input, to reach the capacity rules.
std::string compressedFile(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    if (size < 5 || data[0] % 2 == 0)
        return raw;
    const std::string payload = raw.substr(5);
    uLongf streamSize = compressBound(payload.size());
    std::string stream(streamSize, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &streamSize,
              reinterpret_cast<const Bytef*>(payload.data()), payload.size(), data[0] % 10);
    stream.resize(streamSize);
    return raw.substr(1, 4) + stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = (velmarin::fuzz::fuzzFolder() / "input.comp").string();
    const auto target = (velmarin::fuzz::fuzzFolder() / "input").string();
    const std::string file = compressedFile(data, size);
    std::ofstream(source, std::ios::binary | std::ios::trunc) << file;
    try {
        velmarin::PosixFileSystem files;
        velmarin::ExpandFile(source, target, files);
        // Success never writes more than the length field grants.
        std::int32_t length = 0;
        std::memcpy(&length, file.data(), sizeof length); // success implies a whole header
        if (std::filesystem::file_size(target) > velmarin::ExpandCapacity(length))
            std::abort();
        std::filesystem::remove(target);
    } catch (const velmarin::NumberedError&) {
        // Failure leaves nothing behind.
        if (std::filesystem::exists(target) || std::filesystem::exists(target + ".expanding"))
            std::abort();
    }
    return 0;
}
