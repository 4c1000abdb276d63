/*
 * Tests the signature-file and release-key readers, both built on one-line Base64. A signature is
 * exactly 64 bytes, written as one line with no line breaks and read back with blanks and line
 * ends trimmed around it. Any malformed text reads as nullopt. Release keys are one or two
 * comma-separated texts, each decoding to 65 bytes that start with 0x04.
 */
#include "codec/SignedRelease.h"

#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

// These valid texts are the sources the refusal rows below are cut from.
const std::string kKeyText = EncodeOneLineBase64("\x04" + std::string(64, 'k'));
const std::string kOtherKeyText = EncodeOneLineBase64("\x04" + std::string(64, 'o'));
const std::string kSignatureText = EncodeOneLineBase64(std::string(64, 's'));

TEST(SignedRelease, SignatureFileIsOneLineAndReadsBackWithBlanksAround) {
    const std::string written = WriteSignatureFile(std::string(64, 's'));
    // 64 bytes are 21 full groups of three plus one leftover byte. That makes 22 groups of four
    // characters, 88 in all, ending in "==".
    EXPECT_EQ(written.size(), 88u);
    EXPECT_EQ(written.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(ReadSignatureFile(" \r\n" + written + "\r\n\t"), std::string(64, 's'));
}

struct SignatureText {
    std::string name;
    std::string text;
};

class SignatureFileRefuses : public testing::TestWithParam<SignatureText> {};

TEST_P(SignatureFileRefuses, Text) {
    EXPECT_EQ(ReadSignatureFile(GetParam().text), std::nullopt);
}

// Each row breaks one rule: the wrong decoded length, padding cut off (86 of 88 characters), an
// inner line break, a character outside the alphabet, padding in the middle, nonzero leftover bits
// before the padding, or a NUL byte.
INSTANTIATE_TEST_SUITE_P(
    Rows, SignatureFileRefuses,
    testing::Values(SignatureText{"Empty", ""}, SignatureText{"Blanks", " \r\n"},
                    SignatureText{"OneByteShort", EncodeOneLineBase64(std::string(63, 's'))},
                    SignatureText{"OneByteLong", EncodeOneLineBase64(std::string(65, 's'))},
                    SignatureText{"PaddingMissing", kSignatureText.substr(0, 86)},
                    SignatureText{"LineBreakInside", kSignatureText.substr(0, 40) + "\r\n" +
                                                         kSignatureText.substr(40)},
                    SignatureText{"StrayLetter", "*" + kSignatureText.substr(1)},
                    SignatureText{"PaddingInside",
                                  kSignatureText.substr(0, 10) + "=" + kSignatureText.substr(11)},
                    SignatureText{"UnusedBitsSet", kSignatureText.substr(0, 85) + "d=="},
                    SignatureText{"NulInside", kSignatureText.substr(0, 10) + std::string(1, '\0') +
                                                   kSignatureText.substr(11)}),
    test::ParamName());

TEST(SignedRelease, ReleaseKeysTakeOneOrTwoKeysAndNothingElse) {
    // A blank text is an empty key list, not a failure.
    EXPECT_EQ(ReadReleaseKeys(" "), std::vector<std::string>());
    EXPECT_EQ(ReadReleaseKeys(kKeyText)->size(), 1u);
    const auto two = ReadReleaseKeys(" " + kKeyText + " ,\t" + kOtherKeyText + " ");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->at(1), "\x04" + std::string(64, 'o'));
    // Three keys, a trailing comma, or a 64-byte value fail the whole text; no partial list is
    // returned.
    EXPECT_EQ(ReadReleaseKeys(kKeyText + "," + kKeyText + "," + kKeyText), std::nullopt);
    EXPECT_EQ(ReadReleaseKeys(kKeyText + ","), std::nullopt);
    EXPECT_EQ(ReadReleaseKeys(kSignatureText), std::nullopt); // 64 bytes, not a key
}

} // namespace
} // namespace velmarin
