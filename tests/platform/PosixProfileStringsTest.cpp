/*
 * Checks how PosixProfileStrings reads and writes values in INI files, used through ReadIniValue,
 * WriteIniValue and getString. A table of cases reads one settings file built to hit each reading
 * rule. Writes must keep every other line and create a missing file or section. On a refused name
 * or value, a missing folder or a read-only file, a write must return 0 and leave everything as it
 * was. A write must go through a symbolic link without replacing the link.
 */
#include "platform/posix/PosixProfileStrings.h"

#include "support/ParamName.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using test::ScratchFolder;

// 300 characters, more than the 254 a read returns, so the cut shows.
const std::string kLongValue(300, 'x');

// One file that exercises the reader's rules; CR LF line ends like the toolkit writes them.
const std::string kSettings = "; a comment line\r\n"
                              "[Startup Options]\r\n"
                              "RS_Exe_Name=MyClient\r\n"
                              "  Host  =   Staff Server   \r\n"
                              "\tQuoted=\"  padded  \"\r\n"
                              "Single='single'\r\n"
                              "HalfQuoted=\"open\r\n"
                              "Inner=a \"b\" c\r\n"
                              "Twice=\"\"x\"\"\r\n"
                              "Empty=\r\n"
                              "Equals=a=b\r\n"
                              "NoEqualsLine\r\n"
                              "Long=" +
                              kLongValue +
                              "\r\n"
                              "[ Spaced Section ]\r\n"
                              "Key=spaced\r\n"
                              "[startup options]\r\n"
                              "Late=second copy of the section is never read\r\n"
                              "[Unix]\n"
                              "Lf=line feed only\n"
                              "Last=no line end";

// One read: the test name, the section and key asked for, and the value expected. A missing
// section or key reads as empty, just as Empty= does.
struct ReadCase {
    std::string name;
    std::string section;
    std::string key;
    std::string expected;
};

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FollowsTheClassicRules) {
    ScratchFolder folder;
    // Written fresh for each case; write returns the path of the new file.
    const std::string file = folder.write("GlobalSettings.ini", kSettings);
    PosixProfileStrings profiles;
    EXPECT_EQ(ReadIniValue(profiles, GetParam().section, GetParam().key, file),
              GetParam().expected);
}

// Examples: "  Host  =   Staff Server   " gives "Staff Server", trimmed around both the name and
// the value. Twice loses only its outer pair of quotes. HalfQuoted keeps its lone quote. Late
// reads empty because the second, differently cased [startup options] is never read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    testing::Values(ReadCase{"Plain", "Startup Options", "RS_Exe_Name", "MyClient"},
                    ReadCase{"CaseOfSectionAndKey", "STARTUP options", "rs_exe_NAME", "MyClient"},
                    ReadCase{"BlanksTrimmed", "Startup Options", "Host", "Staff Server"},
                    ReadCase{"QuotesRemovedBlanksKept", "Startup Options", "Quoted", "  padded  "},
                    ReadCase{"SingleQuotesRemoved", "Startup Options", "Single", "single"},
                    ReadCase{"UnpairedQuoteKept", "Startup Options", "HalfQuoted", "\"open"},
                    ReadCase{"InnerQuotesKept", "Startup Options", "Inner", "a \"b\" c"},
                    ReadCase{"OnlyOnePairRemoved", "Startup Options", "Twice", "\"x\""},
                    ReadCase{"EmptyValue", "Startup Options", "Empty", ""},
                    ReadCase{"FirstEqualsSplits", "Startup Options", "Equals", "a=b"},
                    ReadCase{"LineWithoutEqualsIsNoKey", "Startup Options", "NoEqualsLine", ""},
                    ReadCase{"CutTo254", "Startup Options", "Long", kLongValue.substr(0, 254)},
                    ReadCase{"SectionNameTrimmed", "Spaced Section", "Key", "spaced"},
                    ReadCase{"FirstSectionOfTheNameOnly", "Startup Options", "Late", ""},
                    ReadCase{"LineFeedFile", "Unix", "Lf", "line feed only"},
                    ReadCase{"LastLineWithoutEnd", "Unix", "Last", "no line end"},
                    ReadCase{"MissingSection", "Nowhere", "Host", ""},
                    ReadCase{"MissingKey", "Startup Options", "Nothing", ""},
                    ReadCase{"KeyOfAnotherSection", "Unix", "Host", ""}),
    test::ParamName{});

