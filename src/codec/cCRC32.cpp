#include "codec/cCRC32.h"

#include "codec/cBinaryFileStream.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace velmarin {
namespace {

constexpr std::int32_t kBlockSize = 8192;

// Braided CRC: five lanes of eight-byte words run side by side, so the table lookups of one
// lane do not wait for the others'. A plain slicing loop chains every step on the previous
// register and runs at well under half the speed.
constexpr std::size_t kLanes = 5;
constexpr std::size_t kWord = 8;
constexpr std::size_t kStride = kLanes * kWord;

using Table = std::array<std::uint32_t, 256>;

constexpr Table makeByteTable() {
    Table table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr Table kByteTable = makeByteTable();

constexpr std::uint32_t feedZeroBytes(std::uint32_t reg, std::size_t count) {
    for (; count > 0; --count) {
        reg = (reg >> 8) ^ kByteTable[reg & 0xFFu];
    }
    return reg;
}

// kBraid[k][n]: what byte value n at position k of a lane's word contributes to the start of
// the same lane's next word, one stride later.
constexpr std::array<Table, kWord> makeBraidTables() {
    std::array<Table, kWord> tables{};
    for (std::size_t k = 0; k < kWord; ++k) {
        for (std::size_t n = 0; n < 256; ++n) {
            tables[k][n] = feedZeroBytes(kByteTable[n], kWord - 1 - k + (kLanes - 1) * kWord);
        }
    }
    return tables;
}

constexpr std::array<Table, kWord> kBraid = makeBraidTables();

std::uint64_t loadLittleEndian64(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        return word;
    } else {
        std::uint64_t word = 0;
        for (std::size_t k = kWord; k > 0; --k) {
            word = word << 8 | p[k - 1];
        }
        return word;
    }
}

std::uint32_t braidStep(std::uint64_t word) {
    std::uint32_t reg = kBraid[0][word & 0xFFu];
#pragma GCC unroll 8
    for (std::size_t k = 1; k < kWord; ++k) {
        reg ^= kBraid[k][(word >> (8 * k)) & 0xFFu];
    }
    return reg;
}

// Eight bytes through the plain byte loop, the register already folded into the word.
std::uint32_t wordStep(std::uint64_t word) {
    for (std::size_t k = 0; k < kWord; ++k) {
        word = (word >> 8) ^ kByteTable[word & 0xFFu];
    }
    return static_cast<std::uint32_t>(word);
}

} // namespace

std::uint32_t cCRC32::update(std::uint32_t reg, const std::uint8_t* data, std::size_t size) {
    if (size >= kStride) {
        std::size_t strides = size / kStride;
        std::array<std::uint32_t, kLanes> lanes{reg};
        for (; strides > 1; --strides, data += kStride, size -= kStride) {
            std::array<std::uint64_t, kLanes> words{};
#pragma GCC unroll 5
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                words[lane] = lanes[lane] ^ loadLittleEndian64(data + lane * kWord);
            }
#pragma GCC unroll 5
            for (std::size_t lane = 0; lane < kLanes; ++lane) {
                lanes[lane] = braidStep(words[lane]);
            }
        }
        // The last stride joins the lanes into one register again.
        reg = 0;
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            reg = wordStep(reg ^ lanes[lane] ^ loadLittleEndian64(data + lane * kWord));
        }
        data += kStride;
        size -= kStride;
    }
    for (; size > 0; --size, ++data) {
        reg = (reg >> 8) ^ kByteTable[(*data ^ reg) & 0xFFu];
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
