#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// The pieces a signed release adds to the wire: the signature file served beside the update
// file, the manifest's inert section "Release" and each component's digests. Old launchers
// read none of them.
namespace signed_release {

inline constexpr const char* kSignatureSuffix = ".sig"; // "/Update.ini" + this
inline constexpr const char* kSection = "Release";
inline constexpr const char* kSerial = "Serial";
inline constexpr const char* kExpires = "Expires";
inline constexpr const char* kSha256 = "Sha256";                   // of the download as served
inline constexpr const char* kInstalledSha256 = "InstalledSha256"; // of the installed file

} // namespace signed_release

// Strict Base64 (RFC 4648 alphabet, "=" padding only at the end, no line breaks) of exactly
// `size` bytes; nothing otherwise. The lenient decoder of the update file must not be used
// here: it reads any stray character as data.
std::optional<std::string> DecodeExactBase64(std::string_view text, std::size_t size);
// Base64 in one line, without the 76-character line breaks of the update file.
std::string EncodeOneLineBase64(std::string_view bytes);

// The signature file: Base64 of the 64-byte r || s signature; blanks and line ends around it
// are ignored.
std::optional<std::string> ReadSignatureFile(std::string_view text);
std::string WriteSignatureFile(std::string_view signature);

// The deployment value ReleaseKey: one or two Base64 public keys (65-byte uncompressed
// points) separated by a comma, blanks ignored. Empty text: no key (unsigned releases).
// Nothing when the text is not that form.
std::optional<std::vector<std::string>> ReadReleaseKeys(std::string_view text);

// Serial: a decimal integer, blanks around it ignored.
std::optional<std::uint64_t> ReadSerial(std::string_view text);

// Expires: "YYYY-MM-DDTHH:MM:SSZ" (UTC), as seconds since 1970-01-01T00:00:00Z.
std::optional<std::int64_t> ReadExpires(std::string_view text);
std::string WriteExpires(std::int64_t secondsSinceEpoch);

} // namespace velmarin
