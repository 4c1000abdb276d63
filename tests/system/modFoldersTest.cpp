/*
 * Runs CheckFolderStructure on real scratch folders through a file system that records folder
 * checks and creations and can make chosen deletions throw a permission error. Fakes stand in for
 * the log, message boxes, exit, profiles, boot sector and security. The platform folder text picks
 * the mode: fallback mode creates the data folders, while normal mode needs them to exist and ends
 * the program on the first missing one. After the folders, the step sets browser emulation and
 * checks the volume for NTFS. It grants permissions only on NTFS, then empties Temp Data, stopping
 * at the first entry that will not delete and showing an error box.
 */
#include "system/modFolders.h"

#include "app/NativeAdapters.h"
#include "codec/NumberedError.h"
#include "startup/ProcessTexts.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"
#include "system/SystemFakes.h"
#include "system/modNTFSPermissions.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

namespace fs = std::filesystem;
using test::ProgramEnded;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Real folders, with the folder tests and creations recorded and deletions that can be made
// to fail the way a read-only or locked entry fails on the platform.
struct InjectingFileSystem : NativeFileSystem {
    // Every path given to folderExists, in call order; the const_cast is needed because the
    // override is const.
    std::vector<std::string> checked;
    std::vector<std::string> created;
    // Exact paths whose deleteFileUnforced or deleteFolder throws PermissionDenied before the disk
    // is touched.
    std::set<std::string> undeletable;

    bool folderExists(const std::string& path) const override {
        const_cast<InjectingFileSystem*>(this)->checked.push_back(path);
        return NativeFileSystem::folderExists(path);
    }
    void createFolder(const std::string& path) override {
        created.push_back(path);
        NativeFileSystem::createFolder(path);
    }
    void deleteFileUnforced(const std::string& path) override {
        if (undeletable.count(path))
            throw NumberedError::runtime(err::PermissionDenied, "deleteFile");
        NativeFileSystem::deleteFileUnforced(path);
    }
    void deleteFolder(const std::string& path) override {
        if (undeletable.count(path))
            throw NumberedError::runtime(err::PermissionDenied, "deleteFolder");
        NativeFileSystem::deleteFolder(path);
    }
};

struct FakeVolume : VolumePort {
    // Returned for any path; the Unreadable case sets it to nullopt.
    std::optional<std::string> sector;
    std::optional<std::string> readBootSector(const std::string&) override { return sector; }
};

const std::string kMissingFolderText =
    "\r\n\r\nThis can occurr if you have moved the Velmarin.exe out of it's original location, "
    "move it back and make a shortcut to it instead.";

const std::vector<std::string> kCleanupLines = {"Starting cleanup", "Variables set",
                                                "Delete all temp files", "Delete all temp folders",
                                                "exiting cleanup temp data"};

// The expected log of a run that finishes cleanup. grantLines go between the NTFS check and the
// cleanup lines, so fullLog() has 3 + 5 + 1 = 9 lines.
std::vector<std::string> fullLog(std::vector<std::string> grantLines = {}) {
    std::vector<std::string> lines = {"Checking folder structure",
                                      "Attempt to set browser emulation", "Check if drive is NTFS"};
    lines.insert(lines.end(), grantLines.begin(), grantLines.end());
    lines.insert(lines.end(), kCleanupLines.begin(), kCleanupLines.end());
    lines.push_back("Finished cleaning up temp data");
    return lines;
}

// The stream is a temporary, so the file is written and closed before the next statement runs.
void touch(const std::string& path, const std::string& bytes = "x") {
    std::ofstream(path, std::ios::binary) << bytes;
}

class FolderStepTest : public ::testing::Test {
protected:
    // Every test except the first needs install/Data. A sector of 512 zero bytes makes the default
    // volume take the no-grant path, as fullLog() without grant lines expects.
    void SetUp() override {
        fs::create_directories(joinPath(install, "Data"));
        volume.sector = std::string(512, '\0');
    }

    // Only the platform folder text varies; the last two arguments are the executable names also
    // used by the browser emulation test.
    FolderStep step(const std::string& txtWtf) {
        return FolderStep{files,    log,   boxes,   exit,    profiles, registry,      volume,
                          security, users, install, appData, txtWtf,   "Radirudu-VE", "Velmarin"};
    }

    // Normal mode with every folder in place.
    FolderStep installed() {
        fs::create_directories(joinPath(appData, "Profiles"));
        fs::create_directories(joinPath(appData, "Temp Data"));
        return step("/home/user/.local/share");
    }

