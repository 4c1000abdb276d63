/*
 * Tests clsVMDReader, which reads numbered .vmd files from an install's Data folder. It finds
 * header fields within fixed byte windows, looks up zlib-compressed item records by number and
 * writes images to one temporary GIF under the app-data folder. The fixture makes both folders in
 * a scratch install and writes file contents to the reader's own vmdPath, so each test writes a
 * file first and then opens or queries it. A second OpenVMD must wait for CloseVMD, while OpenVMD2
 * loads into a separate slot.
 */
#include "codec/clsVMDReader.h"

#include "codec/CodecTestFiles.h"
#include "codec/NumberedError.h"
#include "support/ParamName.h"

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using test::caught;
using test::readBytes;
using test::writeBytes;
using test::zlibCompress;

// Builds one item record in the layout the reader searches for: the item number before and after,
// the uncompressed size and the zlib-compressed data. For example, record(1, "a") is "[START1=1 "
// followed by the compressed "a" and then "=1END]".
std::string record(int item, const std::string& data) {
    const std::string number = std::to_string(item);
    return "[START" + number + "=" + std::to_string(data.size()) + " " + zlibCompress(data) + "=" +
           number + "END]";
}

class VMDReaderTest : public testing::Test {
protected:
    // Both folders must exist before any test runs: Data holds the .vmd files and Temp Data
    // receives the GIF written by ViewVMDImage.
    VMDReaderTest() {
        std::filesystem::create_directories(install / "Data");
        std::filesystem::create_directories(install / "AppData/Temp Data");
    }
    void writeVmd(std::int16_t id, const std::string& content) {
        writeBytes(reader.vmdPath(id), content);
    }

    test::ScratchFolder install;
    // Declared after install because members are built in declaration order, so install.path()
    // already refers to a made scratch folder.
    clsVMDReader reader{install.path(), install / "AppData"};
};

// The number is appended to a prefix ending in "00" with no fixed width, so 3 gives "...003" and
// 10 gives "...0010".
TEST_F(VMDReaderTest, FileNumberIsWrittenWithoutPadding) {
    const std::filesystem::path data = install / "Data";
    EXPECT_EQ(reader.vmdPath(3), (data / "VoduzuzeZaru003.vmd").string());
    EXPECT_EQ(reader.vmdPath(10), (data / "VoduzuzeZaru0010.vmd").string());
}

// One header row: the file contents, plus the version and total the reader should find in them;
// name labels the instance.
struct HeaderCase {
    std::string name;
    std::string content;
    std::string version;
    std::int16_t total;
};

void PrintTo(const HeaderCase& row, std::ostream* out) {
    *out << row.name;
}

class VMDHeaderTest : public VMDReaderTest, public testing::WithParamInterface<HeaderCase> {};

// Each row's content goes into file 1. A version of "" and a total of 0 mean the field was not
// found inside its window.
TEST_P(VMDHeaderTest, ReadsHeadersWithinTheirWindows) {
    const auto& [name, content, version, total] = GetParam();
    writeVmd(1, content);
    EXPECT_EQ(reader.GetVMDVersion(1), version);
    EXPECT_EQ(reader.GetVMDTotal(1), total);
}

// The rows mark the window edges. A five-character version is read but a six-character one is not.
// A total ending past byte 30 is dropped: "[Version=12345][Total=12345678]" is 31 bytes long,
// while "...[Total=1234]" is 27.
INSTANTIATE_TEST_SUITE_P(
    Files, VMDHeaderTest,
    testing::Values(HeaderCase{"Both", "[Version=1.2][Total=12]" + record(1, "a"), "1.2", 12},
                    HeaderCase{"FiveCharacterVersion", "[Version=1.2.3]", "1.2.3", 0},
                    HeaderCase{"SixCharacterVersionIsTooLong", "[Version=1.2.34]", "", 0},
                    HeaderCase{"TotalInWindow", "[Version=12345][Total=1234]", "12345", 1234},
                    HeaderCase{"TotalBeyondByte30", "[Version=12345][Total=12345678]", "12345", 0},
                    HeaderCase{"NoHeaders", record(1, "a"), "", 0}, HeaderCase{"Empty", "", "", 0}),
    test::ParamName{});

