/*
 * Checks StyleSheet, which reads CSS text into rules and, for an element type and its
 * space-separated classes, returns the winning property values as CSS would. A table of cases
 * feeds each sheet to add and compares match's result, rendered by describe, with an expected
 * string. Two further tests cover parseDeclarations with CssValues::overlay, and very large or
 * badly nested sheets.
 */
#include "ui/core/StyleSheet.h"

#include "support/ParamName.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

// What the values set, as "colour=80ff80 bold=1 top=30": twips for margins, half points for
// the size.
std::string describe(const CssValues& css) {
    // Indexed by property position. Index 0 is the colour, printed as six hex digits so 0x80ff80
    // reads "80ff80"; the rest print in decimal. Unset properties are skipped, so a match that
    // sets nothing gives an empty string.
    static constexpr const char* kNames[kCssPropertyCount] = {
        "colour", "bold", "italic", "underline", "size", "top", "bottom"};
    std::string text;
    for (std::size_t p = 0; p < kCssPropertyCount; ++p) {
        if (!css.values[p])
            continue;
        char value[16];
        std::snprintf(value, sizeof value, p == 0 ? "%06lx" : "%ld", *css.values[p]);
        text += (text.empty() ? "" : " ") + std::string(kNames[p]) + "=" + value;
    }
    return text;
}

