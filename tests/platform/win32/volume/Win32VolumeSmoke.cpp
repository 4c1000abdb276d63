// Run by volume-smoke.sh under Wine, with drive V: linked to a FAT32 image and W: to an NTFS
// image: the only way Wine gives a raw read of a volume's boot sector.
#include "platform/win32/Win32Volume.h"
#include "system/modNTFSPermissions.h"

#include <gtest/gtest.h>

using namespace velmarin;

TEST(Win32VolumeOnImages, ReadsTheBootSectorOfThePathsDrive) {
    Win32Volume volume;
    const std::optional<std::string> fat = volume.readBootSector("V:\\Velmarin\\Data");
    ASSERT_TRUE(fat.has_value());
    ASSERT_EQ(fat->size(), 512u);
    EXPECT_EQ(fat->substr(82, 8), "FAT32   ");
    EXPECT_EQ(fat->substr(510), "\x55\xAA");

    EXPECT_EQ(GetVolumeFileSystem(volume, "V:\\Velmarin"), volumekind::FAT32);
    EXPECT_EQ(GetVolumeFileSystem(volume, "w:\\Velmarin"), volumekind::NTFS);
    EXPECT_EQ(volume.readBootSector("Q:\\no such drive"), std::nullopt);
}
