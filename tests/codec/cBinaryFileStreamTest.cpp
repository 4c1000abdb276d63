/*
 * Tests cBinaryFileStream, which opens a file when File is given a path and then reports its
 * Length and reads it in caller-sized chunks. Read copies up to count bytes, never more than the
 * buffer holds, and leaves the rest of the buffer untouched. Once the file is used up, Read
 * returns 0 and the stream is closed. A path that cannot be opened raises FileNotFound and leaves
 * the stream closed, even if another file was open before.
 */
#include "codec/cBinaryFileStream.h"

#include "CodecTestFiles.h"
#include "codec/NumberedError.h"
#include "support/ParamName.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

constexpr std::int32_t kBlock = 8192;

// Bytes cycle through 0 to 252. Since 8192 is not a multiple of 253, a block that is repeated or
// dropped changes the delivered content.
std::string patterned(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>(i % 253);
    }
    return bytes;
}

struct BlockCase {
    const char* name;
    std::size_t fileLength;
    std::vector<std::int32_t> reads;
};

class BlockReads : public testing::TestWithParam<BlockCase> {
protected:
    test::ScratchFolder folder;
};

TEST_P(BlockReads, DeliversBlocksThenZero) {
    const auto& c = GetParam();
    const std::string path = folder.path("blocks.bin");
    const std::string content = patterned(c.fileLength);
    test::writeBytes(path, content);

    cBinaryFileStream stream;
    stream.File(path);
    EXPECT_EQ(stream.Length(), static_cast<std::int64_t>(c.fileLength));
    EXPECT_EQ(stream.File(), path);

    // The 0xEE fill is reset before each read, so the check below sees only what this read wrote.
    std::vector<std::uint8_t> buffer(kBlock, 0xEE);
    std::vector<std::int32_t> reads;
    std::string delivered;
    std::int32_t n = 0;
    // The cap of ten reads keeps a stream that never returns 0 from looping forever.
    do {
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0xEE});
        n = stream.Read(buffer, kBlock);
        reads.push_back(n);
        delivered.append(buffer.begin(), buffer.begin() + std::max(n, 0));
        // Beyond what was delivered the buffer keeps its old content.
        EXPECT_TRUE(std::all_of(buffer.begin() + std::max(n, 0), buffer.end(),
                                [](std::uint8_t b) { return b == 0xEE; }));
    } while (n > 0 && reads.size() < 10);
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(delivered, content);
    // Reaching the end closes the stream.
    EXPECT_FALSE(stream.isOpen());
}

// 10000 bytes come as 8192, then 10000 - 8192 = 1808, then 0. An empty file gives 0 at once.
INSTANTIATE_TEST_SUITE_P(Lengths, BlockReads,
                         testing::Values(BlockCase{"Empty", 0, {0}},
                                         BlockCase{"OneByteShort", 8191, {8191, 0}},
                                         BlockCase{"ExactlyOneBlock", 8192, {8192, 0}},
                                         BlockCase{"OneByteOver", 8193, {8192, 1, 0}},
                                         BlockCase{"TenThousand", 10000, {8192, 1808, 0}}),
                         test::ParamName());

class cBinaryFileStreamTest : public testing::Test {
protected:
    test::ScratchFolder folder;
};

TEST_F(cBinaryFileStreamTest, MissingFileOrFolderRaises53AndStaysClosed) {
    // A folder path and an empty path fail the same way as a missing file.
    for (const std::string& name : {folder.path("missing.bin"), folder.path(""), std::string()}) {
        cBinaryFileStream stream;
        try {
            stream.File(name);
            FAIL() << "no error for '" << name << "'";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), err::FileNotFound);
            EXPECT_EQ(e.source(), "Velmarin.File");
            EXPECT_EQ(e.description(), "File not found");
        }
        EXPECT_FALSE(stream.isOpen());
        std::vector<std::uint8_t> buffer(16);
        // A closed stream reads 0 instead of raising.
        EXPECT_EQ(stream.Read(buffer, 16), 0);
    }
}

TEST_F(cBinaryFileStreamTest, SettingFileAgainStartsOverAndMissingOneClosesTheOld) {
    const std::string first = folder.path("first.bin");
    const std::string second = folder.path("second.bin");
    test::writeBytes(first, "first file");
    test::writeBytes(second, "2nd");

    cBinaryFileStream stream;
    stream.File(first);
    std::vector<std::uint8_t> buffer(5);
    EXPECT_EQ(stream.Read(buffer, 5), 5);
    // A new file starts at its first byte, and Length reports the new file.
    stream.File(second);
    EXPECT_EQ(stream.Length(), 3);
    EXPECT_EQ(stream.Read(buffer, 5), 3);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "2nd");

    stream.File(first);
    // The failed call also closes the file that was open before it.
    EXPECT_THROW(stream.File(folder.path("gone.bin")), NumberedError);
    EXPECT_FALSE(stream.isOpen());
}

TEST_F(cBinaryFileStreamTest, CountLargerThanBufferNeverOverruns) {
    const std::string path = folder.path("data.bin");
    test::writeBytes(path, patterned(100));
    cBinaryFileStream stream;
    stream.File(path);
    std::vector<std::uint8_t> buffer(10);
    // Count 64 with a 10-byte buffer reads only 10 bytes. The next read continues at offset 10, so
    // buffer[0] holds patterned byte 10.
    EXPECT_EQ(stream.Read(buffer, 64), 10);
    EXPECT_EQ(stream.Read(buffer, 64), 10);
    EXPECT_EQ(buffer[0], 10);
}

} // namespace
} // namespace velmarin
