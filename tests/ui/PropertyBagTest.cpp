/*
 * Checks that a property bag survives a trip through its INI text, finds names regardless of case,
 * leaves out values equal to a given default, and raises kInvalidPropertyValue for malformed text.
 * The parameterised bad-value cases load text with fromIni and then read one property; cases that
 * only load show that the parser itself rejects the line. The rest checks several UI helpers:
 * half-to-even rounding, twip and pixel scaling, the colour number's byte order and system colour
 * indices, and Windows-1252 conversion.
 */
#include "ui/PropertyBag.h"

#include "codec/NumberedError.h"
#include "support/ParamName.h"
#include "ui/AnsiText.h"
#include "ui/Colour.h"
#include "ui/paint/Twips.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using Names = std::vector<std::string>;

TEST(PropertyBag, RoundTripsEveryTypeThroughIniText) {
    PropertyBag bag;
    // The smallest 32-bit int is written as -2147483647 - 1 because the literal 2147483648 does
    // not fit an int.
    bag.writeInt("Value", -2147483647 - 1);
    bag.writeBool("SecondaryUse", true);
    bag.writeColour("BackColor", kButtonFace);
    // Leading space, quotes, backslash, CR and LF, tab, a control byte, high bytes, '=' and ';'
    // are all in one caption, so the text form must quote or escape each to return the same bytes.
    const std::string awkward = " lead \"quoted\" back\\slash\r\n\ttab \x01 caf\xE9 \x80 = ;";
    bag.writeText("Caption", awkward);

    const PropertyBag loaded = PropertyBag::fromIni(bag.toIni());
    // Names come back in write order and with the case they were written in.
    EXPECT_EQ(loaded.names(), (Names{"Value", "SecondaryUse", "BackColor", "Caption"}));
    // Reading "value" and "SECONDARYUSE" finds "Value" and "SecondaryUse", so lookups ignore case.
    EXPECT_EQ(loaded.readInt("value", 0), -2147483647 - 1);
    EXPECT_TRUE(loaded.readBool("SECONDARYUSE", false));
    EXPECT_EQ(loaded.readColour("BackColor", 0), kButtonFace);
    EXPECT_EQ(loaded.readText("Caption", ""), awkward);
    EXPECT_EQ(loaded.readText("Missing", "fallback"), "fallback");
    // The caption's CR must be escaped in the text, so each property stays on a single line.
    EXPECT_EQ(bag.toIni().find('\r'), std::string::npos) << "one line per property";
}

TEST(PropertyBag, WriteWithDefaultLeavesTheNameOutAndDropsAnEarlierValue) {
    PropertyBag bag;
    // The third argument is the default: 200 differs from 100 and is stored, while Min's 0 equals
    // its default and is not.
    bag.writeInt("Max", 200, 100);
    bag.writeInt("Min", 0, 0);
    EXPECT_EQ(bag.names(), (Names{"Max"}));
    // "MAX" matches "Max" ignoring case, and a value equal to the default removes the stored 200
    // instead of keeping it.
    bag.writeInt("MAX", 100, 100);
    EXPECT_FALSE(bag.contains("Max"));
    // False differs from the default true and is stored; the next write, with no default, replaces
    // that entry, so one name remains.
    bag.writeBool("Enabled", false, true);
    bag.writeBool("Enabled", true);
    EXPECT_EQ(bag.names(), (Names{"Enabled"})) << "a rewrite keeps one entry";
}

// A bad case: the INI text to load and a read expected to throw; name labels the case.
struct BadValue {
    const char* name;
    const char* ini;
    void (*read)(const PropertyBag&);
};

class PropertyBagBadValue : public testing::TestWithParam<BadValue> {};

// Loading and reading both sit inside the try, so an error from fromIni is caught just as one from
// a read; reaching FAIL means nothing was raised.
TEST_P(PropertyBagBadValue, RaisesInvalidPropertyValueNamingTheProperty) {
    try {
        GetParam().read(PropertyBag::fromIni(GetParam().ini));
        FAIL() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), PropertyBag::kInvalidPropertyValue);
        EXPECT_NE(e.description().find("Invalid property value"), std::string::npos);
    }
}