TEST(ProfileReadFile, MissingFileGivesTheDefaultCutToTheBuffer) {
    ScratchFolder folder;
    PosixProfileStrings profiles;
    EXPECT_EQ(ReadIniValue(profiles, "Startup Options", "Host", folder.path("none.ini")), "");
    // A buffer size of 4 keeps three characters of "default", so the size counts a terminator.
    EXPECT_EQ(profiles.getString("S", "K", "default", folder.path("none.ini"), 4), "def");
    // An empty file name also gives the default; size 255 leaves room for all seven characters.
    EXPECT_EQ(profiles.getString("S", "K", "default", folder.path(""), 255), "default");
}

TEST(ProfileReadFile, FindsAKeyWhereverTheFileIsCutIntoBlocks) {
    // The file is read a block at a time; every line end, section name and key may straddle
    // the end of one.
    ScratchFolder folder;
    PosixProfileStrings profiles;
    // Each extra filler byte moves the later lines forward by one: [Wanted] starts at byte 4074
    // for filler 4060 and at byte 4124 for filler 4110, 51 positions in all.
    for (std::size_t filler = 4060; filler <= 4110; ++filler) {
        const std::string file =
            folder.write("Large.ini", "[Filler]\r\nF=" + std::string(filler, 'x') +
                                          "\r\n[Wanted]\r\nKey=value\r\n[After]\r\nKey=no\r\n");
        EXPECT_EQ(ReadIniValue(profiles, "Wanted", "Key", file), "value") << filler;
        // The filler value is still cut to 254 characters, wherever the blocks split it.
        EXPECT_EQ(ReadIniValue(profiles, "Filler", "F", file), std::string(254, 'x')) << filler;
    }
}

TEST(ProfileWrite, CreatesTheFileAndTheSection) {
    ScratchFolder folder;
    PosixProfileStrings profiles;
    const std::string file = folder.path("new.ini");
    // Returns 1 on success; the new file gets the section and the key, both with CR LF line ends.
    EXPECT_EQ(WriteIniValue(profiles, "Startup Options", "Host", "Main Server", file), 1);
    EXPECT_EQ(folder.read("new.ini"), "[Startup Options]\r\nHost=Main Server\r\n");
    // A new section is appended at the end of the file.
    EXPECT_EQ(WriteIniValue(profiles, "Other", "Key", "v", file), 1);
    EXPECT_EQ(folder.read("new.ini"),
              "[Startup Options]\r\nHost=Main Server\r\n[Other]\r\nKey=v\r\n");
}

TEST(ProfileWrite, KeepsTheRestOfTheFile) {
    ScratchFolder folder;
    PosixProfileStrings profiles;
    const std::string file = folder.write("g.ini", "; keep me\r\n"
                                                   "[Startup Options]\r\n"
                                                   "RS_Exe_Name=MyClient\r\n"
                                                   "  HOST = Main Server\r\n"
                                                   "DisableNTFSChanges=1\r\n"
                                                   "\r\n"
                                                   "[Other]\n"
                                                   "Host=untouched\n");
    // The section name matches regardless of case. The key keeps its existing spelling HOST but
    // loses the blanks around it, and the other section's Host is left alone.
    ASSERT_EQ(WriteIniValue(profiles, "startup options", "Host", "Staff Server", file), 1);
    EXPECT_EQ(folder.read("g.ini"), "; keep me\r\n"
                                    "[Startup Options]\r\n"
                                    "RS_Exe_Name=MyClient\r\n"
                                    "HOST=Staff Server\r\n"
                                    "DisableNTFSChanges=1\r\n"
                                    "\r\n"
                                    "[Other]\n"
                                    "Host=untouched\n");
    // A new key goes after the section's last entry, before its blank lines.
    ASSERT_EQ(WriteIniValue(profiles, "Startup Options", "Vm", "1", file), 1);
    EXPECT_EQ(folder.read("g.ini"), "; keep me\r\n"
                                    "[Startup Options]\r\n"
                                    "RS_Exe_Name=MyClient\r\n"
                                    "HOST=Staff Server\r\n"
                                    "DisableNTFSChanges=1\r\n"
                                    "Vm=1\r\n"
                                    "\r\n"
                                    "[Other]\n"
                                    "Host=untouched\n");
    EXPECT_EQ(ReadIniValue(profiles, "Startup Options", "Host", file), "Staff Server");
}

