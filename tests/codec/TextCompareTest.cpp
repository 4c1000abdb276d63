/*
 * Checks that case folding and case-insensitive equality touch only ASCII letters, so bytes such
 * as 0xC9 and 0xE9 stay distinct, and that trimmed strips only the listed characters, from both
 * ends.
 */
#include "codec/TextCompare.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

TEST(TextCompare, CaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(lowerCase("Velmarin.EXE \xC9"), "velmarin.exe \xC9");
    EXPECT_TRUE(equalIgnoringCase("Staff Server", "sTAFF sERVER"));
    EXPECT_FALSE(equalIgnoringCase("Pass", "Pass "));
    EXPECT_FALSE(equalIgnoringCase("\xC9", "\xE9"));
}

TEST(TextCompare, TrimsOnlyTheGivenCharactersAtTheEnds) {
    EXPECT_EQ(trimmed(" \r\nabc 1\r\n", " \r\n"), "abc 1");
    // With " \t" as the set, the trailing CRLF stays.
    EXPECT_EQ(trimmed("\tPass\r\n", " \t"), "Pass\r\n");
    EXPECT_EQ(trimmed("   ", " "), "");
    EXPECT_EQ(trimmed("", " "), "");
}

} // namespace
} // namespace velmarin
