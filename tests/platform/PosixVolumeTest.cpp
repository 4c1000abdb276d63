#include "platform/posix/PosixVolume.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

// Reads only; never writes to a device.
TEST(PosixVolume, NothingWithoutABlockDevice) {
    PosixVolume volume;
    EXPECT_EQ(volume.readBootSector(""), std::nullopt);
    EXPECT_EQ(volume.readBootSector("/proc/self"), std::nullopt); // in-memory file system
    test::ScratchFolder folder;
    EXPECT_EQ(volume.readBootSector(folder / "missing"), std::nullopt);
}

} // namespace
} // namespace velmarin
