#include "platform/posix/PosixReleaseCrypto.h"

#include "support/ParamName.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// RFC 6979, A.2.5: P-256 key, SHA-256, the message "sample".
const std::string kPublicKey =
    fromHex("04"
            "60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"
            "7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299");
const std::string kSignature =
    fromHex("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"
            "F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8");
const std::string kMessage = "sample";

TEST(PosixReleaseCrypto, Sha256KnownAnswers) {
    const PosixReleaseCrypto crypto;
    EXPECT_EQ(Sha256Hex(crypto, ""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex(crypto, "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(PosixReleaseCrypto, FileDigestMatchesTheBytesAcrossReadsAndMissingFileHasNone) {
    const PosixReleaseCrypto crypto;
    test::ScratchFolder folder;
    const std::string bytes = test::patternBytes(200'000); // spans several reads
    test::writeBytes(folder.path("big"), bytes);
    EXPECT_EQ(FileSha256Hex(crypto, folder.path("big")), Sha256Hex(crypto, bytes));
    EXPECT_EQ(FileSha256Hex(crypto, folder.path("missing")), std::nullopt);
    EXPECT_EQ(FileSha256Hex(crypto, folder.path()), std::nullopt); // a folder
}

TEST(PosixReleaseCrypto, AcceptsTheKnownSignature) {
    EXPECT_TRUE(PosixReleaseCrypto().verifySignature(kPublicKey, kMessage, kSignature));
}

struct Refusal {
    std::string name;
    std::string publicKey;
    std::string message;
    std::string signature;
};

class PosixReleaseCryptoRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(PosixReleaseCryptoRefuses, WithoutThrowing) {
    const Refusal& row = GetParam();
    EXPECT_FALSE(PosixReleaseCrypto().verifySignature(row.publicKey, row.message, row.signature));
}

std::string flipped(std::string bytes, std::size_t index) {
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PosixReleaseCryptoRefuses,
    testing::Values(Refusal{"OtherMessage", kPublicKey, "samplf", kSignature},
                    Refusal{"FlippedBitInR", kPublicKey, kMessage, flipped(kSignature, 3)},
                    Refusal{"FlippedBitInS", kPublicKey, kMessage, flipped(kSignature, 60)},
                    Refusal{"SwappedHalves", kPublicKey, kMessage,
                            kSignature.substr(32) + kSignature.substr(0, 32)},
                    Refusal{"ZeroSignature", kPublicKey, kMessage, std::string(64, '\0')},
                    Refusal{"ShortSignature", kPublicKey, kMessage, kSignature.substr(0, 63)},
                    Refusal{"LongSignature", kPublicKey, kMessage, kSignature + '\0'},
                    Refusal{"DerSignature", kPublicKey, kMessage, "\x30\x44" + kSignature},
                    Refusal{"OtherKey", flipped(kPublicKey, 64), kMessage, kSignature},
                    Refusal{"PointOffTheCurve", flipped(kPublicKey, 33), kMessage, kSignature},
                    Refusal{"CompressedKey", "\x02" + kPublicKey.substr(1, 32), kMessage,
                            kSignature},
                    Refusal{"EmptyKey", "", kMessage, kSignature},
                    Refusal{"KeyWithoutPrefix", kPublicKey.substr(1), kMessage, kSignature}),
    test::ParamName());

} // namespace
} // namespace velmarin