    std::string tempData() const { return joinPath(appData, "Temp Data"); }

    test::ScratchFolder root;
    std::string install = root / "install";
    std::string appData = root / "install/AppData";
    InjectingFileSystem files;
    test::RecordingLog log;
    test::RecordingBoxes boxes;
    test::FakeExit exit;
    test::FakeProfiles profiles;
    NativeRegistry registry;
    FakeVolume volume;
    test::FakeSecurity security;
    NativeUserManagement users;
    // Stays null unless the NTFS branch grants permissions.
    std::unique_ptr<clsUsrMgnt> cUser;
};

TEST_F(FolderStepTest, MissingDataFolderEndsBeforeAnythingElse) {
    fs::remove(joinPath(install, "Data"));
    try {
        CheckFolderStructure(step(""), cUser);
        // FakeExit throws ProgramEnded instead of ending the process, so reaching FAIL means no
        // exit was requested.
        FAIL() << "the program did not end";
    } catch (const ProgramEnded& ended) {
        EXPECT_NE(ended.status, 0);
    }
    EXPECT_THAT(log.lines, ElementsAre("Checking folder structure"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt, "Critical Error: Could not find your Velmarin data folder, "
                                     "please re-install Velmarin." +
                                         kMissingFolderText);
    EXPECT_EQ(boxes.shown[0].title, "Critcal Error: Terminating");
    EXPECT_EQ(boxes.shown[0].style, mb::OKOnly | mb::Critical);
    // No Screenshots folder exists, so Data is checked before anything is created.
    EXPECT_FALSE(fs::exists(joinPath(install, "Screenshots")));
}

TEST_F(FolderStepTest, FallbackModeCreatesTheDataFoldersInOrder) {
    // An empty folder text is fallback mode. Screenshots goes under install and is created before
    // AppData, Profiles and Temp Data.
    CheckFolderStructure(step(""), cUser);

    EXPECT_THAT(files.created,
                ElementsAre(joinPath(install, "Screenshots"), appData,
                            joinPath(appData, "Profiles"), joinPath(appData, "Temp Data")));
    EXPECT_THAT(log.lines, ElementsAreArray(fullLog()));
    EXPECT_THAT(boxes.shown, IsEmpty());
    EXPECT_EQ(cUser, nullptr);
}

TEST_F(FolderStepTest, PlainFileBlocksAFolderWithoutAWord) {
    fs::create_directories(appData);
    touch(joinPath(appData, "Profiles"));

    // AppData already exists and Profiles is a plain file, so only Screenshots and Temp Data are
    // created, and the file survives with no box shown.
    CheckFolderStructure(step("C:\\WINDOWS\\Application Data"), cUser);

    EXPECT_TRUE(fs::is_regular_file(joinPath(appData, "Profiles")));
    EXPECT_THAT(files.created,
                ElementsAre(joinPath(install, "Screenshots"), joinPath(appData, "Temp Data")));
    EXPECT_THAT(boxes.shown, IsEmpty());
    EXPECT_THAT(log.lines, ElementsAreArray(fullLog()));
}

// A "Temp Data" that cannot be opened is no failed deletion: it stops the start, and the
// caller shows why.
TEST_F(FolderStepTest, TempDataThatCannotBeOpenedStopsTheStart) {
    fs::create_directories(joinPath(appData, "Profiles"));
    // Temp Data is a plain file, so the cleanup raises PathNotFound right after logging "Starting
    // cleanup", shows no box itself and leaves the file in place.
    touch(tempData());

    try {
        CheckFolderStructure(step(""), cUser);
        FAIL() << "no error raised";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), err::PathNotFound);
    }
    EXPECT_THAT(boxes.shown, IsEmpty());
    EXPECT_EQ(log.lines.back(), "Starting cleanup");
    EXPECT_TRUE(fs::is_regular_file(tempData()));
}

struct MissingCase {
    std::string name;
    friend void PrintTo(const MissingCase& row, std::ostream* out) { *out << row.name; }
    std::vector<std::string> present; // below the data folder; "" is the data folder itself
    std::string label;
    std::string unchecked; // a later folder that must not be looked at
};

class NormalModeMissing : public FolderStepTest,
                          public ::testing::WithParamInterface<MissingCase> {};

