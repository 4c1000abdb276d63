#include "codec/SignedRelease.h"

#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

const std::string kKeyText = EncodeOneLineBase64("\x04" + std::string(64, 'k'));
const std::string kOtherKeyText = EncodeOneLineBase64("\x04" + std::string(64, 'o'));
const std::string kSignatureText = EncodeOneLineBase64(std::string(64, 's'));

TEST(SignedRelease, SignatureFileIsOneLineAndReadsBackWithBlanksAround) {
    const std::string written = WriteSignatureFile(std::string(64, 's'));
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
    EXPECT_EQ(ReadReleaseKeys(" "), std::vector<std::string>());
    EXPECT_EQ(ReadReleaseKeys(kKeyText)->size(), 1u);
    const auto two = ReadReleaseKeys(" " + kKeyText + " ,\t" + kOtherKeyText + " ");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->at(1), "\x04" + std::string(64, 'o'));
    EXPECT_EQ(ReadReleaseKeys(kKeyText + "," + kKeyText + "," + kKeyText), std::nullopt);
    EXPECT_EQ(ReadReleaseKeys(kKeyText + ","), std::nullopt);
    EXPECT_EQ(ReadReleaseKeys(kSignatureText), std::nullopt); // 64 bytes, not a key
}

TEST(SignedRelease, SerialIsDecimalAndFits) {
    EXPECT_EQ(ReadSerial(" 1765500000 "), 1765500000u);
    EXPECT_EQ(ReadSerial("0"), 0u);
    EXPECT_EQ(ReadSerial("9999999999999999999"), 9999999999999999999u);
    for (const char* bad : {"", "-1", "+1", "1.0", "12a", "0x10", "99999999999999999999"})
        EXPECT_EQ(ReadSerial(bad), std::nullopt) << bad;
}

TEST(SignedRelease, ExpiresIsUtcIso8601) {
    EXPECT_EQ(ReadExpires("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(ReadExpires("2026-12-12T21:15:30Z"), 1797110130);
    EXPECT_EQ(ReadExpires("2000-02-29T23:59:59Z"), 951868799);
    EXPECT_EQ(WriteExpires(1797110130), "2026-12-12T21:15:30Z");
    EXPECT_EQ(WriteExpires(*ReadExpires("2099-12-31T23:59:59Z")), "2099-12-31T23:59:59Z");
    for (const char* bad : {"", "2026-12-12", "2026-12-12T21:15:30", "2026-12-12 21:15:30Z",
                            "2026-12-12T21:15:30+00:00", "2026-13-01T00:00:00Z",
                            "2026-02-30T00:00:00Z", "2026-12-12T24:00:00Z", "2026-12-12T21:60:00Z",
                            "2026-12-12T21:15:60Z", "2026-1a-12T21:15:30Z", "2026-12-12t21:15:30z"})
        EXPECT_EQ(ReadExpires(bad), std::nullopt) << bad;
}

} // namespace
} // namespace velmarin