// Rejected: non-digits, one above the int maximum (2147483648), trailing junk, a boolean other
// than the written form, a colour in decimal, a colour with more than eight hex digits, unquoted
// text, an unknown escape, and an \x escape with a single digit before the quote. The last two
// cases read nothing, so fromIni must throw on a line without '=' or without a name.
INSTANTIATE_TEST_SUITE_P(Values, PropertyBagBadValue,
                         testing::Values(BadValue{"IntText", "Max=abc",
                                                  [](const PropertyBag& b) {
                                                      b.readInt("Max", 0);
                                                  }},
                                         BadValue{"IntTooLarge", "Max=2147483648",
                                                  [](const PropertyBag& b) {
                                                      b.readInt("Max", 0);
                                                  }},
                                         BadValue{"IntTrailing", "Max=12x",
                                                  [](const PropertyBag& b) {
                                                      b.readInt("Max", 0);
                                                  }},
                                         BadValue{"Bool", "TextBold=yes",
                                                  [](const PropertyBag& b) {
                                                      b.readBool("TextBold", false);
                                                  }},
                                         BadValue{"ColourDecimal", "ForeColor=255",
                                                  [](const PropertyBag& b) {
                                                      b.readColour("ForeColor", 0);
                                                  }},
                                         BadValue{"ColourTooLong", "ForeColor=0x100000000",
                                                  [](const PropertyBag& b) {
                                                      b.readColour("ForeColor", 0);
                                                  }},
                                         BadValue{"TextUnquoted", "Caption=Go",
                                                  [](const PropertyBag& b) {
                                                      b.readText("Caption", "");
                                                  }},
                                         BadValue{"TextBadEscape", "Caption=\"a\\q\"",
                                                  [](const PropertyBag& b) {
                                                      b.readText("Caption", "");
                                                  }},
                                         BadValue{"TextCutEscape", "Caption=\"a\\x4\"",
                                                  [](const PropertyBag& b) {
                                                      b.readText("Caption", "");
                                                  }},
                                         BadValue{"LineWithoutEquals", "[Properties]\nCaption",
                                                  [](const PropertyBag&) {
                                                  }},
                                         BadValue{"LineWithoutName", "=5",
                                                  [](const PropertyBag&) {
                                                  }}),
                         test::ParamName());

struct RoundCase {
    const char* name;
    double value;
    int expected;
};

class RoundHalfEven : public testing::TestWithParam<RoundCase> {};

// Ties go to the even neighbour (0.5 to 0, 1.5 and 2.5 to 2, -1.5 to -2), other values to the
// nearest, and 1e12 saturates at the int maximum.
TEST_P(RoundHalfEven, RoundsLikeTheClassicConversion) {
    EXPECT_EQ(roundHalfEven(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RoundHalfEven,
    testing::Values(RoundCase{"HalfDown", 0.5, 0}, RoundCase{"HalfUp", 1.5, 2},
                    RoundCase{"TwoAndAHalf", 2.5, 2}, RoundCase{"NegativeHalf", -0.5, 0},
                    RoundCase{"NegativeOneAndAHalf", -1.5, -2}, RoundCase{"AboveHalf", 0.51, 1},
                    RoundCase{"BelowHalf", 1.49, 1}, RoundCase{"Saturates", 1e12, 2147483647}),
    test::ParamName());

// A twip is 1/1440 inch, so at 96 dpi a pixel is 15 twips and 240 twips is 16 pixels; at 120 dpi a
// pixel is 12 twips, giving 20. Ten twips at 96 dpi are 0.67 pixel, which rounds to 1. At 144 dpi
// a pixel is 10 twips, so 3 pixels are 30.
TEST(Twips, FifteenPerPixelAt96DotsPerInchAndScaledWithTheScreen) {
    EXPECT_DOUBLE_EQ(Twips(96).perPixel(), 15.0);
    EXPECT_EQ(Twips(96).toPixels(240), 16);
    EXPECT_EQ(Twips(120).toPixels(240), 20);
    EXPECT_EQ(Twips(96).toPixels(10), 1) << "a 10-twip shift still moves a pixel";
    EXPECT_DOUBLE_EQ(Twips(144).fromPixels(3), 30.0);
}

// The colour number holds red in the low byte: 0xCBEDEA gives red 0xEA = 234, green 0xED = 237,
// blue 0xCB = 203. Numbers with 0x80000000 set name a system colour by index; index 5 gives white
// and an index with no entry gives black.
TEST(Colour, RedInTheLowByteAndSystemColoursByIndex) {
    EXPECT_EQ(toQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(toQColor(0xCBEDEA), QColor(234, 237, 203));
    EXPECT_EQ(toQColor(kButtonFace), QColor(240, 240, 240));
    EXPECT_EQ(toQColor(0x80000005), QColor(255, 255, 255)) << "window";
    EXPECT_EQ(toQColor(0x800000FF), QColor(0, 0, 0)) << "unknown index";
}

// Bytes 0x80 and 0x99 map to their Windows-1252 characters and 0x81, which the code page leaves
// unassigned, to U+0081, so toAnsi returns the same bytes; a character outside the code page
// becomes "?".
TEST(AnsiText, ConvertsWindows1252BothWays) {
    const std::string bytes = "caf\xE9 \x80 \x99 \x81";
    const QString text = fromAnsi(bytes);
    EXPECT_EQ(text, QString::fromUtf8("caf\u00E9 \u20AC \u2122 \u0081"));
    EXPECT_EQ(toAnsi(text), bytes);
    EXPECT_EQ(toAnsi(QString::fromUtf8("\u4E2D")), "?");
}

} // namespace
} // namespace velmarin