TEST_P(NormalModeMissing, NamesTheFirstMissingFolderAndStops) {
    // An empty entry creates AppData itself; any other entry also creates AppData as its parent.
    for (const std::string& folder : GetParam().present)
        fs::create_directories(folder.empty() ? appData : joinPath(appData, folder));

    EXPECT_THROW(CheckFolderStructure(step("/home/user/.local/share"), cUser), ProgramEnded);

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].prompt, "Critical Error: Could not find your Velmarin " +
                                         GetParam().label + " folder, please re-install Velmarin." +
                                         kMissingFolderText);
    EXPECT_THAT(log.lines, ElementsAre("Checking folder structure"));
    // Screenshots is created before the data folders are checked, in normal mode as well.
    EXPECT_THAT(files.created, ElementsAre(joinPath(install, "Screenshots")));
    if (!GetParam().unchecked.empty()) {
        // The step stops at the first missing folder, so the folder after it is never passed to
        // folderExists.
        EXPECT_EQ(std::count(files.checked.begin(), files.checked.end(),
                             joinPath(appData, "") + GetParam().unchecked),
                  0);
    }
}

// With no AppData the box names "Application Data" and Profiles is never looked at. With AppData
// and Temp Data present it names Profiles. With Profiles present it names Temp Data, and nothing
// comes after that.
INSTANTIATE_TEST_SUITE_P(
    Labels, NormalModeMissing,
    ::testing::Values(MissingCase{"DataFolder", {}, "Application Data", "Profiles"},
                      MissingCase{"Profiles", {"", "Temp Data"}, "Profiles", "Temp Data"},
                      MissingCase{"TempData", {"Profiles"}, "Temp Data", ""}),
    test::ParamName());

struct ModeCase {
    std::string name;
    friend void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.name; }
    std::string txtWtf;
    bool fallback;
};

class FallbackModeChoice : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FallbackModeChoice, FollowsThePlatformsFolder) {
    EXPECT_EQ(IsFallbackMode(GetParam().txtWtf), GetParam().fallback);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FallbackModeChoice,
    ::testing::Values(ModeCase{"Empty", "", true},
                      ModeCase{"WindowsInCapitals", "C:\\WINDOWS\\Application Data", true},
                      ModeCase{"WindowsInLowerCase", "c:\\windows\\application data", false},
                      ModeCase{"UsualFolder", "C:\\Documents and Settings\\All Users", false}),
    test::ParamName());

TEST_F(FolderStepTest, CleanupEmptiesTempDataAndKeepsTheFolder) {
    FolderStep folderStep = installed();
    touch(joinPath(tempData(), "a.comp"));
    touch(joinPath(tempData(), "b"));
    fs::create_directories(joinPath(tempData(), "x/y/z"));
    touch(joinPath(tempData(), "x/y/z/deep"));
    touch(joinPath(tempData(), "x/file"));
    // A link to a folder elsewhere goes without what it points to (Wine makes no links).
    fs::create_directories(root / "keep");
    touch(root / "keep/precious");
#ifndef _WIN32
    // The link is removed while keep/precious survives, so the cleanup deletes the link instead of
    // following it into its target.
    fs::create_directory_symlink(root / "keep", joinPath(tempData(), "link"));
#endif

    CheckFolderStructure(folderStep, cUser);

    EXPECT_TRUE(fs::is_directory(tempData()));
    EXPECT_TRUE(fs::is_empty(tempData()));
    EXPECT_TRUE(fs::exists(root / "keep/precious"));
    EXPECT_THAT(log.lines, ElementsAreArray(fullLog()));
    EXPECT_THAT(boxes.shown, IsEmpty());
}

TEST_F(FolderStepTest, EntryThatCannotBeDeletedStopsTheCleanupWithAnErrorBox) {
    FolderStep folderStep = installed();
    for (const char* name : {"one", "two", "three"})
        touch(joinPath(tempData(), name));
    fs::create_directories(joinPath(tempData(), "folder"));
    // listFiles gives the order in which files are deleted. Blocking order[1] leaves one file
    // deleted before it and one after it untouched.
    std::vector<std::string> order = files.listFiles(tempData());
    files.undeletable.insert(joinPath(tempData(), order[1]));

    CheckFolderStructure(folderStep, cUser);

    ASSERT_EQ(boxes.shown.size(), 1u);
    // The box title carries the error number, the prompt its text, and the style is Critical
    // alone.
    EXPECT_EQ(boxes.shown[0].title, "Error: 70");
    EXPECT_EQ(boxes.shown[0].prompt, "Permission denied");
    EXPECT_EQ(boxes.shown[0].style, mb::Critical);
    EXPECT_FALSE(fs::exists(joinPath(tempData(), order[0])));
    EXPECT_TRUE(fs::exists(joinPath(tempData(), order[1])));
    EXPECT_TRUE(fs::exists(joinPath(tempData(), order[2])));
    // Folders are deleted only after all files, so a failed file deletion leaves the folder in
    // place.
    EXPECT_TRUE(fs::exists(joinPath(tempData(), "folder")));
    EXPECT_THAT(log.lines,
                ElementsAre("Checking folder structure", "Attempt to set browser emulation",
                            "Check if drive is NTFS", "Starting cleanup", "Variables set",
                            "Delete all temp files", "Finished cleaning up temp data"));
}

