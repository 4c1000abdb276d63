/*
 * Tests the Win32 file system adapter. Names in code page 1252 must survive the trip to wide
 * system names and back, and read-only files may be replaced or force-deleted but stop the
 * unforced deletes. A replace must wait out a short-lived holder of the target, and failures come
 * as NumberedError carrying classic runtime numbers. A parameterized table checks that
 * win32ErrorNumber gives each expected number and, where an errno counterpart exists, that
 * errnoErrorNumber agrees.
 */
#include "platform/win32/Win32FileSystem.h"

#include "codec/ErrnoNumbers.h"
#include "codec/NumberedError.h"
#include "platform/win32/Win32Errors.h"
#include "platform/win32/Win32Text.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmarin;
using test::ScratchFolder;
using testing::UnorderedElementsAre;

namespace {

// Runs the action and returns the number of a thrown NumberedError, or 0 when nothing was thrown;
// exceptions of other types pass through.
std::int32_t errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const NumberedError& error) {
        return error.number();
    }
    return 0;
}

void makeReadOnly(const std::string& path) {
    // A failed ASSERT here returns only from this helper, so the calling test carries on.
    ASSERT_TRUE(::SetFileAttributesW(wideText(path).c_str(), FILE_ATTRIBUTE_READONLY));
}

class Win32FileSystemTest : public testing::Test {
protected:
    ScratchFolder root;
    Win32FileSystem files;
};

TEST_F(Win32FileSystemTest, NamesInCodePage1252RoundTrip) {
    const std::string name = "caf\xE9 \x80.txt"; // "café €.txt" in 1252
    const std::string path = root / name;
    // The embedded NUL and CRLF, kept by the length-5 constructor, show that the content is
    // written and read without any translation.
    files.writeFile(path, std::string("a\0b\r\n", 5));
    EXPECT_EQ(files.readFile(path), std::string("a\0b\r\n", 5));
    EXPECT_EQ(files.fileLength(path), 5);
    files.createFolder(root / "sub");
    // The folder "sub" appears only in listFolders, and the file only in listFiles.
    EXPECT_THAT(files.listFiles(root.path()), UnorderedElementsAre(name));
    EXPECT_THAT(files.listFolders(root.path()), UnorderedElementsAre("sub"));
    EXPECT_TRUE(files.fileExists(path));
    EXPECT_FALSE(files.fileExists(root / "sub"));
    EXPECT_TRUE(files.folderExists(root / "sub"));
}

// Replace and the forced delete take read-only files; the unforced deletes stop at one.
TEST_F(Win32FileSystemTest, ReadOnlyFilesAreReplacedAndDeletedOnlyWithForce) {
    const std::string target = root.write("target", "old");
    const std::string source = root.write("source", "new");
    makeReadOnly(target);
    // The replace succeeds over a read-only target and moves the source away rather than copying
    // it.
    files.replaceFile(source, target);
    EXPECT_EQ(files.readFile(target), "new");
    EXPECT_FALSE(files.fileExists(source));

    makeReadOnly(target);
    // The unforced delete refuses the read-only file with PermissionDenied and leaves it in place.
    EXPECT_EQ(errorOf([&] { files.deleteFileUnforced(target); }), err::PermissionDenied);
    EXPECT_TRUE(files.fileExists(target));
    files.deleteFile(target);
    EXPECT_FALSE(files.fileExists(target));

    makeReadOnly(root.write("tree/b/locked", "x"));
    // deleteFolder stops at the read-only file two levels down and leaves that file behind.
    EXPECT_EQ(errorOf([&] { files.deleteFolder(root / "tree"); }), err::PermissionDenied);
    EXPECT_TRUE(files.fileExists(root / "tree/b/locked"));
    ::SetFileAttributesW(wideText(root / "tree/b/locked").c_str(), FILE_ATTRIBUTE_NORMAL);
    // With the attribute cleared, the same call removes the whole tree, nested folder included.
    files.deleteFolder(root / "tree");
    EXPECT_FALSE(files.folderExists(root / "tree"));
}

// A scanner that holds the new file for a moment must not make the replace fail.
TEST_F(Win32FileSystemTest, ReplaceWaitsForABriefHolderToLetGo) {
    const std::string target = root.write("target", "old");
    const std::string source = root.write("source", "new");
    // Opened with only FILE_SHARE_READ, the target cannot be overwritten or removed until this
    // handle closes.
    HANDLE held = ::CreateFileW(wideText(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle closes after about 200 ms, so replaceFile must keep trying at least that long;
    // join() makes sure the thread has finished before the file is read.
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::CloseHandle(held);
    });
    files.replaceFile(source, target);
    release.join();
    EXPECT_EQ(files.readFile(target), "new");
}

