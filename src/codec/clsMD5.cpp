/*
 * Computes MD5 digests. CalculateMD5 resets the state and passes each full 64-byte block straight
 * from the caller's memory to transform. It then builds one or two padded final blocks in m_block
 * and prints the four state words as hex. transform is the compression step that mixes one block
 * into m_state.
 */
#include "codec/clsMD5.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace velmarin {
namespace {

// T[i] = floor(abs(sin(i + 1)) * 2^32), RFC 1321 section 3.4.
constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::array<int, 16> kShifts = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

} // namespace

void clsMD5::transform(const std::uint8_t* block) {
    std::array<std::uint32_t, 16> x{};
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::uint8_t* p = block + i * 4;
        // Words are read little-endian: the bytes 00 01 02 03 become 0x03020100.
        x[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    std::uint32_t a = m_state[0];
    std::uint32_t b = m_state[1];
    std::uint32_t c = m_state[2];
    std::uint32_t d = m_state[3];
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        std::size_t word = 0;
        // The 64 steps form four rounds of 16. Each round has its own mixing function and its own
        // order for picking message words.
        switch (i / 16) {
        case 0:
            f = (b & c) | (~b & d);
            word = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // For example, i = 16 gives (80 + 1) % 16 = 1, and i = 17 gives 86 % 16 = 6.
            word = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * i) % 16;
            break;
        }
        const std::uint32_t sum = a + f + kSine[i] + x[word];
        // The registers rotate so that each step's result lands in b and the old b, c and d move
        // one place along.
        a = d;
        d = c;
        c = b;
        // The shift row is the round and the column is i % 4. For example, i = 17 gives kShifts[4
        // + 1] = 9.
        b = b + std::rotl(sum, kShifts[(i / 16) * 4 + i % 4]);
    }
    // The block's result is added to the state it started from, with each word wrapping modulo
    // 2^32.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

std::string clsMD5::CalculateMD5(std::string_view strMessage) {
    m_state = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    m_byteCount = strMessage.size();

    const auto* data = reinterpret_cast<const std::uint8_t*>(strMessage.data());
    std::size_t rest = strMessage.size();
    // Full blocks are hashed in place; only the tail of fewer than 64 bytes is copied into
    // m_block.
    for (; rest >= m_block.size(); rest -= m_block.size(), data += m_block.size()) {
        transform(data);
    }

    // Padding: 0x80, zeros up to 56 modulo 64, then the length in bits, little-endian.
    m_block.fill(0);
    std::memcpy(m_block.data(), data, rest);
    // rest is always below 64 here, so the 0x80 marker fits in the block.
    m_block[rest] = 0x80;
    // The length needs bytes 56 to 63. For rest = 56 the marker fills byte 56, so one more
    // all-zero block carries the length. For rest = 55 everything fits in one block.
    if (rest >= 56) {
        transform(m_block.data());
        m_block.fill(0);
    }
    const std::uint64_t bits = m_byteCount * 8;
    for (std::size_t i = 0; i < 8; ++i) {
        m_block[56 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    transform(m_block.data());

    constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    // Each state word is printed low byte first, so a word of 0x67452301 prints as "01234567".
    for (const std::uint32_t word : m_state) {
        for (int shift = 0; shift < 32; shift += 8) {
            const auto byte = static_cast<std::uint8_t>(word >> shift);
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 0xFu];
        }
    }
    return hex;
}

std::string TextMD5(std::string_view text) {
    return clsMD5().CalculateMD5(text);
}

} // namespace velmarin