TEST(ProfileWrite, AppendsToAFileWithoutFinalLineEnd) {
    ScratchFolder folder;
    PosixProfileStrings profiles;
    // The last line has no line end; the writer adds CR LF before appending, so X=1 and Y=2 stay
    // on separate lines.
    const std::string file = folder.write("g.ini", "[A]\r\nX=1");
    ASSERT_EQ(WriteIniValue(profiles, "A", "Y", "2", file), 1);
    ASSERT_EQ(WriteIniValue(profiles, "B", "Z", "3", file), 1);
    EXPECT_EQ(folder.read("g.ini"), "[A]\r\nX=1\r\nY=2\r\n[B]\r\nZ=3\r\n");
}

TEST(ProfileWrite, RefusesWhatWouldWriteAnotherFile) {
    ScratchFolder folder;
    PosixProfileStrings profiles;
    const std::string original = "[A]\r\nX=1\r\n";
    const std::string file = folder.write("g.ini", original);
    // A value with a line end would start a new section. A ] in a section name, an = in a key and
    // an empty key are refused too. Each refusal returns 0 and leaves the file unchanged.
    EXPECT_EQ(WriteIniValue(profiles, "A", "X", "1\r\n[Injected]", file), 0);
    EXPECT_EQ(WriteIniValue(profiles, "A]x", "X", "1", file), 0);
    EXPECT_EQ(WriteIniValue(profiles, "A", "X=Y", "1", file), 0);
    EXPECT_EQ(WriteIniValue(profiles, "A", "", "1", file), 0);
    EXPECT_EQ(folder.read("g.ini"), original);
}

TEST(ProfileWrite, FailsWithoutTouchingAnythingWhenTheFolderIsMissing) {
    ScratchFolder folder;
    PosixProfileStrings profiles;
    // Returns 0 and does not create the missing folder.
    EXPECT_EQ(WriteIniValue(profiles, "A", "X", "1", folder.path("missing/g.ini")), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path("missing")));
}

// Without any write permission bit the file is read-only for root too: it keeps its bytes and
// its identity (no replacement through a temporary), and the writer says it failed.
TEST(ProfileWrite, LeavesAReadOnlyFileAsItIs) {
    ScratchFolder folder;
    PosixProfileStrings profiles;
    const std::string original = "[Startup Options]\r\nHost=Main Server\r\n";
    const std::string file = folder.write("GlobalSettings.ini", original);
    namespace fs = std::filesystem;
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    EXPECT_EQ(WriteIniValue(profiles, "Startup Options", "Host", "Staff Server", file), 0);

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The same inode shows the file was not replaced, and the same bytes show it was not rewritten
    // in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(folder.read("GlobalSettings.ini"), original);
    EXPECT_EQ(ReadIniValue(profiles, "Startup Options", "Host", file), "Main Server");
}

TEST(ProfileWrite, WritesThroughALinkAndKeepsIt) {
    ScratchFolder folder;
    PosixProfileStrings profiles;
    folder.write("settings/real.ini", "[Startup Options]\r\nHost=Main Server\r\n");
    const std::string link = folder.path("GlobalSettings.ini");
    // The link target is relative, so it resolves against the link's own folder.
    std::filesystem::create_symlink("settings/real.ini", link);

    EXPECT_EQ(WriteIniValue(profiles, "Startup Options", "Host", "Staff Server", link), 1);

    // The link stays a link, and the change lands in the real file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(folder.read("settings/real.ini"), "[Startup Options]\r\nHost=Staff Server\r\n");
}

} // namespace
} // namespace velmarin
