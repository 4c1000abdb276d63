/*
 * Tests ReadFileVersion on byte images built in memory. One is a minimal PE file whose only
 * resource is a version resource; the other is a minimal ELF file with two note sections, the
 * second one carrying the version. Image writes little-endian values at given offsets and grows as
 * needed, and PeLayout fixes where each PE part lies so that each broken-image case can damage one
 * field. Further tests check that every shorter prefix of each image yields no version, that
 * ReadFileVersionOfFile and GetFileVersionText read real files, and how FileVersionText formats
 * the four parts.
 */
#include "codec/FileVersion.h"

#include "codec/CodecTestFiles.h"
#include "support/ParamName.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#ifdef __ELF__
// This test program carries our version note.
#include "support/TestVersionNote.h"
#endif

namespace velmarin {
namespace {

// Little-endian writes into a growing byte image.
class Image {
public:
    void put16(std::size_t at, std::uint32_t value) { put(at, value, 2); }
    void put32(std::size_t at, std::uint32_t value) { put(at, value, 4); }
    void put64(std::size_t at, std::uint64_t value) { put(at, value, 8); }
    void text(std::size_t at, std::string_view data) {
        for (std::size_t i = 0; i < data.size(); ++i)
            put(at + i, static_cast<unsigned char>(data[i]), 1);
    }
    std::string bytes;

private:
    // Grows the image with zero bytes up to the last byte to be written, then stores the value
    // lowest byte first; put16(2, 0x0102) writes 0x02 then 0x01.
    void put(std::size_t at, std::uint64_t value, int size) {
        if (bytes.size() < at + static_cast<std::size_t>(size))
            bytes.resize(at + static_cast<std::size_t>(size), '\0');
        for (int i = 0; i < size; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
};

// Where the parts of the PE image below lie, for tests that break one of them.
struct PeLayout {
    // The PE signature offset is stored at 0x3C below. The COFF header follows the 4-byte
    // signature, and the optional header follows the 20-byte COFF header.
    static constexpr std::size_t kPe = 0x40;
    static constexpr std::size_t kCoff = kPe + 4;
    static constexpr std::size_t kOptional = kCoff + 20;
    static constexpr std::size_t kResources = 0x200; // file offset of the .rsrc section
    static constexpr std::uint32_t kResourceRva = 0x1000;
    // The resource tree lies inside the .rsrc section: type directory, name directory, language
    // directory, data entry, then the version data, each at a fixed distance from the section
    // start.
    static constexpr std::size_t kTypeDirectory = kResources;
    static constexpr std::size_t kNameDirectory = kResources + 0x20;
    static constexpr std::size_t kLanguageDirectory = kResources + 0x38;
    static constexpr std::size_t kDataEntry = kResources + 0x50;
    static constexpr std::size_t kVersionInfo = kResources + 0x60;
    // The fixed info follows the 6-byte header and the key "VS_VERSION_INFO" with its terminating
    // zero in UTF-16: 6 + 32 = 38, padded to 40.
    static constexpr std::size_t kFixedInfo = kVersionInfo + 40;
};

// A minimal PE image whose only resource is a version resource; an icon type comes first
// in the type directory so that the reader has to pick by type.
Image peImage(bool wide, std::uint32_t versionMs, std::uint32_t versionLs) {
    using L = PeLayout;
    Image image;
    image.text(0, "MZ");
    image.put32(0x3C, L::kPe);
    image.text(L::kPe, std::string_view("PE\0\0", 4));
    // Machine and optional-header magic choose PE32 (0x14C, 0x10B) or PE32+ (0x8664, 0x20B); the
    // PE32+ optional header is 16 bytes longer.
    image.put16(L::kCoff, wide ? 0x8664 : 0x14C);
    image.put16(L::kCoff + 2, 1); // sections
    const std::uint32_t optionalSize = wide ? 240 : 224;
    image.put16(L::kCoff + 16, optionalSize);
    image.put16(L::kOptional, wide ? 0x20B : 0x10B);
    // Data directories start 96 bytes into a PE32 optional header and 112 bytes into a PE32+ one,
    // with their count of 16 just before them. Directory 2, 16 bytes in, is the resource
    // directory, given RVA 0x1000 and size 0x100.
    const std::size_t directories = L::kOptional + (wide ? 112 : 96);
    image.put32(directories - 4, 16);
    image.put32(directories + 16, L::kResourceRva);
    image.put32(directories + 20, 0x100);

    // The single section header follows the optional header. Its virtual size, virtual address,
    // raw size and file offset map RVA 0x1000 to file offset 0x200.
    const std::size_t section = L::kOptional + optionalSize;
    image.text(section, ".rsrc");
    image.put32(section + 8, 0x100); // virtual size
    image.put32(section + 12, L::kResourceRva);
    image.put32(section + 16, 0x100); // raw size
    image.put32(section + 20, L::kResources);

    // rva turns a file offset inside the section into an RVA; kVersionInfo, at 0x260, gives
    // 0x1060. subdirectory marks a section-relative offset with the high bit, as resource entries
    // do for directories.
    const auto rva = [](std::size_t offset) {
        return static_cast<std::uint32_t>(offset - L::kResources + L::kResourceRva);
    };
    const auto subdirectory = [](std::size_t offset) {
        return static_cast<std::uint32_t>(0x80000000u | (offset - L::kResources));
    };
    // Each directory has a 16-byte header with its id-entry count at offset 14, then 8-byte
    // entries of id and offset. Both types point at the same name directory, so only the type id
    // tells them apart.
    image.put16(L::kTypeDirectory + 14, 2);
    image.put32(L::kTypeDirectory + 16, 3); // RT_ICON, never followed
    image.put32(L::kTypeDirectory + 20, subdirectory(L::kNameDirectory));
    image.put32(L::kTypeDirectory + 24, 16); // RT_VERSION
    image.put32(L::kTypeDirectory + 28, subdirectory(L::kNameDirectory));
    image.put16(L::kNameDirectory + 14, 1);
    image.put32(L::kNameDirectory + 16, 1);
    image.put32(L::kNameDirectory + 20, subdirectory(L::kLanguageDirectory));
    image.put16(L::kLanguageDirectory + 14, 1);
    image.put32(L::kLanguageDirectory + 16, 0x409);
    // Without the high bit, the language entry points to a data entry rather than to another
    // directory.
    image.put32(L::kLanguageDirectory + 20,
                static_cast<std::uint32_t>(L::kDataEntry - L::kResources));
    image.put32(L::kDataEntry, rva(L::kVersionInfo));
    // The data is 92 bytes: 40 bytes of header and key plus the 52-byte fixed info.
    image.put32(L::kDataEntry + 4, 92);

    image.put16(L::kVersionInfo, 92);
    // 52 is the fixed info's size, which the version data declares as its value length.
    image.put16(L::kVersionInfo + 2, 52);
    const std::string_view key = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < key.size(); ++i)
        image.put16(L::kVersionInfo + 6 + 2 * i, static_cast<unsigned char>(key[i]));
    image.put32(L::kFixedInfo, 0xFEEF04BD);
    // Writes the signature and the structure version, then the file version's high and low 32-bit
    // halves.
    image.put32(L::kFixedInfo + 4, 0x10000);
    image.put32(L::kFixedInfo + 8, versionMs);
    image.put32(L::kFixedInfo + 12, versionLs);
    image.put32(L::kFixedInfo + 48, 0); // the structure's last field ends the image
    return image;
}

// kMs and kLs hold 3, 1 and 2, 7 as 16-bit halves, which gives kVersion.
const FileVersion kVersion{3, 1, 2, 7};
const std::uint32_t kMs = 0x00030001;
const std::uint32_t kLs = 0x00020007;

TEST(FileVersion, ReadsPe32AndPe32Plus) {
    EXPECT_EQ(ReadFileVersion(peImage(false, kMs, kLs).bytes), kVersion);
    EXPECT_EQ(ReadFileVersion(peImage(true, kMs, kLs).bytes), kVersion);
}

TEST(FileVersion, PartsAreSigned16BitNumbers) {
    // Each 16-bit half is read as signed: 0xFFFF gives -1 and 0x8000 gives -32768.
    EXPECT_EQ(ReadFileVersion(peImage(false, 0xFFFF8000, 0x7FFF0001).bytes),
              (FileVersion{-1, -32768, 32767, 1}));
}

TEST(FileVersion, GetFileVersionTextReadsTheFile) {
    test::ScratchFolder folder;
    const std::string path = folder / "Radirudu-VE.exe";
    test::writeBytes(path, peImage(false, kMs, 0x00000007).bytes);
    // A zero third part is left out of the text. A file without a version, or a missing file,
    // gives empty text.
    EXPECT_EQ(GetFileVersionText(path), "3.01.07");
    test::writeBytes(path, "plain text, no version");
    EXPECT_EQ(GetFileVersionText(path), "");
    EXPECT_EQ(GetFileVersionText(folder / "absent.exe"), "");
}

struct BrokenPeCase {
    std::string name;
    std::function<void(Image&)> breakIt;
};

void PrintTo(const BrokenPeCase& row, std::ostream* out) {
    *out << row.name;
}

class BrokenPeTest : public testing::TestWithParam<BrokenPeCase> {};

TEST_P(BrokenPeTest, HasNoVersion) {
    Image image = peImage(false, kMs, kLs);
    GetParam().breakIt(image);
    EXPECT_EQ(ReadFileVersion(image.bytes), std::nullopt);
}

using L = PeLayout;
// Each case damages one field. For example, 2 data directories leave out the resource directory,
// which is the third one. An optional-header size of 100 cannot reach it at 96 + 16. A size of
// 0x1000 exceeds the 0x100-byte section, and a length of 80 is less than 40 + 52.
INSTANTIATE_TEST_SUITE_P(Images, BrokenPeTest,
                         testing::Values(BrokenPeCase{"NotMz",
                                                      [](Image& i) {
                                                          i.text(0, "ZM");
                                                      }},
                                         BrokenPeCase{"NoPeSignature",
                                                      [](Image& i) {
                                                          i.text(L::kPe, "NE");
                                                      }},
                                         BrokenPeCase{"HeaderOffsetFarOutside",
                                                      [](Image& i) {
                                                          i.put32(0x3C, 0xFFFFFFF0);
                                                      }},
                                         BrokenPeCase{"UnknownOptionalHeader",
                                                      [](Image& i) {
                                                          i.put16(L::kOptional, 0x107);
                                                      }},
                                         BrokenPeCase{"TooFewDataDirectories",
                                                      [](Image& i) {
                                                          // kOptional + 92 is the directory count of a PE32
                                                          // header, the 4 bytes just before its data
                                                          // directories.
                                                          i.put32(L::kOptional + 92, 2);
                                                      }},
                                         BrokenPeCase{"OptionalHeaderTooSmallForResources",
                                                      [](Image& i) {
                                                          i.put16(L::kCoff + 16, 100);
                                                      }},
                                         BrokenPeCase{"NoSections",
                                                      [](Image& i) {
                                                          i.put16(L::kCoff + 2, 0);
                                                      }},
                                         BrokenPeCase{"ResourcesOutsideEverySection",
                                                      [](Image& i) {
                                                          // kOptional + 96 + 16 is the resource directory's
                                                          // RVA in a PE32 header; 0x5000 lies outside the
                                                          // section's 0x1000 to 0x1100.
                                                          i.put32(L::kOptional + 96 + 16, 0x5000);
                                                      }},
                                         BrokenPeCase{"NoVersionType",
                                                      [](Image& i) {
                                                          i.put32(L::kTypeDirectory + 24, 14);
                                                      }},
                                         BrokenPeCase{"EntryCountsBeyondTheFile",
                                                      [](Image& i) {
                                                          i.put16(L::kTypeDirectory + 12, 0xFFFF);
                                                          // The version type is also removed, so any path to a
                                                          // result would run through the 0xFFFF named entries
                                                          // counted at offset 12, which lie beyond the file.
                                                          i.put32(L::kTypeDirectory + 24, 14);
                                                      }},
                                         BrokenPeCase{"SubdirectoryOutside",
                                                      [](Image& i) {
                                                          i.put32(L::kTypeDirectory + 28,
                                                                  0xFFFFFFFF);
                                                      }},
                                         BrokenPeCase{"LanguageIsADirectory",
                                                      [](Image& i) {
                                                          // The high bit with offset 0 makes the language
                                                          // entry point back at the type directory instead of
                                                          // at data.
                                                          i.put32(L::kLanguageDirectory + 20,
                                                                  0x80000000);
                                                      }},
                                         BrokenPeCase{"DataLargerThanTheSection",
                                                      [](Image& i) {
                                                          i.put32(L::kDataEntry + 4, 0x1000);
                                                      }},
                                         BrokenPeCase{"OtherKey",
                                                      [](Image& i) {
                                                          i.put16(L::kVersionInfo + 6, 'X');
                                                      }},
                                         BrokenPeCase{"NoFixedInfo",
                                                      [](Image& i) {
                                                          i.put16(L::kVersionInfo + 2, 0);
                                                      }},
                                         BrokenPeCase{"LengthTooShort",
                                                      [](Image& i) {
                                                          i.put16(L::kVersionInfo, 80);
                                                      }},
                                         BrokenPeCase{"WrongSignature",
                                                      [](Image& i) {
                                                          i.put32(L::kFixedInfo, 0xFEEF04BE);
                                                      }}),
                         test::ParamName{});

// --- ELF ---

// A minimal little-endian ELF image with two note sections: a foreign note, then ours.
Image elfImage(bool wide, std::string_view noteName = {"Velmarin\0", 9}) {
    // The note name is 9 bytes including its zero. Callers pass another name to show that the
    // reader picks the note by its name.
    Image image;
    image.text(0, "\x7f"
                  "ELF");
    // Byte 4 is the class, 1 for 32-bit and 2 for 64-bit; byte 5 is the data encoding, 1 for
    // little-endian.
    image.put16(4, wide ? 0x0102 : 0x0101); // class, little-endian
    const std::size_t notes = 0x100;
    // Each note is a name size, a descriptor size and a type, followed by the name and the
    // descriptor, each padded to 4 bytes. This foreign note comes first, so the reader has to skip
    // it.
    image.put32(notes, 4); // a GNU build-id style note
    image.put32(notes + 4, 4);
    image.put32(notes + 8, 3);
    image.text(notes + 12, std::string_view("GNU\0", 4));
    image.put32(notes + 16, 0xDEADBEEF);
    const std::size_t ours = notes + 20;
    image.put32(ours, static_cast<std::uint32_t>(noteName.size()));
    image.put32(ours + 4, 8);
    image.put32(ours + 8, 1);
    image.text(ours + 12, noteName);
    // The 9 name bytes round up to 12 before the descriptor begins.
    const std::size_t descriptor = ours + 12 + (noteName.size() + 3) / 4 * 4;
    // The descriptor holds four 16-bit parts, 4, 12, 0 and 3, which are read as FileVersion{4, 12,
    // 0, 3}.
    image.put16(descriptor, 4);
    image.put16(descriptor + 2, 12);
    image.put16(descriptor + 4, 0);
    image.put16(descriptor + 6, 3);
    const std::size_t notesEnd = descriptor + 8;

    const std::size_t table = 0x200;
    const std::size_t entrySize = wide ? 64 : 40;
    // The section-header entry size and count sit at 0x2E and 0x30 in a 32-bit header, and at 0x3A
    // and 0x3C in a 64-bit one.
    image.put16(wide ? 0x3A : 0x2E, static_cast<std::uint32_t>(entrySize));
    image.put16(wide ? 0x3C : 0x30, 3); // null section, foreign note, ours
    // Writes entry `index` as type 7, a note section, with its file offset, size and 4-byte
    // alignment at the 32-bit or 64-bit field positions.
    const auto section = [&](std::size_t index, std::size_t offset, std::size_t size) {
        const std::size_t header = table + entrySize * index;
        image.put32(header + 4, 7);
        if (wide) {
            image.put64(header + 24, offset);
            image.put64(header + 32, size);
            image.put64(header + 48, 4);
        } else {
            image.put32(header + 16, static_cast<std::uint32_t>(offset));
            image.put32(header + 20, static_cast<std::uint32_t>(size));
            image.put32(header + 32, 4);
        }
    };
    // The section table's offset sits at 0x20 in a 32-bit header and at 0x28 in a 64-bit one.
    if (wide)
        image.put64(0x28, table);
    else
        image.put32(0x20, table);
    image.put32(table + 4, 0); // null section
    section(1, notes, ours - notes);
    section(2, ours, notesEnd - ours);
    // Writing the last 4 bytes of the third entry makes the image end exactly where the table
    // ends, which the truncation test relies on.
    image.put32(table + 3 * entrySize - 4, 0); // the table ends the image
    return image;
}

TEST(FileVersion, ReadsTheVersionNoteOfElf32AndElf64) {
    EXPECT_EQ(ReadFileVersion(elfImage(false).bytes), (FileVersion{4, 12, 0, 3}));
    EXPECT_EQ(ReadFileVersion(elfImage(true).bytes), (FileVersion{4, 12, 0, 3}));
    // A note with another name is not taken, even though its layout is the same.
    EXPECT_EQ(ReadFileVersion(elfImage(true, {"Velmarix\0", 9}).bytes), std::nullopt);
}

#ifdef __ELF__
TEST(FileVersion, ReadsTheNoteOfARealExecutable) {
    // This test program carries the note of TestVersionNote.h, as our executables do.
    const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(ReadFileVersionOfFile(self), (FileVersion{7, 8, 0, 9}));
    EXPECT_EQ(GetFileVersionText(self), "7.08.09");
}
#endif

TEST(FileVersion, EveryTruncationOfAnImageHasNoVersion) {
    for (const Image& image :
         {peImage(false, kMs, kLs), peImage(true, kMs, kLs), elfImage(false), elfImage(true)}) {
        // Each full image must give a version. Every image ends with a byte the reader needs, so
        // each shorter prefix, down to empty, must give none.
        ASSERT_TRUE(ReadFileVersion(image.bytes));
        for (std::size_t size = 0; size < image.bytes.size(); ++size)
            ASSERT_EQ(ReadFileVersion(std::string_view(image.bytes).substr(0, size)), std::nullopt)
                << size;
    }
}

// --- Text ---

struct TextCase {
    std::string name;
    FileVersion version;
    std::string text;
};

void PrintTo(const TextCase& row, std::ostream* out) {
    *out << row.name;
}

class FileVersionTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(FileVersionTextTest, Formats) {
    EXPECT_EQ(FileVersionText(GetParam().version), GetParam().text);
}

// Parts after the first are padded to two digits, and a zero or negative third part is left out,
// so {1, 0, -1, 0} gives "1.00.00". A negative part keeps its sign in front of the padding, as in
// "-02", and wider numbers are not cut.
INSTANTIATE_TEST_SUITE_P(
    Versions, FileVersionTextTest,
    testing::Values(TextCase{"NoBuild", {3, 1, 0, 7}, "3.01.07"},
                    TextCase{"WithBuild", {3, 1, 2, 7}, "3.01.02.07"},
                    TextCase{"WideParts", {12, 345, 6789, 10}, "12.345.6789.10"},
                    TextCase{"NegativeBuildIsLeftOut", {1, 0, -1, 0}, "1.00.00"},
                    TextCase{"NegativeParts", {-1, -2, 3, -4}, "-1.-02.03.-04"}),
    test::ParamName{});

} // namespace
} // namespace velmarin
