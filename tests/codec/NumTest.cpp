/*
 * Checks Num, which reads the leading number of a text. Blanks, tabs and line feeds inside the
 * number are skipped, while a carriage return, a second point or other text ends it. An E or D
 * exponent is read only when digits follow, and a text with no digits gives 0.
 */
#include "codec/Num.h"

#include "support/ParamName.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

struct NumCase {
    const char* name;
    std::string text;
    double expected;
};

class NumTest : public testing::TestWithParam<NumCase> {};

TEST_P(NumTest, ReadsLeadingNumber) {
    const auto& c = GetParam();
    // The text is quoted in the failure message so blanks and control characters show.
    EXPECT_DOUBLE_EQ(Num(c.text), c.expected) << '"' << c.text << '"';
}

// "1.10.0" reads as 1.1, so a minor number of 10 compares below 2.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumTest,
    testing::Values(
        NumCase{"Empty", "", 0.0}, NumCase{"NoNumber", "abc", 0.0}, NumCase{"Integer", "42", 42.0},
        NumCase{"TrailingZero", "1.20", 1.2}, NumCase{"SecondPointStops", "1.2.3", 1.2},
        NumCase{"BlanksInside", " 1 2\t3\n4", 1234.0},
        NumCase{"CarriageReturnStops", "12\r3", 12.0}, NumCase{"Negative", "-7.5", -7.5},
        NumCase{"Plus", "+3", 3.0}, NumCase{"SignAlone", "-", 0.0}, NumCase{"PointOnly", ".", 0.0},
        NumCase{"LeadingPoint", ".5", 0.5}, NumCase{"TrailingText", "3x", 3.0},
        NumCase{"Exponent", "1E3", 1000.0}, NumCase{"ExponentD", "2d2", 200.0},
        NumCase{"NegativeExponent", "5E-1", 0.5}, NumCase{"ExponentWithoutDigits", "7E", 7.0},
        NumCase{"ExponentSignWithoutDigits", "7E+x", 7.0},
        NumCase{"VersionMinorTen", "1.10.0", 1.1}, NumCase{"LeadingZeros", "007", 7.0}),
    test::ParamName());

TEST(NumOverflow, HugeExponentIsInfiniteNotACrash) {
    // An exponent too large for a double yields infinity, not an exception.
    EXPECT_TRUE(std::isinf(Num("1E999999")));
}

} // namespace
} // namespace velmarin
