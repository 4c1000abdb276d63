/*
 * Checks clsMD5 against known digests, given as 32 lower-case hex characters, and checks the
 * TextMD5 shortcut. The rows cover the empty message, short texts, lengths whose padding spills
 * into a second 64-byte block, and a 40000-byte message.
 */
#include "codec/clsMD5.h"

#include "support/ParamName.h"

#include <string>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

struct DigestCase {
    const char* name;
    std::string message;
    std::string digest;
};

class clsMD5Test : public testing::TestWithParam<DigestCase> {};

TEST_P(clsMD5Test, DigestsAsLowerCaseHex) {
    const auto& c = GetParam();
    clsMD5 md5;
    EXPECT_EQ(md5.CalculateMD5(c.message), c.digest);
    // The state is reset for every call.
    EXPECT_EQ(md5.CalculateMD5(c.message), c.digest);
}

// Bytes cycle through 0 to 250, NUL included, so the message must be handled as bytes and not as a
// C string.
std::string patterned(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>(i % 251);
    }
    return text;
}

// After 56 bytes the first block has no room for the 0x80 marker and the 8-byte length (56 + 1 + 8
// = 65 > 64), so padding adds a block. 121 bytes do the same in the second block, since 121 - 64 =
// 57.
INSTANTIATE_TEST_SUITE_P(
    Messages, clsMD5Test,
    testing::Values(
        // RFC 1321 appendix A.5
        DigestCase{"Empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        DigestCase{"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        DigestCase{"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        DigestCase{"MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        DigestCase{"Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        DigestCase{"AlphaNumeric", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                   "d174ab98d277d9f5a5611c2c9f419d9f"},
        DigestCase{"Digits",
                   "1234567890123456789012345678901234567890123456789012345678901234567890123456"
                   "7890",
                   "57edf4a22be3c955ac49da2e2107b67a"},
        // Padding that spills into a second block (values from an independent MD5).
        DigestCase{"FiftySixBytes", std::string(56, 'A'), "a2f3e2024931bd470555002aa5ccc010"},
        DigestCase{"HundredTwentyOneBytes", std::string(121, 'B'),
                   "110405f3429f7f68b8bb8ffde7ca0140"},
        // Longer than the 16-bit index of the stored routine allowed.
        DigestCase{"FortyThousandBytes", patterned(40000), "f8538691d5889b475519b3120a8a1281"}),
    test::ParamName());

TEST(TextMD5, DigestsText) {
    EXPECT_EQ(TextMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
} // namespace velmarin
