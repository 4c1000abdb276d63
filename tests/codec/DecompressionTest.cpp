/*
 * Tests two decoders. ExpandFile reads a file holding a 32-bit little-endian expanded length
 * followed by a zlib stream, and writes the expansion to a target through a file-system object.
 * UncompressString reads a length written as text, one separator character and a zlib stream. The
 * fixture writes the source into a scratch folder and expands it through a
 * FailingWritesFileSystem, so that disk-full failures can be forced. Failures are caught as
 * NumberedError and checked for number, source name and description. Most failure tests also check
 * that no target or partial file remains, and that an existing target survives.
 */
#include "codec/Decompression.h"

#include "codec/CodecTestFiles.h"
#include "codec/NumberedError.h"
#include "support/FailingWrites.h"
#include "support/ParamName.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using test::caught;
using test::noise;
using test::readBytes;
using test::writeBytes;
using test::zlibCompress;

// These are the application error numbers the tests expect, counted from NumberedError::kAppBase:
// corrupt data, no memory and no space.
constexpr std::int32_t kCorrupt = NumberedError::kAppBase + 3;
constexpr std::int32_t kNoMemory = NumberedError::kAppBase + 4;
constexpr std::int32_t kNoSpace = NumberedError::kAppBase + 5;

// Builds four bytes, least significant first; through the unsigned cast, -1 becomes four 0xFF
// bytes.
std::string lengthField(std::int32_t length) {
    const auto value = static_cast<std::uint32_t>(length);
    std::string field;
    for (int shift = 0; shift < 32; shift += 8)
        field += static_cast<char>(value >> shift);
    return field;
}

// Builds the layout the expansion reads: the length field, then a stream that zlib itself
// compressed at its best level.
std::string compressedFile(std::int32_t expandedLength, const std::string& data) {
    return lengthField(expandedLength) + zlibCompress(data);
}

class ExpandFileTest : public testing::Test {
protected:
    // Expands `compressed` into "target" and returns the error, if any.
    void expand(const std::string& compressed) {
        writeBytes(source, compressed);
        ExpandFile(source, target, files);
    }
    NumberedError expandFails(const std::string& compressed) {
        writeBytes(source, compressed);
        return caught([&] { ExpandFile(source, target, files); });
    }
    // Nothing but the source is left in the folder.
    void expectNoOutput() const {
        EXPECT_FALSE(std::filesystem::exists(target));
        // Counts every entry in the folder. Only the source is allowed, so any leftover temporary
        // or partial target raises the count above 1.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(folder.path()))
            ++entries;
        EXPECT_EQ(entries, 1) << "a partial file was left behind";
    }

    test::ScratchFolder folder;
    std::string source = folder / "Help.chm.comp";
    std::string target = folder / "Help.chm";
    test::FailingWritesFileSystem<> files;
};

TEST_F(ExpandFileTest, TargetIsAsLongAsTheExpansionAndTrailingBytesAreIgnored) {
    const std::string text = noise(1000);
    // The text after the stream must not reach the target.
    expand(compressedFile(1000, text) + "trailing bytes");
    EXPECT_EQ(readBytes(target), text);

    // A length field of 5000 over a 5-byte expansion still yields just those 5 bytes, so the field
    // bounds the output without fixing its size.
    expand(compressedFile(5000, "short"));
    EXPECT_EQ(readBytes(target), "short");
}

