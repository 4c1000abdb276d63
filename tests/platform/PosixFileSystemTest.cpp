/*
 * Checks the POSIX file system wrapper against a scratch folder that each test starts with folder,
 * folder/sub and a five-byte folder/file.txt. A parameterised table makes each operation fail on a
 * missing path or a path of the wrong kind. For each such call it expects a NumberedError carrying
 * the listed number and the matching runtimeErrorDescription text. The remaining tests cover the
 * calls that succeed: telling files from folders through links, byte-exact writes, forced and
 * unforced deletes, copies, and replaceFile. replaceFile renames the source onto the target, keeps
 * the target's permissions and makes new programs runnable.
 */
#include "platform/posix/PosixFileSystem.h"

#include "codec/NumberedError.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Writes the bytes in binary mode, creating or truncating the file; the stream is a temporary, so
// it is closed and flushed before the function returns.
void touch(const std::string& path, const std::string& bytes = "x") {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Used to tell whether a path still names the same file after replaceFile, which separates a
// rename from a copy.
ino_t inodeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

class PosixFileSystemTest : public ::testing::Test {
protected:
    // create_directories makes folder and folder/sub in one call; the failure table relies on
    // exactly these entries and on file.txt.
    void SetUp() override {
        fs::create_directories(root / "folder/sub");
        touch(root / "folder/file.txt", "hello");
    }

    test::ScratchFolder root;
    PosixFileSystem files;
};

// One row of the failure table: its test name, the call to make against the fixture's file system
// and root, and the error number that call must raise.
struct FailingCall {
    std::string name;
    std::function<void(PosixFileSystem&, const test::ScratchFolder&)> call;
    std::int32_t number;
    // Lets gtest print a row by its name instead of dumping the std::function's bytes.
    friend void PrintTo(const FailingCall& row, std::ostream* out) { *out << row.name; }
};

// Each row runs through the fixture's SetUp, so every failing call meets a fresh scratch folder.
class FailingCalls : public PosixFileSystemTest,
                     public ::testing::WithParamInterface<FailingCall> {};

TEST_P(FailingCalls, RaiseTheClassicNumber) {
    // FAIL() is reached only if the call returns normally; a NumberedError jumps past it to the
    // checks, and any other exception escapes to gtest.
    try {
        GetParam().call(files, root);
        FAIL() << "no error raised";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), GetParam().number);
        // The error must carry both the number and the standard text for that number.
        EXPECT_EQ(error.description(), runtimeErrorDescription(GetParam().number));
    }
}

using Files = PosixFileSystem&;
using Root = const test::ScratchFolder&;

// ReadMissingFile fails on the last part of its path and ReadInMissingFolder on a parent, and the
// two expect different numbers; the rows that pass a path of the wrong kind are separated the same
// way.
INSTANTIATE_TEST_SUITE_P(
    Calls, FailingCalls,
    ::testing::Values(
        FailingCall{"ReadMissingFile", [](Files f, Root r) { f.readFile(r / "folder/none"); }, 53},
        FailingCall{"ReadInMissingFolder", [](Files f, Root r) { f.readFile(r / "none/x"); }, 76},
        FailingCall{"LengthOfMissingFile", [](Files f, Root r) { f.fileLength(r / "none.txt"); },
                    53},
        FailingCall{"DeleteMissingFile", [](Files f, Root r) { f.deleteFile(r / "folder/none"); },
                    53},
        FailingCall{"DeleteFileThatIsAFolder", [](Files f, Root r) { f.deleteFile(r / "folder"); },
                    75},
        FailingCall{"CreateUnderMissingParent",
                    [](Files f, Root r) { f.createFolder(r / "none/new"); }, 76},
        FailingCall{"CreateExisting", [](Files f, Root r) { f.createFolder(r / "folder"); }, 75},
        FailingCall{"ListMissingFolder", [](Files f, Root r) { f.listFiles(r / "none"); }, 76},
        FailingCall{"ListAFile", [](Files f, Root r) { f.listFolders(r / "folder/file.txt"); }, 76},
        FailingCall{"DeleteMissingFolder", [](Files f, Root r) { f.deleteFolder(r / "none"); }, 76},
        FailingCall{"DeleteFolderThatIsAFile",
                    [](Files f, Root r) { f.deleteFolder(r / "folder/file.txt"); }, 76},
        FailingCall{"CopyMissingSource",
                    [](Files f, Root r) { f.copyFile(r / "folder/none", r / "copy"); }, 53},
        FailingCall{"WriteInMissingFolder",
                    [](Files f, Root r) { f.writeFile(r / "none/x", "bytes"); }, 76},
        FailingCall{
            "ReplaceWithMissingSource",
            [](Files f, Root r) { f.replaceFile(r / "folder/none", r / "folder/file.txt"); }, 53},
        FailingCall{"ReplaceIntoMissingFolder",
                    [](Files f, Root r) { f.replaceFile(r / "folder/file.txt", r / "none/x"); },
                    76},
        FailingCall{"ReplaceAFolder",
                    [](Files f, Root r) { f.replaceFile(r / "folder/file.txt", r / "folder/sub"); },
                    75}),
    test::ParamName());