// Widens byte by byte into one code point per char, which fits the ASCII-only sheets and class
// lists used here.
std::u32string wide(const std::string& ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

// One table row: sheet goes to add, type and classes go to match, and values is the expected
// describe output.
struct SheetCase {
    std::string name;
    std::string sheet;
    std::string type;
    std::string classes;
    std::string values;
};

class StyleSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(StyleSheetTest, MatchesAsCssDoes) {
    // Each case builds a fresh sheet, so no rule carries over between rows.
    StyleSheet sheet;
    sheet.add(wide(GetParam().sheet));
    EXPECT_EQ(describe(sheet.match(GetParam().type, wide(GetParam().classes))), GetParam().values);
}

// Worked values from the rows below: 2px is 30 twips at 15 per pixel, 6pt is 120 twips at 20 per
// point, 12px is 9pt or 18 half points, and 9.5pt is 19 half points. The margin "4px 0 6pt" sets
// top and bottom. A bad value such as "nonsense" drops only that declaration, so the earlier one
// stands. p.a outranks .a, which outranks p and *.
INSTANTIATE_TEST_SUITE_P(
    StyleSheet, StyleSheetTest,
    ::testing::Values(
        SheetCase{"Type", "h3 { color: #80ff80; margin-bottom: 2px; }", "h3", "",
                  "colour=80ff80 bottom=30"},
        SheetCase{"TypeIsCaseBlind", "P { COLOR: Red }", "p", "", "colour=ff0000"},
        SheetCase{"OtherType", "h3 { color: red }", "h2", "", ""},
        SheetCase{"Class", ".date { font-style: italic }", "span", "big date", "italic=1"},
        SheetCase{"ClassIsCaseSensitive", ".Date { font-style: italic }", "p", "date", ""},
        SheetCase{"TypeAndClassNeedBoth", "p.date { color: #8a929c } div.date { color: red }", "p",
                  "date", "colour=8a929c"},
        SheetCase{"TypeAndClassOtherType", "p.date { color: #8a929c }", "div", "date", ""},
        SheetCase{"Universal", "* { color: red }", "li", "", "colour=ff0000"},
        SheetCase{"SelectorList", "h1, h2 ,p.x{font-weight:bold}", "h2", "", "bold=1"},
        SheetCase{"LaterRuleWins", "p { color: red } p { color: blue }", "p", "", "colour=0000ff"},
        SheetCase{"MoreSpecificWinsWhateverTheOrder",
                  "p.a { color: red } .a { color: lime } p { color: blue } * { color: navy }", "p",
                  "a", "colour=ff0000"},
        SheetCase{"ClassBeatsTypeWrittenLater", ".a { color: red } p { color: blue }", "p", "a",
                  "colour=ff0000"},
        SheetCase{"EachPropertyOnItsOwn", "p { color: red; font-style: italic } .a { color: blue }",
                  "p", "a", "colour=0000ff italic=1"},
        SheetCase{"LastDeclarationWins", "p { color: red; color: lime; color: nonsense }", "p", "",
                  "colour=00ff00"},
        SheetCase{"Values",
                  "p { font-weight: 700; text-decoration: overline underline; font-size: 12px;"
                  " margin: 4px 0 6pt }",
                  "p", "", "bold=1 underline=1 size=18 top=60 bottom=120"},
        SheetCase{"ValuesOff",
                  "a { font-weight: normal; font-style: normal; text-decoration: none;"
                  " margin: 0; font-size: 9.5pt !important }",
                  "a", "", "bold=0 italic=0 underline=0 size=19 top=0 bottom=0"},
        SheetCase{"BadValuesIgnored",
                  "p { color: #12; font-weight: heavy; margin-top: auto; margin-bottom: 2em;"
                  " font-size: -3px; text-decoration: blink; margin: 1px 2px 3px 4px 5px }",
                  "p", "", ""},
        SheetCase{"NegativeMarginIsNone", "p { margin-bottom: -5px }", "p", "", "bottom=0"},
        SheetCase{"OtherSelectorsMatchNothing",
                  "ul li, #id, li:hover, li[x], ul > li, li.a.b, li::after { color: red }"
                  " li { font-style: italic }",
                  "li", "a b", "italic=1"},
        SheetCase{"AtRulesSkipped",
                  "@import url(x.css); @media screen { p { color: red } .a { color: red } }"
                  " p { font-weight: bold }",
                  "p", "a", "bold=1"},
        SheetCase{"CommentsSkipped", "/* p { color: red } */ p { /* x */ font-style: italic }", "p",
                  "", "italic=1"},
        SheetCase{"JunkBeforeARuleSpoilsOnlyIt", "}} p { color: red } h3 { color: lime }", "h3", "",
                  "colour=00ff00"},
        SheetCase{"NestedBracesInABlock", "p { color: red; { color: blue } ; font-style: italic }",
                  "p", "", "colour=ff0000 italic=1"},
        SheetCase{"UnterminatedBlockEndsWithTheSheet", "p { color: red; font-weight: bold", "p", "",
                  "colour=ff0000 bold=1"},
        SheetCase{"UnterminatedComment", "p { color: red } /* h3 { color: blue }", "p", "",
                  "colour=ff0000"},
        SheetCase{"NoBlock", "p color: red;", "p", "", ""}),
    test::ParamName());

TEST(StyleSheet, StyleAttributeDeclarations) {
    // rgb components above 255 are clamped, so (0, 128, 300) gives 0080ff. The empty declaration
    // and the trailing word without a colon are skipped and do not spoil bold.
    EXPECT_EQ(describe(parseDeclarations(U"color: rgb(0, 128, 300); font-weight:bold;;junk")),
              "colour=0080ff bold=1");
    CssValues sheet = parseDeclarations(U"color: red; font-style: italic");
    // Each property the overlay sets replaces this one's, and the others stay, so colour turns
    // blue while italic remains.
    sheet.overlay(parseDeclarations(U"color: blue"));
    EXPECT_EQ(describe(sheet), "colour=0000ff italic=1");
}

// A sheet of any size or shape is read in one pass; the assertions are that each finishes
// and what it keeps.
TEST(StyleSheet, HostileSheets) {
    // There are 100000 rules, each listing a class selector and plain p; rule i's colour is the
    // decimal 100000+i written as hex digits.
    std::u32string rules;
    for (int i = 0; i < 100000; ++i)
        rules += U"p.c" + wide(std::to_string(i)) + U", p { color: #" +
                 wide(std::to_string(100000 + i)) + U" } ";
    StyleSheet many;
    many.add(rules);
    std::u32string classes;
    // The classes are c0, c7 and so on up to c99995. The class selector outranks every plain p, so
    // the last matching class rule wins: i = 99995 gives #199995.
    for (int i = 0; i < 100000; i += 7)
        classes += U" c" + wide(std::to_string(i));
    EXPECT_EQ(describe(many.match("p", classes)), "colour=199995");

    StyleSheet nested;
    // 1 << 20 is 1048576 braces. The p rule sits inside an unclosed block, the @media block never
    // closes, and the closing braces end in an open comment, so none of the three adds yields a
    // rule for p.
    nested.add(std::u32string(1 << 20, U'{') + U"p { color: red }");
    nested.add(U"@media x " + std::u32string(1 << 20, U'{'));
    nested.add(std::u32string(1 << 20, U'}') + U"/*");
    EXPECT_EQ(describe(nested.match("p", U"")), "");
}

} // namespace
} // namespace velmarin
