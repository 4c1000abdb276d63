/*
 * Checks the manifest rules with table-driven and single tests. It covers version comparison and
 * the error numbers it raises, true/false flag texts, probe selection by file name, building paths
 * and download names, checksums, packed-data numbering, the encode/decode round trip, and the
 * serial and expiry readers. Each parameterized suite pairs a row struct with a TestWithParam
 * fixture and one INSTANTIATE call, and test::ParamName labels each case by its row name. Errors
 * surface as NumberedError and are checked by their number only.
 */
#include "codec/ManifestRules.h"

#include "codec/NumberedError.h"
#include "support/ParamName.h"

#include <ostream>

#include <gmock/gmock.h>

namespace velmarin {
namespace {

using manifest::Probe;
using testing::ElementsAre;
using testing::IsEmpty;

// One comparison case: the local and manifest version texts, and whether ExecutableVersionCurrent
// should report the local one as current.
struct VersionRow {
    std::string name;
    std::string local;
    std::string manifest;
    bool current;
    // gtest prints a failing parameter through this operator, so a failure shows the row name
    // instead of every field.
    friend std::ostream& operator<<(std::ostream& out, const VersionRow& row) {
        return out << row.name;
    }
};

class ExecutableComparison : public testing::TestWithParam<VersionRow> {};

TEST_P(ExecutableComparison, ComparesThreePartsAsNumbers) {
    EXPECT_EQ(manifest::ExecutableVersionCurrent(GetParam().local, GetParam().manifest),
              GetParam().current);
}

// The 255.255.255 row shows that 255 is the largest accepted part. The next suite shows that 256
// and negative parts raise an error.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExecutableComparison,
    testing::Values(VersionRow{"PaddedPartsReadAsNumbers", "3.01.07", "3.1.7", true},
                    VersionRow{"BuildNumberIsTheThirdPart", "3.01.02.07", "3.1.5", false},
                    VersionRow{"NewerMinorWins", "3.02.00", "3.1.9", true},
                    VersionRow{"Equal", "1.2.3", "1.2.3", true},
                    VersionRow{"OlderThirdPart", "1.2.3", "1.2.4", false},
                    VersionRow{"OlderMajorDespiteHigherRest", "2.9.9", "3.0.0", false},
                    VersionRow{"NewerMajorDespiteLowerRest", "4.0.0", "3.9.9", true},
                    VersionRow{"MissingThirdPartIsZero", "3.01.00", "3.1", true},
                    VersionRow{"LocalWithoutThirdPart", "3.1", "3.1.1", false},
                    VersionRow{"FourthPartIgnored", "1.2.3.0", "1.2.3.9", true},
                    VersionRow{"TopOfTheByte", "255.255.255", "255.255.255", true}),
    test::ParamName{});

struct RaiseRow {
    std::string name;
    std::string local;
    std::string manifest;
    std::int32_t number;
    friend std::ostream& operator<<(std::ostream& out, const RaiseRow& row) {
        return out << row.name;
    }
};

class ExecutableComparisonRaises : public testing::TestWithParam<RaiseRow> {};

// Every row must raise. Reaching FAIL means the call returned normally, and any other exception
// type escapes the catch and fails the test.
TEST_P(ExecutableComparisonRaises, ToTheCaller) {
    try {
        manifest::ExecutableVersionCurrent(GetParam().local, GetParam().manifest);
        FAIL() << "no error raised";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), GetParam().number);
    }
}

// A part outside 0..255 raises Overflow on either side. Fewer than two parts, including an empty
// text, raise SubscriptOutOfRange. A two-part manifest such as "3.1" is accepted in the suite
// above.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExecutableComparisonRaises,
    testing::Values(RaiseRow{"PartAbove255", "3.256.0", "3.1.0", err::Overflow},
                    RaiseRow{"ManifestPartAbove255", "3.1.0", "3.1.256", err::Overflow},
                    RaiseRow{"NegativePart", "-1.0.0", "0.0.0", err::Overflow},
                    RaiseRow{"NoVersionInformation", "", "3.1.0", err::SubscriptOutOfRange},
                    RaiseRow{"OnePart", "3", "3.1", err::SubscriptOutOfRange},
                    RaiseRow{"EmptyManifestVersion", "3.1.0", "", err::SubscriptOutOfRange}),
    test::ParamName{});

struct FlagCase {
    std::string name;
    std::string text;
    int expected; // -1: type mismatch
    friend std::ostream& operator<<(std::ostream& out, const FlagCase& row) {
        return out << row.name;
    }
};

class ManifestFlagTest : public testing::TestWithParam<FlagCase> {};

TEST_P(ManifestFlagTest, ReadsTrueFalseTexts) {
    // For a mismatch both readers are checked: ReadFlag gives a result that tests false, and
    // ManifestFlag raises TypeMismatch.
    if (GetParam().expected < 0) {
        EXPECT_FALSE(manifest::ReadFlag(GetParam().text));
        try {
            manifest::ManifestFlag(GetParam().text);
            FAIL() << "no error raised";
        } catch (const NumberedError& error) {
            EXPECT_EQ(error.number(), err::TypeMismatch);
        }
    } else {
        EXPECT_EQ(manifest::ManifestFlag(GetParam().text), GetParam().expected == 1);
    }
}

