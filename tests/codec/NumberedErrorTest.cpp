/*
 * Tests NumberedError's two factories and errnoErrorNumber. app places a small application code in
 * a fixed negative range and keeps the source and description it is given. runtime takes a runtime
 * error number and supplies its standard text. errnoErrorNumber turns a system errno into one of
 * those runtime numbers, and for a missing entry it also needs to know whether the parent folder
 * exists.
 */
#include "codec/NumberedError.h"

#include "codec/ErrnoNumbers.h"
#include "support/ParamName.h"

#include <cerrno>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

TEST(NumberedError, AppErrorsStartAtTheApplicationRange) {
    const auto e = NumberedError::app(3, "UncompressString", "Cannot uncompress corrupt data");
    EXPECT_EQ(e.number(), -2147221501);
    EXPECT_EQ(e.source(), "UncompressString");
    EXPECT_EQ(e.description(), "Cannot uncompress corrupt data");
}

TEST(NumberedError, RuntimeErrorsKeepTheirClassicTexts) {
    EXPECT_EQ(NumberedError::runtime(err::FileNotFound, "x").description(), "File not found");
    EXPECT_EQ(NumberedError::runtime(err::FileAlreadyOpen, "x").description(), "File already open");
    EXPECT_EQ(NumberedError::runtime(err::PermissionDenied, "x").description(),
              "Permission denied");
    // PermissionDenied must stay 70, the value the errno table below expects for EACCES and its
    // relatives.
    EXPECT_EQ(NumberedError::runtime(err::PermissionDenied, "x").number(), 70);
}

TEST(NumberedError, DiskFullIsNumber61) {
    EXPECT_EQ(err::DiskFull, 61);
    EXPECT_EQ(NumberedError::runtime(err::DiskFull, "x").description(), "Disk full");
}

// ---- The errno table ----------------------------------------------------------------------

struct ErrnoCase {
    std::string name;
    int errnoValue;
    // Tells the mapping whether the folder of the file exists. In these rows it only changes the
    // result for ENOENT.
    bool fileInExistingFolder;
    std::int32_t number;
    // gtest prints a failing row through this, by its name only.
    friend void PrintTo(const ErrnoCase& row, std::ostream* out) { *out << row.name; }
};

class ErrnoErrorNumber : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoErrorNumber, MapsTheSystemError) {
    EXPECT_EQ(errnoErrorNumber(GetParam().errnoValue, GetParam().fileInExistingFolder),
              GetParam().number);
}

// ENOENT gives 53 when the folder exists and 76 when it does not, and ENOTDIR gives 76. Denied,
// not permitted, read-only, busy and text-busy all give 70. ENOSPC gives 61 either way and EIO
// gives 57. An existing target, another device and a folder in the way all give 75.
INSTANTIATE_TEST_SUITE_P(
    Errnos, ErrnoErrorNumber,
    ::testing::Values(
        ErrnoCase{"MissingFile", ENOENT, true, 53}, ErrnoCase{"MissingPath", ENOENT, false, 76},
        ErrnoCase{"PartIsNoFolder", ENOTDIR, false, 76}, ErrnoCase{"Denied", EACCES, true, 70},
        ErrnoCase{"NotPermitted", EPERM, true, 70}, ErrnoCase{"ReadOnlyVolume", EROFS, true, 70},
        ErrnoCase{"Busy", EBUSY, true, 70}, ErrnoCase{"TextBusy", ETXTBSY, true, 70},
        ErrnoCase{"DiskFull", ENOSPC, false, 61}, ErrnoCase{"DiskFullInFolder", ENOSPC, true, 61},
        ErrnoCase{"Io", EIO, true, 57}, ErrnoCase{"Exists", EEXIST, true, 75},
        ErrnoCase{"OtherDevice", EXDEV, true, 75}, ErrnoCase{"IsAFolder", EISDIR, true, 75}),
    test::ParamName());

} // namespace
} // namespace velmarin
