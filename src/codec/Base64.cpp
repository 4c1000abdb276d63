/*
 * Converts bytes to Base64 text and back. Encoding packs each three bytes into a 24-bit group,
 * reads it as four 6-bit indexes into kAlphabet, and pads a one- or two-byte tail with "=";
 * wrapLines then cuts the result into lines. Decoding maps every kept character through kDecode to
 * a 6-bit value, then rebuilds bytes from groups of four values plus a shorter tail. The string
 * versions reinterpret chars as bytes and back.
 */
#include "codec/Base64.h"

#include <array>
#include <cstddef>

namespace velmarin {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 76;

// Entries for characters outside the alphabet stay 0, so those characters decode like 'A'.
constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t value = 0; value < kAlphabet.size(); ++value) {
        table[static_cast<unsigned char>(kAlphabet[value])] = static_cast<std::uint8_t>(value);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

std::string wrapLines(const std::string& unwrapped) {
    // Text of 76 characters or fewer comes back unchanged, so line breaks start only at 77
    // characters.
    if (unwrapped.size() <= kLineLength) {
        return unwrapped;
    }
    std::string wrapped;
    wrapped.reserve(unwrapped.size() + (unwrapped.size() / kLineLength + 1) * 2);
    for (std::size_t start = 0; start < unwrapped.size(); start += kLineLength) {
        const std::size_t length = std::min(kLineLength, unwrapped.size() - start);
        wrapped.append(unwrapped, start, length);
        // Only full lines get CR LF: 152 characters end with CR LF after both lines, while 153
        // leave a final one-character line with none.
        if (length == kLineLength) {
            wrapped += "\r\n";
        }
    }
    return wrapped;
}

} // namespace

std::string EncodeArray64(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Each byte is promoted to int before the shift, so no high bits are lost. The bytes 0x4D
        // 0x61 0x6E give the indexes 19, 22, 5 and 46, which is "TWFu".
        const std::uint32_t group = static_cast<std::uint32_t>(bytes[i] << 16) |
                                    static_cast<std::uint32_t>(bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One leftover byte gives two characters and "==", two give three characters and "="; a single
    // 0x4D gives "TQ==".
    if (rest > 0) {
        const std::uint32_t group =
            static_cast<std::uint32_t>(bytes[i] << 16) |
            (rest == 2 ? static_cast<std::uint32_t>(bytes[i + 1] << 8) : 0u);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return wrapLines(text);
}

std::string Encode64(std::string_view sInput) {
    return EncodeArray64(
        std::span(reinterpret_cast<const std::uint8_t*>(sInput.data()), sInput.size()));
}

std::vector<std::uint8_t> DecodeArray64(std::string_view sInput) {
    std::vector<std::uint8_t> values;
    values.reserve(sInput.size());
    for (std::size_t i = 0; i < sInput.size(); ++i) {
        const char c = sInput[i];
        if (c == '=') {
            continue;
        }
        if (c == '\r' && i + 1 < sInput.size() && sInput[i + 1] == '\n') {
            ++i;
            continue;
        }
        values.push_back(kDecode[static_cast<unsigned char>(c)]);
    }

    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() / 4 * 3 + 3);
    std::size_t i = 0;
    for (; i + 4 <= values.size(); i += 4) {
        // The cast keeps only the low 8 bits, which drops the bits shifted out to the left.
        bytes.push_back(static_cast<std::uint8_t>(values[i] << 2 | values[i + 1] >> 4));
        bytes.push_back(static_cast<std::uint8_t>(values[i + 1] << 4 | values[i + 2] >> 2));
        bytes.push_back(static_cast<std::uint8_t>(values[i + 2] << 6 | values[i + 3]));
    }
    // "TQ" left over after dropping "==" gives the values 19 and 16, so the byte is 19<<2 | 16>>4
    // = 77 = 0x4D.
    switch (values.size() - i) {
    case 1:
        // Six bits make no byte; the stored decoder still ended with one.
        bytes.push_back(0);
        break;
    case 2:
        bytes.push_back(static_cast<std::uint8_t>(values[i] << 2 | values[i + 1] >> 4));
        break;
    case 3:
        bytes.push_back(static_cast<std::uint8_t>(values[i] << 2 | values[i + 1] >> 4));
        bytes.push_back(static_cast<std::uint8_t>(values[i + 1] << 4 | values[i + 2] >> 2));
        break;
    default:
        break;
    }
    return bytes;
}

std::string Decode64(std::string_view sInput) {
    // Every decoded byte becomes one char, zero bytes included.
    const std::vector<std::uint8_t> bytes = DecodeArray64(sInput);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace velmarin
