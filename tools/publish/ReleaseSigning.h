#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin::publish {

// The publisher's ECDSA P-256 key. Signing happens only here, never in the launcher.
class SigningKey {
public:
    ~SigningKey();
    SigningKey(SigningKey&&) noexcept;
    SigningKey& operator=(SigningKey&&) noexcept;

    // A new key written to `path` as PEM with mode 0600; an existing file is never replaced.
    static std::optional<SigningKey> generate(const std::string& path, std::string& problem);
    // The key of a PEM file that `generate` wrote (or any P-256 private key in PEM).
    static std::optional<SigningKey> load(const std::string& path, std::string& problem);

    // The 65-byte uncompressed public point.
    std::string publicKey() const;
    // The 64-byte r || s signature of `message` (SHA-256, then ECDSA).
    std::string sign(std::string_view message) const;

private:
    struct Handle;
    explicit SigningKey(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};

// The one-line Base64 form of a public key that the deployment value ReleaseKey takes.
std::string publicKeyText(const SigningKey& key);

// The default Serial and Expires of a build: now in seconds, and now plus one year.
std::uint64_t defaultSerial();
std::int64_t defaultExpires();

} // namespace velmarin::publish
