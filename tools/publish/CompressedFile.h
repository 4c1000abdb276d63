#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmarin::publish {

// The largest file a compressed download can stand for: its length field is 32-bit signed.
inline constexpr std::uint64_t kMaxExpandedLength = 0x7FFFFFFF;

// Writes `target` in the compressed download format: the source's length as 4 bytes
// little-endian, then the zlib stream of its bytes (the stream compress2 makes at the best
// level, produced piecewise so memory stays flat). Returns what went wrong, or nothing.
std::optional<std::string> writeCompressedFile(const std::string& source,
                                               const std::string& target);

} // namespace velmarin::publish
