/*
 * Provides SHA-256 hashing and P-256 ECDSA signature checks through libcrypto. Each libcrypto
 * object lives in a unique_ptr with its own free function, so every early return releases it.
 * verifySignature imports the raw public point, turns the fixed-size r || s signature into DER and
 * verifies it over the message with SHA-256. Any failure there yields false, while the hash class
 * throws instead.
 */
#include "platform/posix/PosixReleaseCrypto.h"

#include <array>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <stdexcept>

namespace velmarin {
namespace {

// Turns a free function into a stateless deleter type for unique_ptr.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using EcdsaSig = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

class OpensslSha256 : public ReleaseCrypto::Sha256 {
public:
    // Because a failure here throws, every object that is constructed has a working digest
    // context.
    OpensslSha256() : m_ctx(EVP_MD_CTX_new()) {
        if (!m_ctx || EVP_DigestInit_ex(m_ctx.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    void update(std::string_view bytes) override {
        if (EVP_DigestUpdate(m_ctx.get(), bytes.data(), bytes.size()) != 1)
            throw std::runtime_error("SHA-256 failed");
    }
    std::string finish() override {
        // EVP_MAX_MD_SIZE fits any digest; size reports the 32 bytes that SHA-256 actually writes.
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(m_ctx.get(), digest.data(), &size) != 1)
            throw std::runtime_error("SHA-256 failed");
        return std::string(reinterpret_cast<const char*>(digest.data()), size);
    }

private:
    MdContext m_ctx;
};

// Only the uncompressed form is accepted, so that one key has one spelling; importing the
// point checks that it lies on the curve.
Pkey importPublicKey(std::string_view point) {
    if (point.size() != ReleaseCrypto::kPublicKeySize || point.front() != '\x04')
        return nullptr;
    PkeyContext ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1)
        return nullptr;
    // A writable array, because the parameter constructor takes char* rather than a const pointer.
    char group[] = "prime256v1";
    // The point is copied for the same reason: the octet-string parameter takes a non-const
    // pointer.
    std::string copy(point);
    const std::array<OSSL_PARAM, 3> params{
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, copy.data(), copy.size()),
        OSSL_PARAM_construct_end()};
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY,
                          const_cast<OSSL_PARAM*>(params.data())) != 1)
        return nullptr;
    return Pkey(key);
}

// libcrypto verifies the DER form; the release carries r || s as CNG does.
std::string derSignature(std::string_view rs) {
    const int half = static_cast<int>(ReleaseCrypto::kSignatureSize / 2);
    EcdsaSig sig(ECDSA_SIG_new());
    // Each half is read as a big-endian unsigned integer: the first half is r and the second is s.
    BIGNUM* r = BN_bin2bn(bytesOf(rs), half, nullptr);
    BIGNUM* s = BN_bin2bn(bytesOf(rs) + half, half, nullptr);
    // set0 takes ownership of r and s only when it succeeds, so on any failure they are freed
    // here; BN_free accepts null.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return {};
    }
    unsigned char* der = nullptr;
    const int size = i2d_ECDSA_SIG(sig.get(), &der);
    if (size <= 0)
        return {};
    // i2d allocated the buffer because der started out null, so the bytes are copied out and the
    // buffer is freed.
    std::string result(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    return result;
}

} // namespace

std::unique_ptr<ReleaseCrypto::Sha256> PosixReleaseCrypto::newSha256() const {
    return std::make_unique<OpensslSha256>();
}

bool PosixReleaseCrypto::verifySignature(std::string_view publicKey, std::string_view message,
                                         std::string_view signature) const {
    // This check comes first because derSignature reads exactly kSignatureSize bytes without
    // checking the length itself.
    if (signature.size() != kSignatureSize)
        return false;
    const Pkey key = importPublicKey(publicKey);
    const std::string der = derSignature(signature);
    if (!key || der.empty())
        return false;
    MdContext ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    // Only 1 means valid; 0 for a bad signature and negative values for errors both give false.
    return EVP_DigestVerify(ctx.get(), bytesOf(der), der.size(), bytesOf(message),
                            message.size()) == 1;
}

} // namespace velmarin
