/*
 * Checks, against real disk images, hand-made sectors and in-memory fakes, how the code tells a
 * volume's file system from its boot sector and how it grants a group access to folders. The image
 * tests format a scratch file with a mkfs tool. They skip when that tool is absent. GrantTest
 * holds security descriptors in FakeSecurity's objects map. Its directories set marks which paths
 * are folders, and its writes list records every path whose list was stored back, so an empty list
 * proves nothing changed. SetFolderPermissionsTest runs the whole grant over
 * PermissionFolders(layout), with fake profiles, a recording log and the fake token groups.
 */
#include "system/modNTFSPermissions.h"

#include "app/NativeAdapters.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"
#include "system/SystemFakes.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// ---- Boot sectors -------------------------------------------------------------------------

bool toolAvailable(const std::string& tool) {
    // The shell's command -v exits 0 only when it finds the tool, so a missing mkfs program makes
    // the case skip instead of fail.
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Reads at most 512 bytes. The resize to gcount keeps the sector of a shorter file short, and the
// size assertion in the test then fails on it.
std::string firstSector(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string sector(512, '\0');
    in.read(sector.data(), static_cast<std::streamsize>(sector.size()));
    sector.resize(static_cast<std::size_t>(in.gcount()));
    return sector;
}

struct ImageCase {
    std::string name;
    std::string tool;
    std::string options; // the image file's path follows them
    // Handed unchanged to truncate -s, so it takes that tool's suffixes such as M.
    std::string size;
    // The value ClassifyBootSector must return for the image this row formats.
    std::int32_t kind;
    friend void PrintTo(const ImageCase& row, std::ostream* out) { *out << row.name; }
};

class BootSectorOfImage : public ::testing::TestWithParam<ImageCase> {};

// Creates an empty image of the row's size, formats it and classifies its first sector. A nonzero
// shell status from either command fails the case. The Ext4 row shows that a real file system of
// another kind still reads as Unknown.
TEST_P(BootSectorOfImage, NamesTheFileSystemTheToolMade) {
    const ImageCase& row = GetParam();
    if (!toolAvailable(row.tool))
        GTEST_SKIP() << row.tool << " is not installed";
    test::ScratchFolder folder;
    const std::string image = folder / "volume.img";
    // The image path stands inside single quotes, so this holds only while the scratch folder's
    // path contains no quote.
    ASSERT_EQ(std::system(("truncate -s " + row.size + " '" + image + "'").c_str()), 0);
    ASSERT_EQ(
        std::system((row.tool + " " + row.options + " '" + image + "' >/dev/null 2>&1").c_str()),
        0);

    std::string sector = firstSector(image);
    ASSERT_EQ(sector.size(), 512u);
    EXPECT_EQ(ClassifyBootSector(sector), row.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Images, BootSectorOfImage,
    ::testing::Values(ImageCase{"Fat32", "mkfs.vfat", "-F 32", "40M", volumekind::FAT32},
                      ImageCase{"Fat16", "mkfs.vfat", "-F 16", "16M", volumekind::FAT16},
                      ImageCase{"Ntfs", "mkntfs", "-F -Q", "16M", volumekind::NTFS},
                      ImageCase{"Ext4", "mkfs.ext4", "-q -F", "8M", volumekind::Unknown}),
    test::ParamName());

struct SectorCase {
    std::string name;
    std::string sector;
    std::int32_t kind;
    friend void PrintTo(const SectorCase& row, std::ostream* out) { *out << row.name; }
};

// Gives a zero-filled 512-byte sector with text laid over it at offset. Text that runs past byte
// 512 lengthens the string, because replace does not cut it.
std::string sectorWith(std::size_t offset, const std::string& text) {
    std::string sector(512, '\0');
    sector.replace(offset, text.size(), text);
    return sector;
}

class BootSectorText : public ::testing::TestWithParam<SectorCase> {};

// The rows show that when a sector holds two names, the result is the one checked first, not the
// one that stands first. NTFS wins over FAT32 and FAT32 wins over FAT16. The NTFS appended at byte
// 512 is still found, so the search is not limited to 512 bytes.
TEST_P(BootSectorText, FirstNameInOrderWins) {
    EXPECT_EQ(ClassifyBootSector(GetParam().sector), GetParam().kind);
}

// The names must match exactly and in upper case. FAT32 placed at 507 ends exactly on byte 512 and
// counts. FAT3 placed at 508 ends at the same byte with one letter missing, and the result is
// Unknown.
INSTANTIATE_TEST_SUITE_P(
    Sectors, BootSectorText,
    ::testing::Values(
        SectorCase{"NtfsAfterFat32", sectorWith(82, "FAT32   ") + "NTFS", volumekind::NTFS},
        SectorCase{"Fat16BeforeFat32", sectorWith(3, "FAT16 FAT32"), volumekind::FAT32},
        SectorCase{"Fat32InTheLastBytes", sectorWith(507, "FAT32"), volumekind::FAT32},
        SectorCase{"CutName", sectorWith(508, "FAT3"), volumekind::Unknown},
        SectorCase{"LowerCase", sectorWith(3, "ntfs fat32"), volumekind::Unknown},
        SectorCase{"Empty", "", volumekind::Unknown}),
    test::ParamName());

// A fake device port. A sector of nullopt stands for a volume that cannot be read, throws makes
// every read fail with an exception, and reads lets a test prove that no read happened.
struct CountingVolume : VolumePort {
    std::optional<std::string> sector;
    bool throws = false;
    int reads = 0;
    std::optional<std::string> readBootSector(const std::string&) override {
        ++reads;
        if (throws)
            throw std::runtime_error("device vanished");
        return sector;
    }
};

// The empty path gives Unknown before the port is asked. The last call shows that the same fake
// would otherwise have answered NTFS.
TEST(GetVolumeFileSystem, EmptyPathTouchesNoDevice) {
    CountingVolume volume;
    volume.sector = sectorWith(3, "NTFS");
    EXPECT_EQ(GetVolumeFileSystem(volume, ""), volumekind::Unknown);
    EXPECT_EQ(volume.reads, 0);
    EXPECT_EQ(GetVolumeFileSystem(volume, "/data"), volumekind::NTFS);
}

// No sector, an empty sector and a throwing read all come back as Unknown, so the exception does
// not leave GetVolumeFileSystem.
TEST(GetVolumeFileSystem, UnreadableVolumeIsUnknown) {
    CountingVolume volume;
    EXPECT_EQ(GetVolumeFileSystem(volume, "\\\\server\\share"), volumekind::Unknown);
    volume.sector = "";
    EXPECT_EQ(GetVolumeFileSystem(volume, "/data"), volumekind::Unknown);
    volume.sector = sectorWith(3, "NTFS");
    volume.throws = true;
    EXPECT_EQ(GetVolumeFileSystem(volume, "/data"), volumekind::Unknown);
}

// ---- The grant on one object --------------------------------------------------------------

const Sid kUsers{1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 33, 2, 0, 0};
const Sid kAdministrators{1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 32, 2, 0, 0};
const Sid kSystem{1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
constexpr std::uint32_t kFullControl = 0x1F01FF;

// The capacity is exactly the header, plus each entry's size, plus spare. With the default spare
// of 0 the list is full, and the entries keep the order given.
Acl aclOf(std::vector<Ace> entries, std::size_t spare = 0) {
    std::size_t size = Acl::kHeaderSize + spare;
    for (const Ace& entry : entries)
        size += entry.size();
    Acl acl = *Acl::create(size);
    for (Ace& entry : entries)
        acl.add(std::move(entry));
    return acl;
}

class GrantTest : public ::testing::Test {
protected:
    // Only kFolder is registered as a directory, so kFile is handled as a plain file.
    void SetUp() override {
        security.accounts["Users"] = kUsers;
        security.directories.insert(kFolder);
    }

    // Replaces the whole descriptor. A dacl of nullopt models an object that has no list at all.
    void holds(const std::string& path, std::optional<Acl> dacl) {
        security.objects[path] = SecurityDescriptor{std::move(dacl)};
    }
    const std::vector<Ace>& entriesOf(const std::string& path) {
        return security.objects.at(path).dacl->entries();
    }

    const std::string kFolder = "/install/Data";
    const std::string kFile = "/install/Data/GlobalSettings.ini";
    const Ace kSystemFull{ace::AccessAllowed, 3, kFullControl, kSystem};
    const Ace kAdminsFull{ace::AccessAllowed, 3, kFullControl, kAdministrators};
    // A folder grant must end with these two Users entries: one inherited by files only, then one
    // that applies to the folder itself and is inherited by subfolders.
    const Ace kUsersObjects{ace::AccessAllowed, ace::ObjectInherit | ace::InheritOnly, kGenericAll,
                            kUsers};
    const Ace kUsersFolders{ace::AccessAllowed, ace::ContainerInherit, kGenericAll, kUsers};
    test::FakeSecurity security;
};

// The denied Users entry is removed, not left ahead of the new allowed entries. The other entries
// keep their order.
TEST_F(GrantTest, DeniedEntryGoesAndTheAllowedEntriesComeLast) {
    Ace denied{ace::AccessDenied, 0, 0x00010000, kUsers};
    holds(kFolder, aclOf({kSystemFull, denied, kAdminsFull}));

    GrantFolderAccess(security, "Users", kFolder, kGenericAll);

    EXPECT_THAT(entriesOf(kFolder),
                ElementsAre(kSystemFull, kAdminsFull, kUsersObjects, kUsersFolders));
}

// kUsers has 16 bytes, so each new entry counts 12 plus 16, or 28 bytes, and the expected capacity
// is the old bytes in use plus 56 minus 4. The 100 spare bytes of the old list do not carry over.
TEST_F(GrantTest, NewListIsSizedForTwoEntriesMore) {
    Acl old = aclOf({kSystemFull, kAdminsFull}, 100);
    holds(kFolder, old);

    GrantFolderAccess(security, "Users", kFolder, kGenericAll);

    EXPECT_EQ(security.objects.at(kFolder).dacl->capacity(),
              old.bytesInUse() + 2 * (12 + kUsers.size()) - 4);
}

// The second grant removes the two entries the first one added, so repeating the grant changes
// nothing.
TEST_F(GrantTest, GrantingTwiceLeavesExactlyTwoEntriesForTheGroup) {
    holds(kFolder, aclOf({kSystemFull, kAdminsFull}));

    GrantFolderAccess(security, "Users", kFolder, kGenericAll);
    GrantFolderAccess(security, "Users", kFolder, kGenericAll);

    EXPECT_THAT(entriesOf(kFolder),
                ElementsAre(kSystemFull, kAdminsFull, kUsersObjects, kUsersFolders));
}

TEST_F(GrantTest, PlainFileGetsOneEntryWithoutInheritance) {
    holds(kFile, aclOf({kSystemFull}));

    GrantFolderAccess(security, "Users", kFile, kGenericAll);

    EXPECT_THAT(entriesOf(kFile),
                ElementsAre(kSystemFull, Ace{ace::AccessAllowed, 0, kGenericAll, kUsers}));
}

// Covers five cases: an empty list, no list, a list that cannot grow by two entries, a path with
// no descriptor, and an account name that does not resolve. None of them may write anything.
TEST_F(GrantTest, ObjectsItCannotOrMustNotChangeAreLeftAlone) {
    holds("/empty", aclOf({}));
    holds("/no-dacl", std::nullopt);
    // 65504 bytes in use: the list that would hold two more entries is over the size limit.
    std::vector<Ace> many(2729, kAdminsFull);
    holds("/full", aclOf(many));
    security.directories.insert({"/empty", "/no-dacl", "/full", "/unreadable"});

    for (const char* path : {"/empty", "/no-dacl", "/full", "/unreadable"})
        GrantFolderAccess(security, "Users", path, kGenericAll);
    holds(kFolder, aclOf({kSystemFull}));
    GrantFolderAccess(security, "Nobody", kFolder, kGenericAll);

    EXPECT_THAT(security.writes, IsEmpty());
}

TEST_F(GrantTest, AnyListKeepsTheOthersInOrderAndEndsWithTheTwoNewEntries) {
    // The fixed seed makes every round reproducible, and the round number in the message points at
    // the one that failed.
    std::mt19937 random(20261212);
    const std::vector<Sid> sids{kUsers, kAdministrators, kSystem,
                                Sid{1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}};
    for (int round = 0; round < 200; ++round) {
        // Each round has 1 to 12 entries with a type of 0 or 1, flags from 0 to 15, any mask, and
        // one of four SIDs. Users entries therefore turn up in any number and any position.
        std::vector<Ace> entries(random() % 12 + 1);
        for (Ace& entry : entries) {
            entry = Ace{static_cast<std::uint8_t>(random() % 2),
                        static_cast<std::uint8_t>(random() % 16),
                        static_cast<std::uint32_t>(random()), sids[random() % sids.size()]};
        }
        holds(kFolder, aclOf(entries));

        GrantFolderAccess(security, "Users", kFolder, kGenericAll);

        std::vector<Ace> expected;
        // Every Users entry goes, whatever its type, flags or mask. All other entries stay in
        // their order.
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(expected),
                     [](const Ace& entry) { return entry.sid != kUsers; });
        expected.push_back(kUsersObjects);
        expected.push_back(kUsersFolders);
        ASSERT_THAT(entriesOf(kFolder), ElementsAreArray(expected)) << "round " << round;
    }
}

// ---- The grant over the launcher's folders ------------------------------------------------

class SetFolderPermissionsTest : public ::testing::Test {
protected:
    // Each permission folder starts as a directory holding one System entry. Power Users maps to
    // the administrators SID, and the nameless account and Domain Users both map to System's SID.
    void SetUp() override {
        for (const std::string& folder : PermissionFolders(layout)) {
            security.objects[folder] =
                SecurityDescriptor{aclOf({Ace{0, 0, kFullControl, kSystem}})};
            security.directories.insert(folder);
        }
        security.accounts = {{"Users", kUsers},
                             {"Power Users", kAdministrators},
                             {"", kSystem},
                             {"Domain Users", kSystem}};
        security.groups.groups = {TokenGroup{"Users", 545, 4}, TokenGroup{"", 0, 4},
                                  TokenGroup{"Domain Users", 513, 2},
                                  TokenGroup{"Power Users", 547, 4}};
    }

    // All the collaborators are fixture fields, so a test changes profiles, security or cUser
    // before calling this.
    void run() { SetFolderPermissions(layout, profiles, log, security, cUser); }

    FolderLayout layout{'/', "/opt/velmarin", "/home/u/.local/share/Velmarin"};
    test::FakeProfiles profiles;
    test::RecordingLog log;
    test::FakeSecurity security;
    NativeUserManagement users;
    clsUsrMgnt cUser{users, security};
};

TEST_F(SetFolderPermissionsTest, GrantsEachLocalGroupTheTenFoldersInOrder) {
    run();

    std::vector<std::string> folders = PermissionFolders(layout);
    EXPECT_THAT(folders,
                ElementsAre("/home/u/.local/share/Velmarin",
                            "/home/u/.local/share/Velmarin/Profiles",
                            "/home/u/.local/share/Velmarin/Temp Data",
                            "/home/u/.local/share/Velmarin/Profiles/Default",
                            "/home/u/.local/share/Velmarin/Profiles/Default/Data",
                            "/home/u/.local/share/Velmarin/Profiles/Default/History",
                            "/home/u/.local/share/Velmarin/Profiles/Default/Notes", "/opt/velmarin",
                            "/opt/velmarin/Data", "/opt/velmarin/Screenshots"));
    // The writes hold the ten folders twice: one pass in folder order for each of the two groups
    // granted.
    std::vector<std::string> expected = folders;
    expected.insert(expected.end(), folders.begin(), folders.end());
    EXPECT_THAT(security.writes, ElementsAreArray(expected));
    // System's entry, then two for each local group.
    EXPECT_EQ(security.objects.at(folders[0]).dacl->entries().size(), 5u);
    EXPECT_THAT(log.lines, IsEmpty());
}

struct SwitchCase {
    std::string name;
    std::string value;
    bool granted;
    friend void PrintTo(const SwitchCase& row, std::ostream* out) { *out << row.name; }
};

class DisableNTFSChanges : public SetFolderPermissionsTest,
                           public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DisableNTFSChanges, OnlyExactTrueSwitchesTheGrantOff) {
    // The switch is read from GlobalSettings.ini in the install folder's Data, under Startup
    // Options.
    profiles.values[{"/opt/velmarin/Data/GlobalSettings.ini", "Startup Options",
                     "DisableNTFSChanges"}] = GetParam().value;
    run();
    // Writes are empty exactly when the switch is on, and then the log holds the single abort
    // line.
    EXPECT_EQ(security.writes.empty(), !GetParam().granted);
    if (GetParam().granted)
        EXPECT_THAT(log.lines, IsEmpty());
    else
        EXPECT_THAT(log.lines, ElementsAre("Aborting NTFS Permission changes"));
}

// Only the exact text True turns the grant off. Lower-case true, False and a missing value all let
// it run.
INSTANTIATE_TEST_SUITE_P(Values, DisableNTFSChanges,
                         ::testing::Values(SwitchCase{"True", "True", false},
                                           SwitchCase{"LowerCase", "true", true},
                                           SwitchCase{"False", "False", true},
                                           SwitchCase{"Missing", "", true}),
                         test::ParamName());

TEST_F(SetFolderPermissionsTest, NoGroupListMeansNoGrant) {
    // An empty group list together with error 5 stands for a failed group query.
    security.groups = TokenGroups{{}, 5};
    std::vector<std::string> errors;
    // Captures what the error callback receives, so the test can check both the message and the
    // operation name.
    cUser.eNErrorCond = [&](const std::string& message, const std::string& operation) {
        errors.push_back(message + " | " + operation);
    };
    run();
    EXPECT_THAT(security.writes, IsEmpty());
    EXPECT_THAT(errors, ElementsAre("An unknown error has occured. Error# 5 | Groups_List"));
}

} // namespace
} // namespace velmarin
