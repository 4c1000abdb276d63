/*
 * Tests FindMarkedValue, which returns the case-sensitive text between the first start marker and
 * a later end marker, or an empty string when either marker is absent.
 */
#include "codec/MarkedValue.h"

#include "support/ParamName.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

struct MarkedCase {
    std::string name;
    std::string text;
    std::string start;
    std::string end;
    std::string value;
};

// gtest shows a failing row through this PrintTo, by its name only.
void PrintTo(const MarkedCase& row, std::ostream* out) {
    *out << row.name;
}

class FindMarkedValueTest : public testing::TestWithParam<MarkedCase> {};

TEST_P(FindMarkedValueTest, FindsTheValue) {
    const auto& [name, text, start, end, value] = GetParam();
    EXPECT_EQ(FindMarkedValue(text, start, end), value);
}

// The end marker is searched from one character past the start marker. In "[START4==4END]xy=4END]"
// the end marker right after the start is skipped, so the value runs to the next end marker and is
// "=4END]xy". When no later end marker exists, as in "[v=]", the result is empty. "[START1=" does
// not match inside "[START10=", because the character after "1" differs.
INSTANTIATE_TEST_SUITE_P(
    Texts, FindMarkedValueTest,
    testing::Values(
        MarkedCase{"Version", "<a><version>2.5</version>", "<version>", "</version>", "2.5"},
        MarkedCase{"FirstStartMarkerWins", "[v=1][v=2]", "[v=", "]", "1"},
        MarkedCase{"CaseSensitive", "<VERSION>1</VERSION>", "<version>", "</version>", ""},
        MarkedCase{"NoStartMarker", "abc]", "[v=", "]", ""},
        MarkedCase{"NoEndMarker", "[v=123", "[v=", "]", ""},
        MarkedCase{"EmptyValueRunsToTheNextEndMarker", "[START4==4END]xy=4END]",
                   "[START4=", "=4END]", "=4END]xy"},
        MarkedCase{"EmptyValueAlone", "[START4==4END]", "[START4=", "=4END]", ""},
        MarkedCase{"OneCharacterValue", "[v=1]", "[v=", "]", "1"},
        MarkedCase{"StartMarkerAtTheEnd", "abc[v=", "[v=", "]", ""},
        MarkedCase{"OneCharacterAfterStartMarker", "[v=]", "[v=", "]", ""},
        MarkedCase{"ItemOneIsNotItemTen", "[START10=ten=10END][START1=one=1END]",
                   "[START1=", "=1END]", "one"}),
    test::ParamName{});

} // namespace
} // namespace velmarin
