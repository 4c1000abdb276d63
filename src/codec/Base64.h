#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// Base64 with the RFC 4648 alphabet and "=" padding. Encoded text longer than 76 characters
// is cut into lines of 76, each complete line followed by CR LF. clsRC4 offers the same
// operations as members; these are here for code that needs Base64 without a cipher.

// An empty array gives an empty text.
std::string EncodeArray64(std::span<const std::uint8_t> bytes);
std::string Encode64(std::string_view sInput);

// Lenient by design, because stored update files depend on it: CR LF pairs and every "="
// are dropped wherever they stand; any other character outside the alphabet (a lone CR or
// LF, a space) decodes as 0, like "A". A final lone character yields one extra 0 byte.
std::vector<std::uint8_t> DecodeArray64(std::string_view sInput);
std::string Decode64(std::string_view sInput);

} // namespace velmarin
