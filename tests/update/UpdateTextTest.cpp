/*
 * Checks IsInsideFolder against a table of path shapes, one parameterized case each. A path counts
 * as inside only when it lies strictly below the folder once both are normalized and compared
 * segment by segment. So the folder itself, a sibling such as "/opt/vm2" that shares the folder's
 * first letters, a path above it, an empty folder and a relative path against an absolute folder
 * all give false.
 */
#include "update/UpdateText.h"

#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

struct InsideCase {
    std::string name;
    std::string path;
    std::string folder;
    bool inside;
};

class IsInsideFolderTest : public testing::TestWithParam<InsideCase> {};

TEST_P(IsInsideFolderTest, ComparesWholeSegmentsOfTheNormalPaths) {
    EXPECT_EQ(IsInsideFolder(GetParam().path, GetParam().folder), GetParam().inside);
}

// Normalizing decides the dot cases: "/opt/vm/Data/../a" becomes "/opt/vm/a" and stays inside,
// while "/opt/vm/../a" becomes "/opt/a" and escapes.
INSTANTIATE_TEST_SUITE_P(
    Paths, IsInsideFolderTest,
    testing::Values(InsideCase{"Below", "/opt/vm/Data/a.ini", "/opt/vm", true},
                    InsideCase{"FolderWithTrailingSeparator", "/opt/vm/a", "/opt/vm/", true},
                    InsideCase{"FolderItself", "/opt/vm", "/opt/vm", false},
                    InsideCase{"FolderItselfWithSeparator", "/opt/vm/", "/opt/vm", false},
                    InsideCase{"SiblingWithTheSameBeginning", "/opt/vm2/a", "/opt/vm", false},
                    InsideCase{"Above", "/opt", "/opt/vm", false},
                    InsideCase{"EscapesThroughDotDot", "/opt/vm/../a", "/opt/vm", false},
                    InsideCase{"DotDotThatStaysInside", "/opt/vm/Data/../a", "/opt/vm", true},
                    InsideCase{"DotSegment", "/opt/vm/./a", "/opt/vm", true},
                    InsideCase{"DotsInAName", "/opt/vm/...", "/opt/vm", true},
                    InsideCase{"SeparatorsInARow", "/opt//vm/a", "/opt/vm", true},
                    InsideCase{"FolderNotNormal", "/opt/vm/a", "/opt/x/../vm", true},
                    InsideCase{"RootFolder", "/a", "/", true},
                    InsideCase{"EmptyFolder", "/opt/vm/a", "", false},
                    InsideCase{"RelativeBelowRelative", "vm/a", "vm", true},
                    InsideCase{"RelativeAgainstAbsolute", "opt/vm/a", "/opt/vm", false}),
    test::ParamName());

} // namespace
} // namespace velmarin
