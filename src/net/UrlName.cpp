/*
 * Encodes each byte on its own, so a multi-byte UTF-8 character becomes several escapes.
 */
#include "net/UrlName.h"

namespace velmarin {

std::string UrlEncodedName(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '#' || c == '?' || c == '%') {
            encoded += '%';
            // High half-byte first, then low: a blank, 0x20, becomes %20.
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

} // namespace velmarin
