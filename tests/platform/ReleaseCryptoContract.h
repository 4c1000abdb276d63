/*
 * Holds test vectors as raw bytes decoded from hex, a table of altered inputs that verification
 * must refuse, and a typed fixture that default-constructs one adapter for each test. The tests
 * check SHA-256 known answers both in one piece and fed in pieces, and file digests read across
 * several reads. They also check that two known signatures are accepted and that every refusal row
 * returns false, without an exception escaping.
 */
#pragma once

// What every ReleaseCrypto adapter must do, run against each: the test program of an adapter
// instantiates the suite with it (INSTANTIATE_TYPED_TEST_SUITE_P).

#include "platform/ReleaseCrypto.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin::test {

// Each step turns two hex digits into one byte, so "0aFF" gives the bytes 0x0A and 0xFF; a lone
// last digit is dropped by the i + 1 test, and std::stoi throws on a non-hex pair.
inline std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// RFC 6979, A.2.5: P-256 key, SHA-256, the message "sample".
inline const std::string kContractPublicKey =
    fromHex("04"
            "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"
            "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299");
// 64 bytes, r then s, 32 bytes each and concatenated without DER; the table below relies on this
// split at byte 32.
inline const std::string kContractSignature =
    fromHex("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"
            "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8");
inline const std::string kContractMessage = "sample";

// A signature of "leading zero" whose r starts with a zero byte (one in 256 does): it must be
// taken as the 32 bytes it is, not shortened.
inline const std::string kZeroLedPublicKey =
    fromHex("04"
            "8C1C32B9DFFFB0013BD114D443C2C695EA223A7628532BBB0292A25E7081596E"
            "BEDE02B2D91271F8991CEF93299C2DDA65C6AF749E5B49D7F1132638ED58732A");
// The first of these 64 bytes is zero.
inline const std::string kZeroLedSignature =
    fromHex("004DAE2CA38E26FFA85A71FC4A2E64329E7DF1FD94A45714E5A63D89A291B13D"
            "6B551C18A5954DD1625EAF7F6324B53AA10EE914D154B2214A7F96811EE3AB32");

// One input that verification must refuse; name labels the failure trace.
struct Refusal {
    std::string name;
    std::string publicKey;
    std::string message;
    std::string signature;
};

// Flips the lowest bit of the byte at index in a copy, so the shared constants stay as they are;
// index must lie inside the string.
inline std::string flipped(std::string bytes, std::size_t index) {
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return bytes;
}

// Appended rather than "literal" + text: GCC 12 at -O3 reports a false overlap in the inlined
// operator+ (-Wrestrict).
inline std::string joined(std::string head, std::string_view tail) {
    return head.append(tail);
}

// Signature byte 3 lies in r (bytes 0 to 31) and byte 60 in s (32 to 63). Key byte 0 is the
// prefix, 1 to 32 the first coordinate and 33 to 64 the second. The wrong lengths tried are 63 and
// 65 bytes, a 66-byte form with a two-byte header, a 33-byte compressed key and a 64-byte key
// without prefix.
inline std::vector<Refusal> signatureRefusals() {
    const std::string& key = kContractPublicKey;
    const std::string& sig = kContractSignature;
    const std::string& msg = kContractMessage;
    return {{"OtherMessage", key, "samplf", sig},
            {"FlippedBitInR", key, msg, flipped(sig, 3)},
            {"FlippedBitInS", key, msg, flipped(sig, 60)},
            {"SwappedHalves", key, msg, joined(sig.substr(32), sig.substr(0, 32))},
            {"ZeroSignature", key, msg, std::string(64, '\0')},
            {"AllOnesSignature", key, msg, std::string(64, '\xff')}, // r and s above the order
            {"ShortSignature", key, msg, sig.substr(0, 63)},
            {"LongSignature", key, msg, joined(sig, std::string(1, '\0'))},
            {"DerSignature", key, msg, joined("\x30\x44", sig)},
            {"OtherKey", flipped(key, 64), msg, sig},
            {"PointOffTheCurve", flipped(key, 33), msg, sig},
            {"CompressedKey", joined("\x02", key.substr(1, 32)), msg, sig},
            {"EmptyKey", "", msg, sig},
            {"KeyWithoutPrefix", key.substr(1), msg, sig},
            {"KeyWithHybridPrefix", joined("\x06", key.substr(1)), msg, sig}};
}

template <class Crypto> class ReleaseCryptoContract : public testing::Test {
protected:
    // GoogleTest builds a fresh fixture for each test, so each test gets its own adapter.
    const Crypto crypto{};
};

TYPED_TEST_SUITE_P(ReleaseCryptoContract);

TYPED_TEST_P(ReleaseCryptoContract, Sha256KnownAnswersWholeAndPiecewise) {
    EXPECT_EQ(Sha256Hex(this->crypto, ""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(this->crypto, "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    auto sha = this->crypto.newSha256();
    // An empty piece in the middle must change nothing, and the split feed must give the same
    // digest as "abc" in one piece.
    for (std::string_view piece : {"a", "", "bc"})
        sha->update(piece);
    EXPECT_EQ(LowerHex(sha->finish()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TYPED_TEST_P(ReleaseCryptoContract, FileDigestMatchesTheBytesAcrossReadsAndMissingFileHasNone) {
    ScratchFolder folder;
    const std::string bytes = patternBytes(200'000); // spans several reads
    writeBytes(folder.path("big"), bytes);
    // The file's digest must equal the digest of the same bytes held in memory.
    EXPECT_EQ(FileSha256Hex(this->crypto, folder.path("big")), Sha256Hex(this->crypto, bytes));
    EXPECT_EQ(FileSha256Hex(this->crypto, folder.path("missing")), std::nullopt);
    // A folder path yields no digest rather than one of some other content.
    EXPECT_EQ(FileSha256Hex(this->crypto, folder.path()), std::nullopt); // a folder
}

TYPED_TEST_P(ReleaseCryptoContract, AcceptsTheKnownSignatures) {
    EXPECT_TRUE(
        this->crypto.verifySignature(kContractPublicKey, kContractMessage, kContractSignature));
    EXPECT_TRUE(this->crypto.verifySignature(kZeroLedPublicKey, "leading zero", kZeroLedSignature));
    // Dropping the zero byte and padding at the end keeps 64 bytes but shifts r and s, so it must
    // be refused; only the fixed 32-byte reading of r accepts the signature above.
    EXPECT_FALSE(
        this->crypto.verifySignature(kZeroLedPublicKey, "leading zero",
                                     joined(kZeroLedSignature.substr(1), std::string(1, '\0'))));
}

TYPED_TEST_P(ReleaseCryptoContract, RefusesWithoutThrowing) {
    for (const Refusal& row : signatureRefusals()) {
        // SCOPED_TRACE adds the row name to any failure reported inside this loop.
        SCOPED_TRACE(row.name);
        // An exception thrown here would end the test as a failure, which is what "without
        // throwing" checks.
        EXPECT_FALSE(this->crypto.verifySignature(row.publicKey, row.message, row.signature));
    }
}

// Every TYPED_TEST_P of the suite must be listed here, or GoogleTest reports the suite as wrongly
// registered.
REGISTER_TYPED_TEST_SUITE_P(ReleaseCryptoContract, Sha256KnownAnswersWholeAndPiecewise,
                            FileDigestMatchesTheBytesAcrossReadsAndMissingFileHasNone,
                            AcceptsTheKnownSignatures, RefusesWithoutThrowing);

} // namespace velmarin::test
