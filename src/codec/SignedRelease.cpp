/*
 * Reads and writes the text forms of a signed release: a strict Base64 decoder that accepts only
 * the single canonical spelling of a fixed number of bytes, a one-line encoder, the signature
 * file, and the comma-separated release key list. Both readers trim blanks with trimmed before
 * decoding. DecodeExactBase64 checks its own result by re-encoding it through EncodeOneLineBase64.
 */
#include "codec/SignedRelease.h"

#include "codec/Base64.h"
#include "codec/TextCompare.h"

namespace velmarin {
namespace {

constexpr std::size_t kPublicKeySize = 65;
constexpr std::size_t kSignatureSize = 64;
constexpr std::size_t kMaxReleaseKeys = 2;
constexpr std::string_view kBlanks = " \t\r\n";

bool isBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

} // namespace

std::optional<std::string> DecodeExactBase64(std::string_view text, std::size_t size) {
    // For 64 bytes: (66 / 3) * 4 = 88 letters, and padding (3 - 1) % 3 = 2 "=" signs. For 65
    // bytes: still 88 letters, with 1 "=".
    const std::size_t length = (size + 2) / 3 * 4;
    const std::size_t padding = (3 - size % 3) % 3;
    if (text.size() != length)
        return std::nullopt;
    for (std::size_t i = 0; i < length; ++i) {
        // Only the last `padding` positions must be "="; every earlier position must be an
        // alphabet letter, so a "=" in the middle fails.
        const bool pad = i >= length - padding;
        if (pad ? text[i] != '=' : !isBase64Letter(text[i]))
            return std::nullopt;
    }
    // Decode64 is lenient, but the loop above has already restricted the input to alphabet letters
    // and trailing padding.
    std::string bytes = Decode64(text);
    // Unused low bits of the last letter must be zero, so that bytes have one spelling.
    if (bytes.size() != size || EncodeOneLineBase64(bytes) != text)
        return std::nullopt;
    return bytes;
}

std::string EncodeOneLineBase64(std::string_view bytes) {
    std::string text = Encode64(bytes);
    // Encode64 breaks its output into lines; dropping every CR and LF gives the single-line form.
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

std::optional<std::string> ReadSignatureFile(std::string_view text) {
    // Blanks and a trailing line end around the Base64 are trimmed; anything inside it fails the
    // strict decode.
    return DecodeExactBase64(trimmed(text, kBlanks), kSignatureSize);
}

std::string WriteSignatureFile(std::string_view signature) {
    return EncodeOneLineBase64(signature);
}

std::optional<std::vector<std::string>> ReadReleaseKeys(std::string_view text) {
    std::vector<std::string> keys;
    // Text that is empty or only blanks gives an empty list, which is not a failure.
    if (trimmed(text, kBlanks).empty())
        return keys;
    while (true) {
        // When no comma is left, substr(0, npos) takes the whole remaining text as the last key.
        const std::size_t comma = text.find(',');
        const auto key = DecodeExactBase64(trimmed(text.substr(0, comma), kBlanks), kPublicKeySize);
        // An empty item (",," or a trailing comma) fails to decode, and so does a third key.
        if (!key || keys.size() == kMaxReleaseKeys)
            return std::nullopt;
        keys.push_back(*key);
        if (comma == std::string_view::npos)
            return keys;
        text.remove_prefix(comma + 1);
    }
}

} // namespace velmarin