// ---- What the calls do --------------------------------------------------------------------

TEST_F(PosixFileSystemTest, ExistenceAndListingsTellFilesFromFolders) {
    // One link to a folder and one to a file, so the checks below show that existence tests and
    // listings take a link's kind from its target.
    fs::create_directory_symlink(root / "folder/sub", root / "folder/link-to-sub");
    fs::create_symlink(root / "folder/file.txt", root / "folder/link-to-file");

    EXPECT_TRUE(files.fileExists(root / "folder/file.txt"));
    EXPECT_FALSE(files.fileExists(root / "folder"));
    EXPECT_FALSE(files.fileExists(root / "folder/none"));
    EXPECT_TRUE(files.folderExists(root / "folder/link-to-sub"));
    EXPECT_FALSE(files.folderExists(root / "folder/file.txt"));
    // Listings give bare names, not paths, and promise no order.
    EXPECT_THAT(files.listFiles(root / "folder"), UnorderedElementsAre("file.txt", "link-to-file"));
    EXPECT_THAT(files.listFolders(root / "folder"), UnorderedElementsAre("sub", "link-to-sub"));
    EXPECT_EQ(files.separator(), '/');
}

TEST_F(PosixFileSystemTest, WriteAndReadKeepEveryByte) {
    // All 256 byte values, zero and those above 127 included, so any text translation or stop at a
    // NUL would show.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // Writing 512 bytes and then 256 shows the second write truncates; the length read back is
    // 256, not 512.
    files.writeFile(root / "bytes.bin", bytes + bytes);
    files.writeFile(root / "bytes.bin", bytes); // truncates
    EXPECT_EQ(files.readFile(root / "bytes.bin"), bytes);
    EXPECT_EQ(files.fileLength(root / "bytes.bin"), 256);
}

TEST_F(PosixFileSystemTest, DeleteFileRemovesReadOnlyFiles) {
    // Only read bits remain, so nobody has write permission.
    fs::permissions(root / "folder/file.txt", fs::perms::owner_read | fs::perms::group_read);
    files.deleteFile(root / "folder/file.txt");
    EXPECT_FALSE(fs::exists(root / "folder/file.txt"));
}

// Without force a file that has no write permission bit is read-only, for root too.
TEST_F(PosixFileSystemTest, DeletesWithoutForceStopAtReadOnlyFiles) {
    fs::permissions(root / "folder/file.txt", fs::perms::owner_read | fs::perms::group_read);
    // The unforced file delete and deleteFolder must both stop with PermissionDenied at the
    // read-only file and leave it where it is.
    for (const std::function<void()>& unforced : std::vector<std::function<void()>>{
             [&] { files.deleteFileUnforced(root / "folder/file.txt"); },
             [&] {
                 files.deleteFolder(root / "folder");
             }}) {
        try {
            unforced();
            FAIL() << "no error raised";
        } catch (const NumberedError& error) {
            EXPECT_EQ(error.number(), err::PermissionDenied);
        }
        EXPECT_TRUE(fs::exists(root / "folder/file.txt"));
    }
    // A file that keeps its write bit is deleted by the same unforced call, so the failure above
    // comes from the permission alone.
    touch(root / "writable");
    files.deleteFileUnforced(root / "writable");
    EXPECT_FALSE(fs::exists(root / "writable"));
}

