#include "codec/NumberedError.h"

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
    EXPECT_EQ(NumberedError::runtime(err::PermissionDenied, "x").number(), 70);
}

} // namespace
} // namespace velmarin
