#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// What a signed release adds beside the manifest: the signature file served next to the
// update file and the publisher's keys that a deployment names. The manifest's own new keys
// are manifest rules (ManifestRules.h).

// The signature file's address: the update file's + this.
inline constexpr const char* kSignatureSuffix = ".sig";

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

} // namespace velmarin
