#include "platform/win32/Win32Text.h"

#include <gtest/gtest.h>

using namespace velmarin;

// Code page 1252, not UTF-8 and not the machine's ANSI code page: each byte is one character
// and comes back unchanged, the euro sign and the accented letters included.
TEST(Win32Text, EveryByteOfCodePage1252CrossesAndComesBack) {
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    const std::wstring wide = wideText(all);
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(wide[0x80 - 1], L'\u20AC'); // euro sign
    EXPECT_EQ(wide[0xE9 - 1], L'\u00E9'); // e acute
    EXPECT_EQ(wide[0x9F - 1], L'\u0178'); // Y diaeresis
    std::string back = ansiText(wide);
    // The five bytes that 1252 leaves unassigned may come back as '?'; the rest exactly.
    for (std::size_t unassigned : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du})
        back[unassigned - 1] = static_cast<char>(unassigned);
    EXPECT_EQ(back, all);
}

TEST(Win32Text, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(ansiText(std::wstring(L"a\u4E2Db")), "a?b");
    EXPECT_EQ(ansiText(static_cast<const wchar_t*>(nullptr)), "");
    EXPECT_EQ(wideText(""), L"");
}
