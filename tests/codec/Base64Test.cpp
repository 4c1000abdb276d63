/*
 * Checks Encode64 and Decode64 and their byte-array forms in several ways. Fixed plain and encoded
 * pairs are checked in both directions. Long output must wrap at 76 characters with CR LF. The
 * lenient decoder must handle padding, line breaks, and stray or unknown characters as the case
 * table says. All 256 byte values must survive a round trip. Each table case is named through
 * test::ParamName.
 */
#include "codec/Base64.h"

#include "support/ParamName.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

struct Rfc4648Case {
    const char* name;
    std::string plain;
    std::string encoded;
};

class Rfc4648Test : public testing::TestWithParam<Rfc4648Case> {};

TEST_P(Rfc4648Test, EncodesAndDecodes) {
    const auto& c = GetParam();
    EXPECT_EQ(Encode64(c.plain), c.encoded);
    EXPECT_EQ(Decode64(c.encoded), c.plain);
}

// Each row is checked in both directions. The HighBytes row passes its length of 5 explicitly, so
// the embedded zero byte stays in the string instead of ending it.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Rfc4648Test,
    testing::Values(Rfc4648Case{"Empty", "", ""}, Rfc4648Case{"f", "f", "Zg=="},
                    Rfc4648Case{"fo", "fo", "Zm8="}, Rfc4648Case{"foo", "foo", "Zm9v"},
                    Rfc4648Case{"foob", "foob", "Zm9vYg=="},
                    Rfc4648Case{"fooba", "fooba", "Zm9vYmE="},
                    Rfc4648Case{"foobar", "foobar", "Zm9vYmFy"},
                    Rfc4648Case{"HighBytes", std::string("\xff\xfe\0\x80x", 5), "//4AgHg="}),
    test::ParamName());

// Builds deterministic bytes that cover many values. The char cast wraps i*7+3 modulo 256, so i =
// 40 gives 283, stored as 27.
std::string bytesOfLength(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>(i * 7 + 3);
    }
    return text;
}

struct WrapCase {
    const char* name;
    std::size_t inputLength;
    std::vector<std::size_t> lineLengths; // each line but the last is followed by CR LF
};

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, CutsLinesOf76WithCrLf) {
    const auto& c = GetParam();
    const std::string input = bytesOfLength(c.inputLength);
    const std::string encoded = Encode64(input);

    std::vector<std::size_t> lines;
    std::size_t start = 0;
    // Splits the output at each CR LF. A CR LF at the very end leaves a zero-length last line.
    for (std::size_t end; (end = encoded.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        lines.push_back(end - start);
    }
    lines.push_back(encoded.size() - start);
    EXPECT_EQ(lines, c.lineLengths);
    // An output without any CR or LF must be exactly one line, and any break must produce more
    // than one line.
    EXPECT_EQ(encoded.find_first_of("\r\n", 0) == std::string::npos, lines.size() == 1);
    EXPECT_EQ(Decode64(encoded), input);
}

// Every 3 input bytes give 4 characters, so 57 bytes fill exactly 76. 58 bytes give 20 groups, 80
// characters, split 76 + 4. 200 bytes give 67 groups, 268 characters, split 3 × 76 + 40.
INSTANTIATE_TEST_SUITE_P(
    Lengths, WrapTest,
    testing::Values(WrapCase{"FiftySevenBytesFitOneLine", 57, {76}},
                    WrapCase{"FiftyEightBytesBreak", 58, {76, 4}},
                    // An exact multiple of 76 still ends with CR LF, leaving an empty tail.
                    WrapCase{"HundredFourteenBytesTwoFullLines", 114, {76, 76, 0}},
                    WrapCase{"ThreeLinesAndRest", 200, {76, 76, 76, 40}}),
    test::ParamName());

struct LenientCase {
    const char* name;
    std::string encoded;
    std::vector<std::uint8_t> decoded;
};

class LenientDecodeTest : public testing::TestWithParam<LenientCase> {};

TEST_P(LenientDecodeTest, DecodesAsStoredFilesExpect) {
    const auto& c = GetParam();
    EXPECT_EQ(DecodeArray64(c.encoded), c.decoded);
}

// An "=" inside the data and CR LF pairs are skipped. A lone CR, a lone LF, a blank or a byte
// outside the alphabet decodes as the value of "A", zero: in "\rm9v" the first byte is 0 << 2 | 38
// >> 4 = 0x02. A single leftover character still yields one zero byte.
INSTANTIATE_TEST_SUITE_P(
    Quirks, LenientDecodeTest,
    testing::Values(LenientCase{"EqualsInMiddleIgnored", "Zm=9v", {'f', 'o', 'o'}},
                    LenientCase{"CrLfAnywhereIgnored", "Zm\r\n9v", {'f', 'o', 'o'}},
                    LenientCase{"SpaceDecodesAsA", "Zm9 ", {'f', 'o', 0x40}},
                    LenientCase{"SpaceSameAsA", "Zm9A", {'f', 'o', 0x40}},
                    LenientCase{"LoneLineFeedDecodesAsA", "Zm9\n", {'f', 'o', 0x40}},
                    LenientCase{"LoneCarriageReturnDecodesAsA", "\rm9v", {0x02, 0x6f, 0x6f}},
                    LenientCase{"LoneTrailingCharacterAddsZeroByte", "Zm9vY", {'f', 'o', 'o', 0}},
                    LenientCase{"SingleCharacterIsOneZeroByte", "Z", {0}},
                    LenientCase{"OnlyPaddingIsEmpty", "====", {}},
                    LenientCase{"HighByteDecodesAsA", "Zm9\xf6", {'f', 'o', 0x40}}),
    test::ParamName());

TEST(Base64, EncodesEveryByteValueAndBack) {
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<std::uint8_t>(i));
    }
    // Encoding an empty array must give empty text.
    EXPECT_EQ(DecodeArray64(EncodeArray64(all)), all);
    EXPECT_EQ(EncodeArray64(std::vector<std::uint8_t>{}), "");
}

} // namespace
} // namespace velmarin
