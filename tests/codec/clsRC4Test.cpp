/*
 * Tests clsRC4 over strings, byte arrays and files, with encryption and decryption applying the
 * same keystream XOR. The rows show that a call with a key gives the same output every time; a
 * call without a key reuses the last nonempty key, and before any key the data passes through
 * unchanged. A flag wraps the cipher in Base64 with CRLF line breaks. Progress reports percentages
 * while bytes are processed, and the file methods write beside the destination before replacing
 * it.
 */
#include "codec/clsRC4.h"

#include "CodecTestFiles.h"
#include "support/ParamName.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

std::string fromHex(std::string_view hex) {
    std::string bytes;
    // Reads two hex digits at a time; an odd trailing digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

struct KeystreamCase {
    const char* name;
    std::string keyHex;
    std::size_t offset;
    std::string keystreamHex;
};

class Rfc6229Test : public testing::TestWithParam<KeystreamCase> {};

// Zero plaintext enciphers to the keystream itself.
TEST_P(Rfc6229Test, ZeroTextGivesPublishedKeystream) {
    const auto& c = GetParam();
    clsRC4 rc4;
    // Zeros XOR the keystream to itself, so cipher bytes offset to offset + 15 are the keystream
    // at that offset.
    const std::string cipher =
        rc4.EncryptString(std::string(c.offset + 16, '\0'), fromHex(c.keyHex));
    EXPECT_EQ(cipher.substr(c.offset), fromHex(c.keystreamHex));
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, Rfc6229Test,
    testing::Values(
        KeystreamCase{"Key40Offset0", "0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        KeystreamCase{"Key40Offset16", "0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        KeystreamCase{"Key40Offset240", "0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
        KeystreamCase{"Key40Offset256", "0102030405", 256, "1cfcf62b03eddb641d77dfcf7f8d8c93"},
        KeystreamCase{"Key40Offset1520", "0102030405", 1520, "3294f744d8f9790507e70f62e5bbceea"},
        KeystreamCase{"Key40Offset4096", "0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        KeystreamCase{"Key56Offset0", "01020304050607", 0, "293f02d47f37c9b633f2af5285feb46b"},
        KeystreamCase{"Key56Offset16", "01020304050607", 16, "e620f1390d19bd84e2e0fd752031afc1"}),
    test::ParamName());

struct TextCase {
    const char* name;
    std::string key;
    std::string plain;
    std::string cipherHex;
};

class TextVectorTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextVectorTest, EnciphersAnsiTextAndBack) {
    const auto& c = GetParam();
    clsRC4 rc4;
    const std::string cipher = rc4.EncryptString(c.plain, c.key);
    EXPECT_EQ(cipher, fromHex(c.cipherHex));
    // Decrypting with the same key gives the plain text back.
    EXPECT_EQ(rc4.DecryptString(std::string(cipher), c.key), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Vectors, TextVectorTest,
                         testing::Values(TextCase{"Key", "Key", "Plaintext", "bbf316e8d940af0ad3"},
                                         TextCase{"Wiki", "Wiki", "pedia", "1021bf0420"},
                                         TextCase{"Secret", "Secret", "Attack at dawn",
                                                  "45a01f645fc35b383552544b9bf5"}),
                         test::ParamName());

TEST(clsRC4, CallsCarryNoStateAndEmptyKeyKeepsCurrent) {
    clsRC4 rc4;
    const std::string first = rc4.EncryptString("same input", "k1");
    EXPECT_EQ(rc4.EncryptString("same input", "k1"), first);
    // With no key argument, the last key given, k1, is used.
    EXPECT_EQ(rc4.EncryptString("same input"), first);
    EXPECT_NE(rc4.EncryptString("same input", "k2"), first);
    EXPECT_EQ(rc4.EncryptString("same input", "k1"), first);
    // An empty key leaves k1 in place, so the output still matches the first.
    rc4.Key("");
    EXPECT_EQ(rc4.EncryptString("same input"), first);
}

TEST(clsRC4, WithoutAnyKeyDataStaysUnchanged) {
    clsRC4 rc4;
    EXPECT_EQ(rc4.EncryptString("plain"), "plain");
}

TEST(clsRC4, Base64RoundTripAndCallerTextReceivesDecodedText) {
    clsRC4 rc4;
    const std::string manifest(300, 'm');
    // 300 bytes become 400 Base64 characters, enough for the text to be split by CRLF.
    std::string encoded = rc4.EncryptString(manifest, "update key", true);
    EXPECT_NE(encoded.find("\r\n"), std::string::npos);

    // Decode64 yields the raw cipher. DecryptString with the Base64 flag leaves that raw cipher in
    // the string it was passed, as the check after it shows.
    const std::string expectedCipher = rc4.Decode64(encoded);
    EXPECT_EQ(rc4.DecryptString(encoded, "update key", true), manifest);
    EXPECT_EQ(encoded, expectedCipher);

    EXPECT_EQ(rc4.EncryptString("", "k", true), "");
    EXPECT_EQ(rc4.Encode64(""), "");
    EXPECT_EQ(rc4.Decode64(""), "");
}

std::vector<std::int32_t> progressOf(std::size_t length) {
    clsRC4 rc4;
    std::vector<std::int32_t> raised;
    // Collects each percentage raised; raised outlives the EncryptByte call.
    rc4.Progress = [&raised](std::int32_t percent) {
        raised.push_back(percent);
    };
    std::vector<std::uint8_t> bytes(length, 0x55);
    rc4.EncryptByte(bytes, "key");
    return raised;
}

TEST(clsRC4Progress, RaisedOncePerPercentEndingWith100) {
    std::vector<std::int32_t> expected;
    for (std::int32_t p = 0; p <= 100; ++p) {
        expected.push_back(p);
    }
    EXPECT_EQ(progressOf(1000), expected);
    // Percentages are byte index times 100 divided by the length, with 100 raised at the end. For
    // 3 bytes that gives 0, 33, 66, then 100. An empty array raises only 100, and 1000 bytes raise
    // each value once.
    EXPECT_EQ(progressOf(0), std::vector<std::int32_t>{100});
    EXPECT_EQ(progressOf(1), (std::vector<std::int32_t>{0, 100}));
    EXPECT_EQ(progressOf(3), (std::vector<std::int32_t>{0, 33, 66, 100}));
}

class clsRC4File : public testing::Test {
protected:
    test::ScratchFolder folder;
    std::string source = folder.path("source.bin");
    std::string destination = folder.path("destination.bin");
    clsRC4 rc4;
};

TEST_F(clsRC4File, EncryptsAndDecryptsThroughBase64) {
    // The explicit length keeps the embedded NUL from ending the string.
    const std::string content("binary\0\r\n\xff content", 19);
    test::writeBytes(source, content);
    // The third argument allows overwriting; as the next test shows, false with an existing
    // destination fails.
    ASSERT_TRUE(rc4.EncryptFile(source, destination, false, "file key", true));
    const std::string stored = test::readBytes(destination);
    // The file holds exactly what EncryptString produces with the same key and Base64 flag.
    EXPECT_EQ(stored, rc4.EncryptString(content, "file key", true));

    const std::string restored = folder.path("restored.bin");
    ASSERT_TRUE(rc4.DecryptFile(destination, restored, false, "file key", true));
    EXPECT_EQ(test::readBytes(restored), content);
}

TEST_F(clsRC4File, RefusesMissingSourceAndProtectedDestination) {
    // With no source file the call fails and creates no destination.
    EXPECT_FALSE(rc4.EncryptFile(source, destination, true, "k"));
    EXPECT_FALSE(std::filesystem::exists(destination));

    test::writeBytes(source, "new");
    test::writeBytes(destination, "old");
    // When overwriting is not allowed and the destination exists, the call fails and leaves both
    // files as they were.
    EXPECT_FALSE(rc4.EncryptFile(source, destination, false, "k"));
    EXPECT_EQ(test::readBytes(source), "new");
    EXPECT_EQ(test::readBytes(destination), "old");

    ASSERT_TRUE(rc4.EncryptFile(source, destination, true, "k"));
    EXPECT_EQ(test::readBytes(destination), rc4.EncryptString("new", "k"));
}

TEST_F(clsRC4File, FailedWriteKeepsOldDestination) {
    test::writeBytes(source, "new");
    test::writeBytes(destination, "old");
    // The new content is written beside the destination first; a folder in that place makes
    // the write fail.
    std::filesystem::create_directory(destination + ".rc4tmp");
    EXPECT_FALSE(rc4.EncryptFile(source, destination, true, "k"));
    EXPECT_EQ(test::readBytes(destination), "old");
    // The blocking folder is left in place.
    EXPECT_TRUE(std::filesystem::is_directory(destination + ".rc4tmp"));

    // A destination inside a folder that does not exist fails too.
    EXPECT_FALSE(rc4.EncryptFile(source, folder.path("missing/destination.bin"), true, "k"));
}

TEST_F(clsRC4File, EnciphersInPlace) {
    test::writeBytes(source, "same file");
    // Source and destination may be the same path.
    ASSERT_TRUE(rc4.EncryptFile(source, source, true, "k"));
    ASSERT_TRUE(rc4.DecryptFile(source, source, true, "k"));
    EXPECT_EQ(test::readBytes(source), "same file");
}

} // namespace
} // namespace velmarin
