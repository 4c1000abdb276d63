#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

// SHA-256 and the check of ECDSA P-256 signatures over SHA-256, from the platform's own
// crypto library. The launcher only verifies; signing lives in the release tool.
class ReleaseCrypto {
public:
    static constexpr std::size_t kDigestSize = 32;
    static constexpr std::size_t kPublicKeySize = 65; // uncompressed point: 0x04, x, y
    static constexpr std::size_t kSignatureSize = 64; // r || s, each 32 bytes big-endian

    // A running SHA-256, fed piecewise so that large files never sit in memory whole.
    class Sha256 {
    public:
        virtual ~Sha256() = default;
        virtual void update(std::string_view bytes) = 0;
        // The 32-byte digest; the object is spent afterwards.
        virtual std::string finish() = 0;
    };

    virtual ~ReleaseCrypto() = default;

    virtual std::unique_ptr<Sha256> newSha256() const = 0;

    // True only when `signature` (r || s) is a valid signature of `message` by `publicKey`.
    // A malformed key or signature is false, never an exception.
    virtual bool verifySignature(std::string_view publicKey, std::string_view message,
                                 std::string_view signature) const = 0;
};

// Lower-case hexadecimal of bytes (digests are written so in the manifest).
std::string LowerHex(std::string_view bytes);

// SHA-256 of the bytes, as lower-case hexadecimal.
std::string Sha256Hex(const ReleaseCrypto& crypto, std::string_view bytes);

// SHA-256 of a whole file, read piecewise, as lower-case hexadecimal; nothing when the file
// cannot be read to its end.
std::optional<std::string> FileSha256Hex(const ReleaseCrypto& crypto, const std::string& path);

} // namespace velmarin