// Words match in any case with blanks around them. A number counts as true when it is nonzero, so
// "-0.0e5" is false and ".5" is true. &H and &O read hex and octal. Text after a number, a bare
// exponent or point, and a bad hex digit are all mismatches.
INSTANTIATE_TEST_SUITE_P(
    Texts, ManifestFlagTest,
    testing::Values(FlagCase{"TrueWord", "True", 1}, FlagCase{"FalseUpper", "FALSE", 0},
                    FlagCase{"Blanks", "  true\t", 1}, FlagCase{"Zero", "0", 0},
                    FlagCase{"ZeroDecimal", "-0.0e5", 0}, FlagCase{"Number", "2", 1},
                    FlagCase{"Fraction", ".5", 1}, FlagCase{"Empty", "", -1},
                    FlagCase{"Yes", "yes", -1}, FlagCase{"TrailingText", "1x", -1},
                    FlagCase{"LoneExponent", "1e", -1}, FlagCase{"Dot", ".", -1},
                    FlagCase{"Hex", "&H1F", 1}, FlagCase{"HexZero", "&h00", 0},
                    FlagCase{"Octal", "&O7", 1}, FlagCase{"BadHex", "&HG", -1}),
    test::ParamName{});

// An exact name gives one probe, but a name can match more than one rule, so "rsmapini" gets
// IniFile and then Map, in that order.
TEST(ManifestRules, ProbesFollowExactNamesThenEachSuffixAndContentRule) {
    EXPECT_THAT(manifest::ProbesFor("Velmarin(Install).exe"), ElementsAre(Probe::Installer));
    EXPECT_THAT(manifest::ProbesFor("VadovodIvidiZiv.ocx"), ElementsAre(Probe::Executable));
    EXPECT_THAT(manifest::ProbesFor("Help.chm"), ElementsAre(Probe::Manual));
    EXPECT_THAT(manifest::ProbesFor("velmirc_text.xml"), ElementsAre(Probe::ChatText));
    EXPECT_THAT(manifest::ProbesFor("VoduzuzeZaru002.vmd"), ElementsAre(Probe::PackedData));
    EXPECT_THAT(manifest::ProbesFor("rsmapini"), ElementsAre(Probe::IniFile, Probe::Map));
    // Exact case throughout.
    EXPECT_THAT(manifest::ProbesFor("Worlds.INI"), IsEmpty());
    // Matching is case-sensitive for exact names and rule names alike.
    EXPECT_THAT(manifest::ProbesFor("help.chm"), IsEmpty());
    EXPECT_THAT(manifest::ProbesFor("RSMAP"), IsEmpty());
}

TEST(ManifestRules, TargetPathsReplaceTheInstallPathAndBackslashes) {
    // Only the upper-case %INSTALLPATH% token is replaced, and backslashes become the given
    // separator. "%INSTALLPATH%\\Data" with "/opt/vm" and '/' becomes "/opt/vm/Data" before the
    // file name is appended.
    EXPECT_EQ(manifest::TargetPath("%INSTALLPATH%\\Data", "Worlds.ini", "/opt/vm", '/'),
              "/opt/vm/Data/Worlds.ini");
    // A lower-case token is left as it is; only the separator and the name are added.
    EXPECT_EQ(manifest::TargetPath("%installpath%", "a", "/opt/vm", '/'), "%installpath%/a");
    // The map path ends with the stored file name in the third argument, not with the section
    // name.
    EXPECT_EQ(manifest::MapTargetPath("%INSTALLPATH%\\Data", "rsmap", "rsmap-2026-12.dat",
                                      "/opt/vm", '/'),
              "/opt/vm/Data/rsmap-2026-12.dat");
    // Keeps the folder of the running executable and swaps its base name for the given one,
    // keeping ".exe".
    EXPECT_EQ(manifest::ClientPath("/opt/vm/Radirudu-VE.exe", "Client"), "/opt/vm/Client.exe");
}

TEST(ManifestRules, DownloadsMapBackToTheirChecksumSection) {
    // A compressed download gets ".comp". ChecksumSection strips it again, and a compressed map
    // file maps to the "rsmap" section, while an uncompressed "rsmap.dat" keeps its full name.
    EXPECT_EQ(manifest::DownloadName("Help.chm", true), "Help.chm.comp");
    EXPECT_EQ(manifest::DownloadName("Help.chm", false), "Help.chm");
    EXPECT_EQ(manifest::ChecksumSection("Help.chm.comp"), "Help.chm");
    EXPECT_EQ(manifest::ChecksumSection("rsmap-2026-12.dat.comp"), "rsmap");
    EXPECT_EQ(manifest::ChecksumSection("rsmap.dat"), "rsmap.dat");
}

