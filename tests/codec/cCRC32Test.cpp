/*
 * Checks cCRC32 against fixed check values and against zlib's crc32, over byte spans, over a file
 * read through cBinaryFileStream, and as the hex text from FileCrcHex. GetByteArrayCrc32 returns a
 * signed 32-bit value with the same bits as the unsigned CRC, so the tests cast it before
 * comparing it with unsigned constants.
 */
#include "codec/cCRC32.h"

#include "CodecTestFiles.h"
#include "codec/NumberedError.h"
#include "codec/cBinaryFileStream.h"
#include "support/ParamName.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace velmarin {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> patterned(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        // A fixed varied pattern, so a skipped or reordered byte changes the CRC.
        bytes[i] = static_cast<std::uint8_t>((i * 131 + 7) ^ (i >> 8));
    }
    return bytes;
}

std::uint32_t zlibCrc(const std::uint8_t* data, std::size_t size) {
    // zlib's crc32 started at 0 gives the plain CRC of the bytes and serves as the reference.
    return static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

TEST(cCRC32, CheckValues) {
    const cCRC32 crc;
    EXPECT_EQ(static_cast<std::uint32_t>(crc.GetByteArrayCrc32(bytesOf("123456789"))), 0xCBF43926u);
    EXPECT_EQ(static_cast<std::uint32_t>(crc.GetByteArrayCrc32(bytesOf("abc"))), 0x352441C2u);
    // An empty span has CRC 0.
    EXPECT_EQ(crc.GetByteArrayCrc32({}), 0);
    // The signed result keeps the same bits.
    EXPECT_EQ(crc.GetByteArrayCrc32(bytesOf("123456789")), static_cast<std::int32_t>(0xCBF43926u));
}

// Every length and start alignment around the eight-byte steps, and arrays beyond the
// 16-bit index of the stored routine.
TEST(cCRC32, AgreesWithZlibOnAnyLengthAndAlignment) {
    const std::vector<std::uint8_t> data = patterned(70000);
    const cCRC32 crc;
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t length = 0; length < 40; ++length) {
            const std::span<const std::uint8_t> piece(data.data() + start, length);
            // ASSERT ends the test at the first differing pair, and the message names it.
            ASSERT_EQ(static_cast<std::uint32_t>(crc.GetByteArrayCrc32(piece)),
                      zlibCrc(piece.data(), piece.size()))
                << "start " << start << " length " << length;
        }
    }
    // The full 70000 bytes check a length above 65535.
    EXPECT_EQ(static_cast<std::uint32_t>(crc.GetByteArrayCrc32(data)),
              zlibCrc(data.data(), data.size()));
}

class FileCrc : public testing::Test {
protected:
    test::ScratchFolder folder;
    std::string path = folder.path("data.bin");
};

TEST_F(FileCrc, HexWithoutLeadingZeros) {
    test::writeBytes(path, "abc");
    EXPECT_EQ(FileCrcHex(path), "352441C2");
    test::writeBytes(path, "");
    // An empty file's CRC prints as "0", not as eight zeros.
    EXPECT_EQ(FileCrcHex(path), "0");

    // Find a short content whose CRC has a zero top digit.
    std::string content;
    // Counts upward until zlib gives a CRC below 0x10000000, whose hex form has fewer than eight
    // digits.
    for (int n = 0;; ++n) {
        content = "x" + std::to_string(n);
        const auto* data = reinterpret_cast<const std::uint8_t*>(content.data());
        if (zlibCrc(data, content.size()) < 0x10000000u) {
            break;
        }
    }
    test::writeBytes(path, content);
    char expected[16];
    // %X gives upper case without padding, which FileCrcHex must match.
    std::snprintf(expected, sizeof expected, "%X",
                  zlibCrc(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    EXPECT_EQ(FileCrcHex(path), expected);
    EXPECT_LT(FileCrcHex(path).size(), 8u);
}

TEST_F(FileCrc, FileAndArrayAgreeAcrossBlocks) {
    const std::vector<std::uint8_t> data = patterned(3 * 8192 + 17);
    test::writeBytes(path, std::string(data.begin(), data.end()));
    cBinaryFileStream stream;
    stream.File(path);
    const cCRC32 crc;
    // Three full 8192-byte blocks plus 17 bytes make the file CRC carry its state across block
    // reads, and the stream ends closed.
    EXPECT_EQ(crc.GetFileCrc32(stream), crc.GetByteArrayCrc32(data));
    EXPECT_FALSE(stream.isOpen());
}

TEST_F(FileCrc, MissingFileRaisesFileNotFound) {
    try {
        FileCrcHex(folder.path("missing.bin"));
        FAIL() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
}

} // namespace
} // namespace velmarin
