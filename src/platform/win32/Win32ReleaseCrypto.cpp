#include "platform/win32/Win32ReleaseCrypto.h"

#include <cstring>
#include <stdexcept>
#include <vector>
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace velmarin {
namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

PUCHAR bytesOf(std::string_view text) {
    // CNG takes input buffers as non-const but does not write them.
    return reinterpret_cast<PUCHAR>(const_cast<char*>(text.data()));
}

class Algorithm {
public:
    explicit Algorithm(LPCWSTR name) {
        if (!succeeded(::BCryptOpenAlgorithmProvider(&m_handle, name, nullptr, 0)))
            m_handle = nullptr;
    }
    ~Algorithm() {
        if (m_handle)
            ::BCryptCloseAlgorithmProvider(m_handle, 0);
    }
    Algorithm(const Algorithm&) = delete;
    Algorithm& operator=(const Algorithm&) = delete;
    BCRYPT_ALG_HANDLE get() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

class CngSha256 : public ReleaseCrypto::Sha256 {
public:
    CngSha256() : m_algorithm(BCRYPT_SHA256_ALGORITHM) {
        // Without an object buffer CNG keeps the hash state itself (Windows 7 and later).
        if (!m_algorithm.get() ||
            !succeeded(::BCryptCreateHash(m_algorithm.get(), &m_hash, nullptr, 0, nullptr, 0, 0)))
            throw std::runtime_error("SHA-256 is not available");
    }
    ~CngSha256() override {
        if (m_hash)
            ::BCryptDestroyHash(m_hash);
    }
    CngSha256(const CngSha256&) = delete;
    CngSha256& operator=(const CngSha256&) = delete;

    void update(std::string_view bytes) override {
        // The length is a ULONG: larger pieces go in several calls.
        constexpr std::size_t kMostPerCall = 1u << 30;
        while (!bytes.empty()) {
            const std::string_view piece = bytes.substr(0, kMostPerCall);
            if (!succeeded(
                    ::BCryptHashData(m_hash, bytesOf(piece), static_cast<ULONG>(piece.size()), 0)))
                throw std::runtime_error("SHA-256 failed");
            bytes.remove_prefix(piece.size());
        }
    }
    std::string finish() override {
        std::string digest(ReleaseCrypto::kDigestSize, '\0');
        if (!succeeded(::BCryptFinishHash(m_hash, reinterpret_cast<PUCHAR>(digest.data()),
                                          static_cast<ULONG>(digest.size()), 0)))
            throw std::runtime_error("SHA-256 failed");
        return digest;
    }

private:
    Algorithm m_algorithm;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
};

class Key {
public:
    Key() = default;
    ~Key() {
        if (m_handle)
            ::BCryptDestroyKey(m_handle);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    BCRYPT_KEY_HANDLE* out() { return &m_handle; }
    BCRYPT_KEY_HANDLE get() const { return m_handle; }

private:
    BCRYPT_KEY_HANDLE m_handle = nullptr;
};

// The uncompressed point as CNG's public key blob: a header, then x and y. Only the
// uncompressed form is accepted, so that one key has one spelling; the import checks that
// the point lies on the curve.
std::vector<UCHAR> publicKeyBlob(std::string_view point) {
    constexpr std::size_t kCoordinate = (ReleaseCrypto::kPublicKeySize - 1) / 2;
    if (point.size() != ReleaseCrypto::kPublicKeySize || point.front() != '\x04')
        return {};
    const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, kCoordinate};
    std::vector<UCHAR> blob(sizeof header + 2 * kCoordinate);
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, point.data() + 1, 2 * kCoordinate);
    return blob;
}

} // namespace

std::unique_ptr<ReleaseCrypto::Sha256> Win32ReleaseCrypto::newSha256() const {
    return std::make_unique<CngSha256>();
}

bool Win32ReleaseCrypto::verifySignature(std::string_view publicKey, std::string_view message,
                                         std::string_view signature) const {
    std::vector<UCHAR> blob = publicKeyBlob(publicKey);
    if (signature.size() != kSignatureSize || blob.empty())
        return false;
    const Algorithm ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
    Key key;
    if (!ecdsa.get() ||
        !succeeded(::BCryptImportKeyPair(ecdsa.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.out(),
                                         blob.data(), static_cast<ULONG>(blob.size()), 0)))
        return false;
    std::string digest;
    try {
        CngSha256 sha;
        sha.update(message);
        digest = sha.finish();
    } catch (const std::runtime_error&) {
        return false;
    }
    // CNG's ECDSA signature is r || s already, each the curve's size.
    return ::BCryptVerifySignature(key.get(), nullptr, bytesOf(digest),
                                   static_cast<ULONG>(digest.size()), bytesOf(signature),
                                   static_cast<ULONG>(signature.size()), 0) == 0;
}

} // namespace velmarin