// Total is parsed into a 16-bit value: letters give TypeMismatch, and 40000, which is above 32767,
// gives Overflow.
TEST_F(VMDReaderTest, NonNumericOrOversizedTotalIsAnError) {
    writeVmd(1, "[Total=abc]");
    EXPECT_EQ(caught([&] { reader.GetVMDTotal(1); }).number(), err::TypeMismatch);
    writeVmd(1, "[Total=40000]");
    EXPECT_EQ(caught([&] { reader.GetVMDTotal(1); }).number(), err::Overflow);
}

// Asking about a file that does not exist leaves an empty file behind, whether the call is
// GetVMDVersion, GetVMDTotal or OpenVMD.
TEST_F(VMDReaderTest, MissingFileIsCreatedEmpty) {
    EXPECT_EQ(reader.GetVMDVersion(7), "");
    EXPECT_EQ(reader.GetVMDTotal(8), 0);
    reader.OpenVMD(9);
    reader.CloseVMD();
    for (const std::int16_t id : {std::int16_t{7}, std::int16_t{8}, std::int16_t{9}})
        EXPECT_EQ(std::filesystem::file_size(reader.vmdPath(id)), 0u) << id;
}

// Built with one path, this reader looks for Data under install/absent, which is never made, so
// opening fails with PathNotFound.
TEST_F(VMDReaderTest, MissingDataFolderIsPathNotFound) {
    clsVMDReader elsewhere(install / "absent");
    EXPECT_EQ(caught([&] { elsewhere.OpenVMD(1); }).number(), err::PathNotFound);
}

// Items are matched by their exact number wherever they sit, past junk text and line breaks, so
// asking for 1 does not pick up the record for 10. Data holding a NUL byte comes back whole, and a
// number with no record fails inside UncompressString.
TEST_F(VMDReaderTest, FindsItemsByNumberAnywhereInTheFile) {
    writeVmd(2, "[Version=3][Total=3]junk" + record(10, "ten") + "\r\n" + record(1, "one") +
                    record(2, std::string("two\0bytes", 9)));
    reader.OpenVMD(2);
    EXPECT_EQ(reader.ViewVMDItem(1), "one");
    EXPECT_EQ(reader.ViewVMDItem(10), "ten");
    EXPECT_EQ(reader.ViewVMDItem(2), std::string("two\0bytes", 9));
    EXPECT_EQ(caught([&] { reader.ViewVMDItem(3); }).source(), "UncompressString");
    reader.CloseVMD();
}

// A refused second OpenVMD still clears the loaded content, so item 1 cannot be read until a file
// is loaded again.
TEST_F(VMDReaderTest, SecondOpenWithoutCloseIsFileAlreadyOpen) {
    writeVmd(1, record(1, "first"));
    writeVmd(2, record(1, "second"));
    reader.OpenVMD(1);
    EXPECT_EQ(caught([&] { reader.OpenVMD(2); }).number(), err::FileAlreadyOpen);
    EXPECT_THROW(reader.ViewVMDItem(1), NumberedError) << "content was cleared";

    reader.OpenVMD2(2); // the secondary slot is free, and the last load wins
    EXPECT_EQ(reader.ViewVMDItem(1), "second");
    reader.CloseVMD();
    reader.OpenVMD(1);
    EXPECT_EQ(reader.ViewVMDItem(1), "first");
}

// Every image goes to the same Temp.gif. A later, shorter image leaves no trailing bytes from the
// 5000-byte one written before it.
TEST_F(VMDReaderTest, ImageIsWrittenToTheOneTemporaryGif) {
    const std::string longer(5000, 'x');
    const std::string gif("GIF89a\0\x01\xff;", 10);
    writeVmd(1, record(1, longer) + record(2, gif));
    reader.OpenVMD(1);
    const std::string path = reader.ViewVMDImage(1);
    EXPECT_EQ(path, install / "AppData/Temp Data/Temp.gif");
    EXPECT_EQ(readBytes(path), longer);
    EXPECT_EQ(reader.ViewVMDImage(2), path);
    EXPECT_EQ(readBytes(path), gif);
}

} // namespace
} // namespace velmarin
