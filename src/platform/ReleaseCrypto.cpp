/*
 * Turns SHA-256 digests into lower-case hex, for bytes in memory or for a file read in 64 KiB
 * pieces.
 */
#include "platform/ReleaseCrypto.h"

#include <fstream>
#include <vector>

namespace velmarin {

std::string LowerHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // High nibble first: byte 0x3c gives "3c".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

std::string Sha256Hex(const ReleaseCrypto& crypto, std::string_view bytes) {
    auto sha = crypto.newSha256();
    sha->update(bytes);
    return LowerHex(sha->finish());
}

std::optional<std::string> FileSha256Hex(const ReleaseCrypto& crypto, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    auto sha = crypto.newSha256();
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read may fill less of the buffer, or none of it, and gcount gives the exact
        // count to hash.
        sha->update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    // The loop also ends on a read error; only a stop at end of file gives a digest.
    if (!in.eof())
        return std::nullopt;
    return LowerHex(sha->finish());
}

} // namespace velmarin
