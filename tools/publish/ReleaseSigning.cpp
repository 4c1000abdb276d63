/*
 * Holds the publisher's P-256 key inside libcrypto and turns it into what a signed release
 * carries. generate or load builds a SigningKey whose Handle owns the EVP_PKEY and frees it when
 * the key is destroyed. publicKey and sign then read that key, and each returns an empty string on
 * any libcrypto failure, so callers must check for empty. publicKeyText Base64-encodes the point,
 * and the two defaults derive times from the system clock.
 */
#include "publish/ReleaseSigning.h"

#include "codec/SignedRelease.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

namespace velmarin::publish {
namespace {

// One 0x04 prefix byte followed by the 32-byte x and 32-byte y coordinates of an uncompressed
// P-256 point.
constexpr std::size_t kPointSize = 65;
// Width of one P-256 scalar, so r and s each take 32 bytes, padded at the front when shorter.
constexpr int kScalarSize = 32;

std::string opensslProblem(const std::string& what) {
    return what + " (libcrypto refused)";
}

} // namespace

// Owns the EVP_PKEY; with the default move operations, a moved-from SigningKey holds a null
// handle.
struct SigningKey::Handle {
    EVP_PKEY* key = nullptr;
    ~Handle() { EVP_PKEY_free(key); }
};

SigningKey::SigningKey(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
SigningKey::~SigningKey() = default;
SigningKey::SigningKey(SigningKey&&) noexcept = default;
SigningKey& SigningKey::operator=(SigningKey&&) noexcept = default;

std::optional<SigningKey> SigningKey::generate(const std::string& path, std::string& problem) {
    auto handle = std::make_unique<Handle>();
    // Generated before the file is opened, so a key failure leaves nothing on disk.
    handle->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!handle->key) {
        problem = opensslProblem("cannot make a P-256 key");
        return std::nullopt;
    }
    // Created with its final mode, so the private key is never readable by others.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem = "cannot create " + path + (errno == EEXIST ? ": it exists already" : "");
        return std::nullopt;
    }
    // If fdopen fails, the descriptor is still closed below through ::close rather than fclose.
    std::FILE* file = ::fdopen(fd, "w");
    const bool written =
        file && PEM_write_PrivateKey(file, handle->key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    const bool closed = file ? std::fclose(file) == 0 : ::close(fd) == 0;
    // A partly written file is removed, so a later generate on the same path is not refused by
    // O_EXCL.
    if (!written || !closed) {
        ::unlink(path.c_str());
        problem = "cannot write " + path;
        return std::nullopt;
    }
    return SigningKey(std::move(handle));
}

std::optional<SigningKey> SigningKey::load(const std::string& path, std::string& problem) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) {
        problem = "cannot read the signing key " + path;
        return std::nullopt;
    }
    auto handle = std::make_unique<Handle>();
    handle->key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    char group[64] = {};
    std::size_t groupLength = 0;
    // prime256v1 is libcrypto's group name for P-256; keys of any other type or curve are refused.
    if (!handle->key ||
        EVP_PKEY_get_utf8_string_param(handle->key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                       &groupLength) != 1 ||
        std::string(group) != "prime256v1") {
        problem = "the signing key " + path + " is not a P-256 private key in PEM";
        return std::nullopt;
    }
    return SigningKey(std::move(handle));
}

std::string SigningKey::publicKey() const {
    std::string point(kPointSize, '\0');
    std::size_t size = 0;
    // Fails, returning an empty string, if the encoding is not exactly 65 bytes, for example a
    // compressed point.
    if (EVP_PKEY_get_octet_string_param(m_handle->key, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY,
                                        reinterpret_cast<unsigned char*>(point.data()),
                                        point.size(), &size) != 1 ||
        size != kPointSize)
        return {};
    return point;
}

std::string SigningKey::sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t derSize = 0;
    // The first call passes no buffer and only reports an upper bound on the DER size.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, m_handle->key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &derSize,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        return {};
    std::string der(derSize, '\0');
    // This call lowers derSize to the real length, and the parse below reads only that many bytes.
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &derSize,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        return {};
    // libcrypto signs in DER; the wire carries r || s, the form CNG verifies.
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(
        d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(derSize)), ECDSA_SIG_free);
    if (!sig)
        return {};
    std::string rs(2 * kScalarSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(rs.data());
    // BN_bn2binpad left-pads with zeros, so an r that fits in 31 bytes still fills its full
    // 32-byte half.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), out, kScalarSize) != kScalarSize ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), out + kScalarSize, kScalarSize) != kScalarSize)
        return {};
    return rs;
}

std::string publicKeyText(const SigningKey& key) {
    return EncodeOneLineBase64(key.publicKey());
}

// Seconds since the Unix epoch, so later builds get larger serials.
std::uint64_t defaultSerial() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

std::int64_t defaultExpires() {
    // 365 × 86400 = 31,536,000 seconds; leap days are ignored.
    return static_cast<std::int64_t>(defaultSerial()) + 365 * 86400;
}

} // namespace velmarin::publish