TEST_F(Win32FileSystemTest, FailuresCarryTheClassicNumbers) {
    root.write("file", "x");
    EXPECT_EQ(errorOf([&] { files.readFile(root / "missing"); }), err::FileNotFound);
    // A missing parent folder gives PathNotFound where a missing file in an existing folder gives
    // FileNotFound.
    EXPECT_EQ(errorOf([&] { files.readFile(root / "nowhere/missing"); }), err::PathNotFound);
    EXPECT_EQ(errorOf([&] { files.fileLength(root / "missing"); }), err::FileNotFound);
    EXPECT_EQ(errorOf([&] { files.createFolder(root / "nowhere/sub"); }), err::PathNotFound);
    EXPECT_EQ(errorOf([&] { files.listFiles(root / "nowhere"); }), err::PathNotFound);
    EXPECT_EQ(errorOf([&] { files.copyFile(root / "missing", root / "copy"); }), err::FileNotFound);
    EXPECT_EQ(errorOf([&] { files.replaceFile(root / "file", root / "nowhere/file"); }),
              err::PathNotFound);
    // A file that another program holds without sharing: denied, as the classic runtime says.
    HANDLE held = ::CreateFileW(wideText(root / "file").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // Share mode 0 lets no one else open the file, so the write below is refused.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(errorOf([&] { files.writeFile(root / "file", "y"); }), err::PermissionDenied);
    ::CloseHandle(held);
}

// ---- The Win32 table ---------------------------------------------------------------------

struct Win32ErrorCase {
    std::string name;
    // The system error code fed to win32ErrorNumber.
    unsigned long win32Error;
    // Whether the failing path's folder exists; with ENOENT this flag alone chooses between 53 and
    // 76.
    bool fileInExistingFolder;
    // The classic number both mappings must return.
    std::int32_t number;
    // The errno the C runtime derives from the code, which codec's own reads see: the two
    // tables must agree on it. 0 where the runtime has no counterpart worth checking.
    int errnoValue;
    // Makes GoogleTest print the row's name instead of its raw bytes.
    friend void PrintTo(const Win32ErrorCase& row, std::ostream* out) { *out << row.name; }
};

class Win32ErrorNumber : public testing::TestWithParam<Win32ErrorCase> {};

TEST_P(Win32ErrorNumber, MapsTheSystemErrorAsTheErrnoTableDoes) {
    const Win32ErrorCase& row = GetParam();
    EXPECT_EQ(win32ErrorNumber(row.win32Error, row.fileInExistingFolder), row.number);
    if (row.errnoValue != 0) {
        // Checked only where an errno value is given; ERROR_DIRECTORY has none.
        EXPECT_EQ(errnoErrorNumber(row.errnoValue, row.fileInExistingFolder), row.number);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Win32ErrorNumber,
    testing::Values(Win32ErrorCase{"MissingFile", ERROR_FILE_NOT_FOUND, true, 53, ENOENT},
                    Win32ErrorCase{"MissingPath", ERROR_PATH_NOT_FOUND, false, 76, ENOENT},
                    Win32ErrorCase{"NoFolderName", ERROR_DIRECTORY, false, 76, 0},
                    Win32ErrorCase{"Denied", ERROR_ACCESS_DENIED, true, 70, EACCES},
                    Win32ErrorCase{"Shared", ERROR_SHARING_VIOLATION, true, 70, EACCES},
                    Win32ErrorCase{"Locked", ERROR_LOCK_VIOLATION, true, 70, EACCES},
                    Win32ErrorCase{"WriteProtected", ERROR_WRITE_PROTECT, true, 70, EROFS},
                    Win32ErrorCase{"DiskFull", ERROR_DISK_FULL, false, 61, ENOSPC},
                    Win32ErrorCase{"HandleDiskFull", ERROR_HANDLE_DISK_FULL, true, 61, ENOSPC},
                    Win32ErrorCase{"WriteFault", ERROR_WRITE_FAULT, true, 57, EIO},
                    Win32ErrorCase{"DeviceFailed", ERROR_GEN_FAILURE, true, 57, EIO},
                    Win32ErrorCase{"Exists", ERROR_ALREADY_EXISTS, true, 75, EEXIST},
                    Win32ErrorCase{"OtherDevice", ERROR_NOT_SAME_DEVICE, true, 75, EXDEV}),
    test::ParamName());

} // namespace