TEST(ManifestRules, ChecksumIsMd5OfCrcSaltCrc) {
    // The digest is lower-case hex, and the fixed expected value pins the order in which CRC, salt
    // and CRC are joined.
    EXPECT_EQ(manifest::ComponentChecksum("1A2B", "salt"), "fdbcd545605a18f960d1b2c0a15b12d8");
}

TEST(ManifestRules, VersionNumbers) {
    // The minor number reads as decimal digits: 1.10 is below 1.2.
    EXPECT_FALSE(manifest::LauncherVersionCurrent(1, 10, 0, "1.2"));
    // A higher third number does not make 1.2 stale against a two-part manifest.
    EXPECT_TRUE(manifest::LauncherVersionCurrent(1, 2, 9, "1.2"));
    // Chat text versions compare by value, so "1.20" equals "1.2". In these rows an empty text
    // behaves like zero.
    EXPECT_TRUE(manifest::ChatTextVersionCurrent("1.20", "1.2"));
    EXPECT_TRUE(manifest::ChatTextVersionCurrent("5", ""));
    EXPECT_FALSE(manifest::ChatTextVersionCurrent("", "1"));
    // Both texts read as 1.2, because a second point stops the number.
    EXPECT_TRUE(manifest::SameVersionNumber("1.2.3", "1.20"));
    EXPECT_FALSE(manifest::SameVersionNumber("2", "3"));
}

TEST(ManifestRules, PackedDataNumberIsTheLastTwoCharactersBeforeVmd) {
    // The number is the two characters just before ".vmd", and "x.vmd" gives 0. Every ".vmd" is
    // removed first, so "Zaru0.vmd1.vmd" leaves "Zaru01", whose last two characters "01" give 1.
    EXPECT_EQ(manifest::PackedDataNumber("VoduzuzeZaru002.vmd"), 2);
    EXPECT_EQ(manifest::PackedDataNumber("VoduzuzeZaru012.vmd"), 12);
    EXPECT_EQ(manifest::PackedDataNumber("x.vmd"), 0);
    EXPECT_EQ(manifest::PackedDataNumber("Zaru0.vmd1.vmd"), 1); // every ".vmd" goes
}

TEST(ManifestRules, TooFewSectionsMeanAnUndecodableFile) {
    // Ten sections or fewer mark a decode as failed; eleven pass.
    EXPECT_FALSE(manifest::LooksDecoded(10));
    EXPECT_TRUE(manifest::LooksDecoded(11));
    const std::string text = "[Assets]\r\n[Help.chm]\r\nVersion=1";
    // Encoding and then decoding with the same key restores the text byte for byte, CRLFs
    // included.
    EXPECT_EQ(manifest::DecodeUpdateFile(manifest::EncodeUpdateFile(text, "key"), "key"), text);
}

TEST(ManifestRules, SerialIsDecimalAndFits) {
    // Blanks around the digits are trimmed, and the largest value here still fits in 64 bits
    // unsigned.
    EXPECT_EQ(manifest::ReadSerial(" 1765500000 "), 1765500000u);
    EXPECT_EQ(manifest::ReadSerial("0"), 0u);
    EXPECT_EQ(manifest::ReadSerial("9999999999999999999"), 9999999999999999999u);
    // Signs, points, trailing letters and hex prefixes are refused, and so is a twenty-digit value
    // too large for 64 bits.
    for (const char* bad : {"", "-1", "+1", "1.0", "12a", "0x10", "99999999999999999999"})
        EXPECT_EQ(manifest::ReadSerial(bad), std::nullopt) << bad;
}

TEST(ManifestRules, ExpiresIsUtcIso8601) {
    // The epoch reads as 0, and the leap-day row shows that February 29 is counted in a leap year.
    EXPECT_EQ(manifest::ReadExpires("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(manifest::ReadExpires("2026-12-12T21:15:30Z"), 1797110130);
    EXPECT_EQ(manifest::ReadExpires("2000-02-29T23:59:59Z"), 951868799);
    // Writing gives the same exact form back, so a read value round-trips.
    EXPECT_EQ(manifest::WriteExpires(1797110130), "2026-12-12T21:15:30Z");
    EXPECT_EQ(manifest::WriteExpires(*manifest::ReadExpires("2099-12-31T23:59:59Z")),
              "2099-12-31T23:59:59Z");
    // Refused: no time or no Z, a blank instead of T, an offset instead of Z, month 13, a day past
    // the end of the month, hour 24, minute or second 60, a letter in a field, and lower-case t or
    // z.
    for (const char* bad : {"", "2026-12-12", "2026-12-12T21:15:30", "2026-12-12 21:15:30Z",
                            "2026-12-12T21:15:30+00:00", "2026-13-01T00:00:00Z",
                            "2026-02-30T00:00:00Z", "2026-12-12T24:00:00Z", "2026-12-12T21:60:00Z",
                            "2026-12-12T21:15:60Z", "2026-1a-12T21:15:30Z", "2026-12-12t21:15:30z"})
        EXPECT_EQ(manifest::ReadExpires(bad), std::nullopt) << bad;
}

} // namespace
} // namespace velmarin