TEST_F(ExpandFileTest, StreamsExpansionsLargerThanItsBuffers) {
    // Incompressible input spans several reads; a repetitive one expands across many writes.
    for (const std::string& data : {noise(300'000, 7), std::string(3'000'000, 'x') + noise(99)}) {
        expand(compressedFile(static_cast<std::int32_t>(data.size()), data));
        EXPECT_EQ(readBytes(target), data);
    }
}

TEST_F(ExpandFileTest, ValidEmptyStreamGivesEmptyFile) {
    expand(compressedFile(0, ""));
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

TEST_F(ExpandFileTest, ReplacesAnExistingLongerTarget) {
    // The longer old target must be cut to the new length, or its tail would remain after "new".
    writeBytes(target, std::string(10'000, 'o'));
    expand(compressedFile(3, "new"));
    EXPECT_EQ(readBytes(target), "new");
}

struct CapacityCase {
    std::string name;
    std::int32_t expandedLength;
    std::uint64_t capacity;
};

void PrintTo(const CapacityCase& row, std::ostream* out) {
    *out << row.name;
}

class ExpandCapacityTest : public ExpandFileTest,
                           public testing::WithParamInterface<CapacityCase> {};

TEST_P(ExpandCapacityTest, ExpansionMayFillTheCapacityButNotExceedIt) {
    const auto& [name, expandedLength, capacity] = GetParam();
    // The rows fit expandedLength + expandedLength/100 rounded half to even + 12. For example, 150
    // gives 150 + 2 + 12 = 164, and 50 gives 50 + 0 + 12 = 62.
    EXPECT_EQ(ExpandCapacity(expandedLength), capacity);

    const std::string full = noise(capacity);
    // Exactly capacity bytes must expand without error.
    expand(compressedFile(expandedLength, full));
    EXPECT_EQ(readBytes(target), full);
    // The target is removed so that expectNoOutput below sees only what the failing call leaves.
    std::filesystem::remove(target);

    // One byte past the capacity must fail with the no-space error and leave nothing behind.
    const NumberedError error = expandFails(compressedFile(expandedLength, full + "!"));
    EXPECT_EQ(error.number(), kNoSpace);
    EXPECT_EQ(error.source(), "ExpandFile");
    expectNoOutput();
}

INSTANTIATE_TEST_SUITE_P(Lengths, ExpandCapacityTest,
                         testing::Values(CapacityCase{"Thousand", 1000, 1022},
                                         CapacityCase{"Zero", 0, 12},
                                         CapacityCase{"HalfRoundsDownToEven", 50, 62},
                                         CapacityCase{"HalfRoundsUpToEven", 150, 164},
                                         CapacityCase{"MultiBuffer", 200'000, 202'012}),
                         test::ParamName{});

TEST(ExpandCapacity, LargestLengthFieldDoesNotOverflow) {
    // 2147483647 + 21474836 + 12 = 2168958495, which lies past the signed 32-bit range, so the sum
    // has to be formed in a wider type.
    EXPECT_EQ(ExpandCapacity(2147483647), 2168958495u);
}

struct CorruptCase {
    std::string name;
    std::function<std::string()> file;
};

void PrintTo(const CorruptCase& row, std::ostream* out) {
    *out << row.name;
}

class ExpandCorruptTest : public ExpandFileTest, public testing::WithParamInterface<CorruptCase> {};

TEST_P(ExpandCorruptTest, RaisesAndLeavesNoTarget) {
    const NumberedError error = expandFails(GetParam().file());
    EXPECT_EQ(error.number(), kCorrupt) << error.what();
    EXPECT_EQ(error.source(), "ExpandFile");
    EXPECT_EQ(error.description(), "Cannot uncompress corrupt data");
    expectNoOutput();
}

// Each row builds its source file lazily. The rows are an empty file, a 2-byte header, a header
// alone, a length of -1, half of a long stream, a stream missing its last 4 bytes (zlib's Adler-32
// check value), bytes that are not zlib, and a check value with one bit flipped.
INSTANTIATE_TEST_SUITE_P(
    Files, ExpandCorruptTest,
    testing::Values(CorruptCase{"Empty",
                                [] {
                                    return std::string();
                                }},
                    CorruptCase{"ShortHeader",
                                [] {
                                    return std::string("\x10\x00", 2);
                                }},
                    CorruptCase{"HeaderOnly",
                                [] {
                                    return lengthField(100);
                                }},
                    CorruptCase{"NegativeLength",
                                [] {
                                    // A length of -1 must be rejected even though the stream after
                                    // it is sound.
                                    return compressedFile(-1, "abc");
                                }},
                    CorruptCase{"TruncatedStream",
                                [] {
                                    const std::string file =
                                        compressedFile(300'000, noise(300'000));
                                    // Cutting the file in half ends the stream before its end
                                    // marker.
                                    return file.substr(0, file.size() / 2);
                                }},
                    CorruptCase{"StreamWithoutChecksum",
                                [] {
                                    const std::string file = compressedFile(100, "abc");
                                    return file.substr(0, file.size() - 4);
                                }},
                    CorruptCase{"NotAStream",
                                [] {
                                    return lengthField(100) + "this is not zlib data";
                                }},
                    CorruptCase{"BadChecksum",
                                [] {
                                    std::string file = compressedFile(100, "abc");
                                    // Flipping the lowest bit of the last byte keeps the stream
                                    // well formed but makes the checksum wrong.
                                    file.back() = static_cast<char>(file.back() ^ 1);
                                    return file;
                                }}),
    test::ParamName{});

TEST_F(ExpandFileTest, FailureKeepsAnExistingTarget) {
    writeBytes(target, "old");
    // The existing target must stay untouched when the expansion fails.
    EXPECT_EQ(expandFails(lengthField(100) + "garbage").number(), kCorrupt);
    EXPECT_EQ(readBytes(target), "old");
}

TEST_F(ExpandFileTest, MissingSourceIsFileNotFound) {
    // No source was written, so opening it fails before any target is made.
    const NumberedError error = caught([&] { ExpandFile(source, target, files); });
    EXPECT_EQ(error.number(), err::FileNotFound);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ExpandFileTest, MissingTargetFolderIsPathNotFound) {
    writeBytes(source, compressedFile(3, "abc"));
    // The target's folder does not exist, which must give a different number from a missing
    // source.
    const NumberedError error =
        caught([&] { ExpandFile(source, folder / "absent/Help.chm", files); });
    EXPECT_EQ(error.number(), err::PathNotFound);
}

// A disk that fills up in the middle of the expansion, or right at its last byte: the platform's
// number for a full disk, the old target whole, no temporary left.
TEST_F(ExpandFileTest, FullDiskKeepsTheOldTargetAndLeavesNoTemporary) {
    const std::string text = noise(3 * 1024 * 1024);
    // Failures are placed at the first byte, 7 bytes past the first MiB, and one byte before the
    // last, which covers the start, the middle and the very end of a 3 MiB expansion.
    for (const std::size_t limit :
         {std::size_t{0}, std::size_t{1024 * 1024 + 7}, text.size() - 1}) {
        writeBytes(target, "old");
        // failAfter takes each limit in turn, and fails picks the target path, so each round
        // forces the failure at a different point of the same expansion.
        files.failAfter = limit;
        files.fails = [&](const std::string& path) {
            return path == target;
        };
        const NumberedError error = expandFails(compressedFile(3 * 1024 * 1024, text));
        EXPECT_EQ(error.number(), err::DiskFull) << limit;
        // Also checks that test::diskFullNumber() matches err::DiskFull, so the number expected
        // above is the one the test support reports.
        EXPECT_EQ(test::diskFullNumber(), err::DiskFull);
        EXPECT_EQ(error.source(), "ExpandFile");
        EXPECT_EQ(readBytes(target), "old");
        // The old target is removed so that expectNoOutput can confirm that no temporary stayed
        // beside the source.
        std::filesystem::remove(target);
        expectNoOutput();
    }
}

// --- UncompressString ---

std::string packed(const std::string& lengthText, const std::string& data) {
    // The text form is the length text, a "|" separator, then the zlib stream.
    return lengthText + "|" + zlibCompress(data);
}

TEST(UncompressString, ExpandsEveryByteValue) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(UncompressString(packed("256", all)), all);
    // The character after the length is skipped whatever it is.
    EXPECT_EQ(UncompressString("3x" + zlibCompress("abc")), "abc"); // any separator
}

TEST(UncompressString, ShortExpansionIsPaddedWithBlanks) {
    // A declared length of 8 over 3 expanded bytes fills the remaining 5 with blanks.
    EXPECT_EQ(UncompressString(packed("8", "abc")), "abc     ");
}

struct StringErrorCase {
    std::string name;
    std::string input;
    std::int32_t number;
    std::string description;
};

void PrintTo(const StringErrorCase& row, std::ostream* out) {
    *out << row.name;
}

class UncompressStringErrorTest : public testing::TestWithParam<StringErrorCase> {};

TEST_P(UncompressStringErrorTest, RaisesTheTablesError) {
    const auto& [name, input, number, description] = GetParam();
    const NumberedError error = caught([&] { UncompressString(input); });
    EXPECT_EQ(error.number(), number);
    EXPECT_EQ(error.description(), description);
    EXPECT_EQ(error.source(), "UncompressString");
}

// A declared length below the expansion gives the no-space error. A leading zero, as the case name
// says, moves where the stream is read from, so the data is taken as corrupt. Lengths too large to
// allocate give the no-memory error, including "1e999", which overflows to infinity.
INSTANTIATE_TEST_SUITE_P(
    Texts, UncompressStringErrorTest,
    testing::Values(StringErrorCase{"LengthTooSmall", packed("2", "abc"), kNoSpace,
                                    "Insufficient space in output buffer to uncompress string"},
                    StringErrorCase{"CorruptData", "3|not a stream", kCorrupt,
                                    "Cannot uncompress corrupt data"},
                    StringErrorCase{"LeadingZeroShiftsTheData", packed("03", "abc"), kCorrupt,
                                    "Cannot uncompress corrupt data"},
                    StringErrorCase{"HugeLength", packed("99999999999", "abc"), kNoMemory,
                                    "Insufficient memory to uncompress string"},
                    StringErrorCase{"InfiniteLength", packed("1e999", "abc"), kNoMemory,
                                    "Insufficient memory to uncompress string"}),
    test::ParamName{});

TEST(UncompressString, EmptyTextRaisesOneOfTheTablesErrors) {
    const NumberedError error = caught([] { UncompressString(""); });
    EXPECT_EQ(error.source(), "UncompressString");
    // Empty text may fail either way, so both numbers are accepted.
    EXPECT_TRUE(error.number() == kCorrupt || error.number() == kNoSpace) << error.what();
}

TEST(UncompressString, NegativeLengthIsAnInvalidArgument) {
    // A negative length is rejected as an invalid call rather than as one of the decoder's own
    // errors.
    EXPECT_EQ(caught([] { UncompressString(packed("-3", "abc")); }).number(),
              err::InvalidProcedureCall);
}

} // namespace
} // namespace velmarin
