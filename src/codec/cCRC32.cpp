#include "codec/cCRC32.h"

#include "codec/cBinaryFileStream.h"

#include <array>
#include <cstring>
#include <vector>

namespace velmarin {
namespace {

constexpr std::size_t kSlices = 8;
constexpr std::int32_t kBlockSize = 8192;

using Tables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// Table 0 is the classic byte-at-a-time table; table k advances a byte by k more zero bytes,
// which lets the loop fold eight input bytes per step (slicing-by-8).
constexpr Tables makeTables() {
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        tables[0][n] = c;
    }
    for (std::size_t n = 0; n < 256; ++n) {
        for (std::size_t k = 1; k < kSlices; ++k) {
            const std::uint32_t previous = tables[k - 1][n];
            tables[k][n] = (previous >> 8) ^ tables[0][previous & 0xFFu];
        }
    }
    return tables;
}

constexpr Tables kTables = makeTables();

std::uint32_t loadLittleEndian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

std::uint32_t cCRC32::update(std::uint32_t reg, const std::uint8_t* data, std::size_t size) {
    while (size >= kSlices) {
        const std::uint32_t low = loadLittleEndian32(data) ^ reg;
        const std::uint32_t high = loadLittleEndian32(data + 4);
        reg = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^
              kTables[5][(low >> 16) & 0xFFu] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFFu] ^
              kTables[2][(high >> 8) & 0xFFu] ^ kTables[1][(high >> 16) & 0xFFu] ^
              kTables[0][high >> 24];
        data += kSlices;
        size -= kSlices;
    }
    for (; size > 0; --size, ++data) {
        reg = (reg >> 8) ^ kTables[0][(*data ^ reg) & 0xFFu];
    }
    return reg;
}

std::int32_t cCRC32::GetByteArrayCrc32(std::span<const std::uint8_t> bytes) const {
    return static_cast<std::int32_t>(~update(0xFFFFFFFFu, bytes.data(), bytes.size()));
}

std::int32_t cCRC32::GetFileCrc32(cBinaryFileStream& stream) const {
    std::vector<std::uint8_t> buffer(kBlockSize);
    std::uint32_t reg = 0xFFFFFFFFu;
    for (;;) {
        const std::int32_t delivered = stream.Read(buffer, kBlockSize);
        if (delivered <= 0) {
            break;
        }
        reg = update(reg, buffer.data(), static_cast<std::size_t>(delivered));
    }
    return static_cast<std::int32_t>(~reg);
}

std::string FileCrcHex(const std::string& path) {
    cBinaryFileStream stream;
    stream.File(path);
    const auto crc = static_cast<std::uint32_t>(cCRC32().GetFileCrc32(stream));
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    std::uint32_t rest = crc;
    do {
        hex.insert(hex.begin(), kDigits[rest & 0xFu]);
        rest >>= 4;
    } while (rest != 0);
    return hex;
}

} // namespace velmarin