TEST_F(PosixFileSystemTest, DeleteFolderRemovesEverythingButWhatALinkPointsTo) {
    // outside lies next to folder and is reached only through links: one inside the tree being
    // deleted, one at the top level.
    fs::create_directories(root / "outside");
    touch(root / "outside/kept");
    fs::create_directories(root / "folder/sub/deeper");
    touch(root / "folder/sub/deeper/f");
    fs::create_directory_symlink(root / "outside", root / "folder/sub/link");
    fs::create_directory_symlink(root / "outside", root / "top-link");

    files.deleteFolder(root / "folder");
    // On a link to a folder, deleteFolder removes the link itself.
    files.deleteFolder(root / "top-link");

    EXPECT_FALSE(fs::exists(root / "folder"));
    // symlink_status looks at the link, not its target, so this proves the link is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "top-link")));
    EXPECT_TRUE(fs::exists(root / "outside/kept"));
}

TEST_F(PosixFileSystemTest, CopyOverwritesAndKeepsTheSource) {
    // A longer existing target shows that copyFile truncates: "old contents" becomes "hello".
    touch(root / "target", "old contents");
    files.copyFile(root / "folder/file.txt", root / "target");
    EXPECT_EQ(files.readFile(root / "target"), "hello");
    EXPECT_TRUE(fs::exists(root / "folder/file.txt"));
}

TEST_F(PosixFileSystemTest, ReplaceRenamesOverAReadOnlyTarget) {
    touch(root / "target", "old");
    // The target is read-only, yet a rename replaces the directory entry and does not need write
    // permission on the file.
    fs::permissions(root / "target", fs::perms::owner_read);
    ino_t sourceInode = inodeOf(root / "folder/file.txt");

    files.replaceFile(root / "folder/file.txt", root / "target");

    EXPECT_EQ(inodeOf(root / "target"), sourceInode); // the same file, moved: one rename
    EXPECT_EQ(files.readFile(root / "target"), "hello");
    EXPECT_FALSE(fs::exists(root / "folder/file.txt"));
}

TEST_F(PosixFileSystemTest, ReplaceKeepsTheReplacedFilesPermissions) {
    // An updated program arrives as a plain download and must stay runnable.
    touch(root / "program", "old");
    // Target 0750 (rwxr-x---), source 0644: the program keeps 0750 rather than taking the source's
    // 0644.
    fs::permissions(root / "program", fs::perms(0750));
    fs::permissions(root / "folder/file.txt", fs::perms(0644));

    files.replaceFile(root / "folder/file.txt", root / "program");

    EXPECT_EQ(fs::status(root / "program").permissions(), fs::perms(0750));
    EXPECT_EQ(files.readFile(root / "program"), "hello");
}

TEST_F(PosixFileSystemTest, ReplaceMakesANewProgramRunnableAndLeavesNewDataAlone) {
    // A program that was missing from the install must be runnable once it is installed.
    touch(root / "script.new", "#!/bin/sh\nexit 0\n");
    // The literal is split after \x7f because a hex escape would otherwise take the following E as
    // one more hex digit.
    touch(root / "elf.new", std::string("\x7f"
                                        "ELF\x02\x01",
                                        6));
    touch(root / "data.new", "plain text");
    // All three sources get 0640, so an execute bit seen afterwards was added by replaceFile.
    for (const char* name : {"script", "elf", "data"})
        fs::permissions(root / (std::string(name) + ".new"), fs::perms(0640));

    // None of the targets exist, so there are no old permissions to keep.
    files.replaceFile(root / "script.new", root / "script");
    files.replaceFile(root / "elf.new", root / "elf");
    files.replaceFile(root / "data.new", root / "data");

    // 0640 becomes 0750: the owner goes from rw- to rwx, the group from r-- to r-x, and others
    // stay without rights.
    EXPECT_EQ(fs::status(root / "script").permissions(), fs::perms(0750));
    EXPECT_EQ(fs::status(root / "elf").permissions(), fs::perms(0750));
    // The plain text file keeps 0640.
    EXPECT_EQ(fs::status(root / "data").permissions(), fs::perms(0640));
}

} // namespace
} // namespace velmarin