// The clean-up deletes without force: a file without any write permission bit stops it, for
// root too, and nothing after it is removed.
TEST_F(FolderStepTest, ReadOnlyFileStopsTheCleanupWithAnErrorBox) {
    FolderStep folderStep = installed();
    touch(joinPath(tempData(), "kept.comp"));
    fs::permissions(joinPath(tempData(), "kept.comp"), fs::perms::owner_read);
    fs::create_directories(joinPath(tempData(), "folder"));

    CheckFolderStructure(folderStep, cUser);

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Error: 70");
    EXPECT_EQ(boxes.shown[0].prompt, "Permission denied");
    EXPECT_TRUE(fs::exists(joinPath(tempData(), "kept.comp")));
    EXPECT_TRUE(fs::exists(joinPath(tempData(), "folder")));
    // end()[-2] is the second-to-last line, the phase that failed.
    EXPECT_EQ(log.lines.end()[-2], "Delete all temp files");
    EXPECT_EQ(log.lines.back(), "Finished cleaning up temp data");
}

TEST_F(FolderStepTest, FolderThatCannotBeDeletedStopsTheCleanupToo) {
    FolderStep folderStep = installed();
    fs::create_directories(joinPath(tempData(), "stuck"));
    files.undeletable.insert(joinPath(tempData(), "stuck"));

    CheckFolderStructure(folderStep, cUser);

    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Error: 70");
    // A failed folder deletion fails in the folders phase, after every file is gone.
    EXPECT_EQ(log.lines.end()[-2], "Delete all temp folders");
    EXPECT_EQ(log.lines.back(), "Finished cleaning up temp data");
}

struct VolumeCase {
    std::string name;
    friend void PrintTo(const VolumeCase& row, std::ostream* out) { *out << row.name; }
    std::optional<std::string> sector;
    bool grant;
};

class FolderStepVolume : public FolderStepTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(FolderStepVolume, GrantsOnlyOnNtfs) {
    FolderStep folderStep = installed();
    volume.sector = GetParam().sector;
    // The fake needs a Users group, its SID and an existing DACL on AppData with one allowed entry
    // for the grant to succeed and write back.
    security.groups.groups = {TokenGroup{"Users", 545, 4}};
    security.accounts["Users"] = Sid{1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 33, 2, 0, 0};
    Acl dacl = *Acl::create(64);
    dacl.add(Ace{ace::AccessAllowed, 0, 0x1F01FF, Sid{1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}});
    security.objects[appData].dacl = dacl;

    CheckFolderStructure(folderStep, cUser);

    // A grant adds two log lines, sets cUser and makes exactly one security write, to AppData.
    if (GetParam().grant) {
        EXPECT_THAT(log.lines, ElementsAreArray(fullLog({"Drive is NTFS so set required permisions",
                                                         "Finished setting permissions"})));
        EXPECT_NE(cUser, nullptr);
        EXPECT_THAT(security.writes, ElementsAre(appData));
    } else {
        EXPECT_THAT(log.lines, ElementsAreArray(fullLog()));
        EXPECT_EQ(cUser, nullptr);
        EXPECT_THAT(security.writes, IsEmpty());
    }
}

// Only the NTFS-labelled sector grants; a FAT32 label and an unreadable sector both skip the
// permissions.
INSTANTIATE_TEST_SUITE_P(Kinds, FolderStepVolume,
                         ::testing::Values(VolumeCase{"Ntfs", std::string("\xEBR\x90NTFS    ", 11),
                                                      true},
                                           VolumeCase{"Fat32", std::string("FAT32   "), false},
                                           VolumeCase{"Unreadable", std::nullopt, false}),
                         test::ParamName());

} // namespace
} // namespace velmarin
