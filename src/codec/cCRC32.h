#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace velmarin {

class cBinaryFileStream;

// CRC-32 of ISO-HDLC / IEEE 802.3 / zlib (reflected polynomial 0xEDB88320), returned as the
// signed 32-bit number with the same bits.
class cCRC32 {
public:
    std::int32_t GetByteArrayCrc32(std::span<const std::uint8_t> bytes) const;
    // Everything the stream still delivers, read in blocks of 8192 bytes.
    std::int32_t GetFileCrc32(cBinaryFileStream& stream) const;

    // The raw register step, for callers that feed data in pieces: start with 0xFFFFFFFF and
    // complement the final register.
    static std::uint32_t update(std::uint32_t reg, const std::uint8_t* data, std::size_t size);
};

// CRC-32 of a whole file as upper-case hexadecimal without leading zeros ("0" for 0). Errors
// opening the file (53 for a missing one) reach the caller.
std::string FileCrcHex(const std::string& path);

} // namespace velmarin
