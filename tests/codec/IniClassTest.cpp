/*
 * Tests the IniClass document type: parsing text into sections and keys, rendering with CRLF
 * between lines, the case rule for section names, key and section queries and changes, backslash
 * escaping, and file open, insert and save. Parse and escape cases come from parameter tables, and
 * each parse case is checked twice, so a rendering must parse back to itself. A seeded churn test
 * drives the class and a plain vector model through the same steps and compares the renderings at
 * the end. File tests run in a scratch folder per fixture, with a file system wrapper that can be
 * set to fail writes, and errors are matched by their number through expectError.
 */
#include "codec/IniClass.h"

#include "codec/NumberedError.h"
#include "support/FailingWrites.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::ElementsAre;

// A fresh IniClass per call keeps state from leaking between the two checks of a parse case; the
// result is the full rendering, not the parsed structure.
std::string parsed(const std::string& text, bool commentMode = false) {
    IniClass ini;
    ini.InputINI(text, commentMode);
    return ini.OutputINI();
}

// Passes only when the operation throws NumberedError with the given number; a normal return
// records "no error", and other exception types are not caught here.
void expectError(std::int32_t number, const auto& operation) {
    try {
        operation();
        ADD_FAILURE() << "no error";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), number) << e.what();
    }
}

// ---- Parsing: each row is the text, the comment mode and the rendering of the result.

struct ParseCase {
    // Printed by PrintTo, so failure messages show this label instead of the raw text bytes.
    std::string name;
    std::string text;
    // When true, a line whose first character is # is skipped; a # after leading space stays part
    // of the key.
    bool commentMode;
    // The expected OutputINI result: lines joined by CRLF, with no line break after the last one.
    std::string rendered;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class IniParseTest : public testing::TestWithParam<ParseCase> {};

// The second check needs the rendering to be a fixed point of parsing, so rendering must never
// emit anything the parser drops or changes.
TEST_P(IniParseTest, RendersWhatWasParsed) {
    const auto& c = GetParam();
    EXPECT_EQ(parsed(c.text, c.commentMode), c.rendered);
    // What the document renders parses back to the same document.
    EXPECT_EQ(parsed(c.rendered, c.commentMode), c.rendered);
}

// Worked example, CrAloneIsNoLineBreak: the CR inside the one line is dropped, giving "[s]a=1",
// which does not end in ] and so is no header; as a key line before any header it is ignored, and
// the result is empty. Likewise " [t]" has no = and is skipped as junk, while "[a]b]" is a header
// named "a]b".
INSTANTIATE_TEST_SUITE_P(
    Texts, IniParseTest,
    testing::Values(
        ParseCase{"Empty", "", false, ""},
        ParseCase{"SpacesAndTabsKept", "[s]\n\tk = v \t", false, "[s]\r\n\tk = v \t"},
        ParseCase{"HeaderAfterSpaceIgnored", "[s]\n [t]\na=1", false, "[s]\r\na=1"},
        ParseCase{"HeaderWithEqualsIsSection", "[a=b]\nk=v", false, "[a=b]\r\nk=v"},
        ParseCase{"HeaderWithInnerBrackets", "[[x]]\n[a]b]", false, "[[x]]\r\n[a]b]"},
        ParseCase{"EmptyNamedSectionAndKey", "[]\n=\nk=", false, "[]\r\n=\r\nk="},
        ParseCase{"LoneBracketsIgnored", "[s]\n[\n]\nk=v", false, "[s]\r\nk=v"},
        ParseCase{"LineWithoutEqualsIgnored", "[s]\njunk\nk=v", false, "[s]\r\nk=v"},
        ParseCase{"HashKeyWithoutCommentMode", "[s]\n#a=1", false, "[s]\r\n#a=1"},
        ParseCase{"HashLineSkippedInCommentMode", "[s]\n#a=1\nb=2", true, "[s]\r\nb=2"},
        ParseCase{"HashHeaderSkippedInCommentMode", "[s]\n#[t]\na=1", true, "[s]\r\na=1"},
        ParseCase{"HashAfterSpaceIsNoComment", "[s]\n #a=1", true, "[s]\r\n #a=1"},
        ParseCase{"CrLfLineEnds", "[s]\r\na=1\r\n\r\n[t]\r\n", false, "[s]\r\na=1\r\n[t]"},
        ParseCase{"CrInsideLineDropped", "[s]\na\r=1\r\n[t\r]", false, "[s]\r\na=1\r\n[t]"},
        ParseCase{"CrAloneIsNoLineBreak", "[s]\ra=1", false, ""},
        ParseCase{"KeysBeforeFirstHeaderIgnored", "a=1\n[s]\nb=2", false, "[s]\r\nb=2"},
        ParseCase{"RepeatedSectionsMerge", "[s]\na=1\n[t]\nb=2\n[s]\nc=3", false,
                  "[s]\r\na=1\r\nc=3\r\n[t]\r\nb=2"},
        ParseCase{"RepeatedKeyMovesToEnd", "[s]\na=1\nb=2\na=3", false, "[s]\r\nb=2\r\na=3"},
        ParseCase{"HeadersDifferingInCaseMerge", "[Main]\na=1\n[MAIN]\nA=2", false,
                  "[Main]\r\na=1\r\nA=2"},
        ParseCase{"SectionWithoutKeysAfterBlankLine", "[A]\nk=v\n\n[B]", false,
                  "[A]\r\nk=v\r\n[B]"}),
    test::ParamName());

// Only the first = splits, and neither side is trimmed, so the key is "key " with the trailing
// space and the value is " value".
TEST(IniClassTest, SplitsKeyAtFirstEqualsSignWithoutTrimming) {
    IniClass ini;
    ini.InputINI("[s]\nkey = value\na=b=c\nx=");
    EXPECT_EQ(ini.ReadKey("s", "key "), " value");
    EXPECT_EQ(ini.ReadKey("s", "a"), "b=c");
    EXPECT_TRUE(ini.KeyExists("s", "x"));
    EXPECT_EQ(ini.ReadKey("s", "x"), "");
    EXPECT_FALSE(ini.KeyExists("s", "key"));
}

// With comment mode on, the leading # line is skipped; section lookup ignores case, but "Version"
// and "version" stay two keys, and a key differing only in case reads as empty.
TEST(IniClassTest, ManifestModeComparesSectionsWithoutCaseAndKeysExactly) {
    IniClass ini;
    ini.InputINI("# header comment\r\n[Help.chm]\r\nVersion=1A2B\r\nversion=old", true);
    EXPECT_EQ(ini.KeyData("HELP.CHM", "Version"), "1A2B");
    EXPECT_EQ(ini.KeyData("help.chm", "version"), "old");
    EXPECT_EQ(ini.KeyData("Help.chm", "VERSION"), "");
    // The section keeps the spelling it was parsed with, even though lookups ignore case.
    EXPECT_EQ(ini.SectionByIndex(0), "Help.chm");
}

// Case folding reaches letters above 0x7F, so the pairs 0xC9/0xE9 and 0x8A/0x9A match as upper and
// lower case; 0xF7 is not folded into any letter.
TEST(IniClassTest, FoldsWindows1252LettersOutsideAscii) {
    IniClass ini;
    ini.InputINI("[\xC9t\xE9]\na=1\n[\x8A]\nb=2");
    EXPECT_EQ(ini.ReadKey("\xE9T\xC9", "a"), "1");
    EXPECT_EQ(ini.ReadKey("\x9A", "b"), "2");
    EXPECT_FALSE(ini.SectionExists("\xF7t\xE9")); // the division sign is no letter
}

// ---- Case rule: fixed when the section table is created or still empty.

TEST(IniClassTest, CaseRuleTakesEffectOnlyOnAnEmptyTable) {
    IniClass ini;
    // WriteKey on the still empty table keeps the comparison chosen at construction, so "a" still
    // finds "A".
    ini.CaseSensitive(true);
    ini.WriteKey("A", "k", "1"); // the table was created case-insensitive at construction
    EXPECT_EQ(ini.ReadKey("a", "k"), "1");

    // NewINI creates the table afresh, which picks up the case-sensitive setting; now "a" misses
    // "A".
    ini.NewINI();
    ini.WriteKey("A", "k", "1");
    EXPECT_EQ(ini.ReadKey("a", "k"), "");

    // The table already holds [A], so switching back has no effect and [a] becomes a second
    // section.
    ini.CaseSensitive(false); // the table holds sections: it keeps comparing exactly
    ini.InsertData("[a]\nk=2");
    EXPECT_EQ(ini.OutputINI(), "[A]\r\nk=1\r\n[a]\r\nk=2");

    ini.NewINI();
    ini.CaseSensitive(true);
    ini.InsertData("[A]\n[a]"); // empty table: the rule applies
    EXPECT_EQ(ini.OutputINI(), "[A]\r\n[a]");
    // InputINI starts from an empty table, so the case-sensitive rule applies again and both
    // headers survive.
    ini.InputINI("[A]\n[a]", false);
    EXPECT_EQ(ini.OutputINI(), "[A]\r\n[a]");
}

TEST(IniClassTest, InsertDataMergesAndStartsWithoutCurrentSection) {
    IniClass ini;
    ini.InputINI("[s]\na=1\nb=2");
    // Merging starts with no current section, so "c=3" is dropped even though [s] was the last
    // header; [S] merges into [s] and the repeated a moves to the end with its new value.
    ini.InsertData("c=3\n[t]\nx=9\n[S]\na=4");
    EXPECT_EQ(ini.OutputINI(), "[s]\r\nb=2\r\na=4\r\n[t]\r\nx=9");
    // InputINI replaces the whole document rather than merging.
    ini.InputINI("[u]");
    EXPECT_EQ(ini.OutputINI(), "[u]");
}

// ---- Queries and changes.

TEST(IniClassTest, WriteKeyAppendsNewAndReplacesInPlace) {
    // New sections and keys go to the end; rewriting an existing key keeps its place, as the order
    // of a and b shows.
    IniClass ini;
    ini.WriteKey("Main", "a", "1");
    // The three-argument KeyData writes like WriteKey.
    ini.KeyData("Main", "b", "2");
    ini.WriteKey("Files", "x", "");
    ini.WriteKey("Main", "a", "changed");
    EXPECT_EQ(ini.OutputINI(), "[Main]\r\na=changed\r\nb=2\r\n[Files]\r\nx=");
}

// None of these reads may add a section, which the empty rendering proves.
TEST(IniClassTest, ReadingNeverCreates) {
    IniClass ini;
    EXPECT_EQ(ini.ReadKey("s", "k"), "");
    EXPECT_FALSE(ini.KeyExists("s", "k"));
    EXPECT_FALSE(ini.SectionExists("s"));
    EXPECT_EQ(ini.KeyCount("s"), 0);
    EXPECT_EQ(ini.OutputINI(), "");
}

TEST(IniClassTest, KeyExistsWriteAddsEmptyOrRemoves) {
    IniClass ini;
    // Writing true adds the key with an empty value only when it is missing; an existing value is
    // kept.
    ini.KeyExists("s", "a", true);
    EXPECT_EQ(ini.OutputINI(), "[s]\r\na=");
    ini.WriteKey("s", "a", "kept");
    ini.KeyExists("s", "a", true);
    EXPECT_EQ(ini.ReadKey("s", "a"), "kept");
    // Removing a missing key or a key from a missing section is silent, and the emptied section
    // [s] stays.
    ini.KeyExists("s", "a", false);
    ini.KeyExists("s", "missing", false);
    ini.KeyExists("nosuch", "a", false);
    EXPECT_EQ(ini.OutputINI(), "[s]");
}

TEST(IniClassTest, SectionExistsWriteAddsOrRemoves) {
    IniClass ini;
    ini.InputINI("[a]\nk=1\n[b]");
    ini.SectionExists("c", true);
    // "A" matches the existing [a] case-insensitively, so no duplicate is added.
    ini.SectionExists("A", true);
    ini.SectionExists("b", false);
    ini.SectionExists("nosuch", false);
    EXPECT_EQ(ini.OutputINI(), "[a]\r\nk=1\r\n[c]");
}

TEST(IniClassTest, SectionOperations) {
    IniClass ini;
    ini.InputINI("[a]\nz=1\ny=2\n[b]\nk=3");
    // Key names come back in file order, not sorted.
    EXPECT_THAT(ini.GetSection("A"), ElementsAre("z", "y"));
    EXPECT_EQ(ini.KeyCount("a"), 2);
    EXPECT_EQ(ini.SectionByIndex(1), "b");
    // Indexes are zero-based; past the end and negative both give an empty string instead of an
    // error.
    EXPECT_EQ(ini.SectionByIndex(2), "");
    EXPECT_EQ(ini.SectionByIndex(-1), "");

    ini.RemoveKey("a", "z");
    // EmptySection drops the keys but keeps the header.
    ini.EmptySection("b");
    EXPECT_EQ(ini.OutputINI(), "[a]\r\ny=2\r\n[b]");
    ini.RemoveSection("a");
    EXPECT_EQ(ini.OutputINI(), "[b]");
    EXPECT_TRUE(ini.GetSection("b").empty());
}

TEST(IniClassTest, MissingSectionOrKeyRaisesAndChangesNothing) {
    IniClass ini;
    ini.InputINI("[a]\nk=1");
    // Each operation must raise SubscriptOutOfRange and leave the document exactly as parsed.
    const auto raises9 = [&](auto operation) {
        expectError(err::SubscriptOutOfRange, operation);
        EXPECT_EQ(ini.OutputINI(), "[a]\r\nk=1");
    };
    raises9([&] { ini.GetSection("b"); });
    raises9([&] { ini.EmptySection("b"); });
    raises9([&] { ini.RemoveKey("b", "k"); });
    // The section exists but key lookup is exact, so "K" misses "k".
    raises9([&] { ini.RemoveKey("a", "K"); });
    raises9([&] { ini.RemoveSection("b"); });
}

// 32768 keys do not fit a signed 16-bit count, whose maximum is 32767; removing one key brings the
// count back into range.
TEST(IniClassTest, KeyCountOverflowsPastSixteenBits) {
    IniClass ini;
    std::string text = "[s]\n";
    for (int i = 0; i < 32768; ++i) {
        text += std::to_string(i) + "=\n";
    }
    ini.InputINI(text);
    expectError(err::Overflow, [&] { ini.KeyCount("s"); });
    ini.RemoveKey("s", "0");
    EXPECT_EQ(ini.KeyCount("s"), 32767);
}

// Large tables switch from scanning to a hash index and close the gaps that removals leave;
// order and lookups must come out the same as in a plain list of pairs.
TEST(IniClassTest, LargeTablesMatchAPlainListThroughChurn) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The reference model: sections and keys in insertion order, compared exactly, as the
    // case-sensitive table should be.
    std::vector<std::pair<std::string, Pairs>> model;
    // Creates a missing section at the end, as WriteKey and InsertData do.
    const auto modelSection = [&](const std::string& name) -> Pairs& {
        for (auto& [section, keys] : model) {
            if (section == name) {
                return keys;
            }
        }
        return model.emplace_back(name, Pairs()).second;
    };
    const auto sectionIsListed = [&](const std::string& name) {
        return std::any_of(model.begin(), model.end(),
                           [&](const auto& listed) { return listed.first == name; });
    };
    // Builds the same CRLF layout OutputINI produces, with no line break after the last line.
    const auto render = [&] {
        std::string text;
        for (const auto& [section, keys] : model) {
            text += (text.empty() ? "[" : "\r\n[") + section + "]";
            for (const auto& [key, value] : keys) {
                text += "\r\n" + key + "=" + value;
            }
        }
        return text;
    };

    IniClass ini;
    // NewINI after CaseSensitive(true) makes the table compare exactly, matching the model's ==
    // comparisons.
    ini.CaseSensitive(true);
    ini.NewINI();
    std::uint32_t seed = 12345;
    for (int step = 0; step < 20000; ++step) {
        // A linear congruential step; the unsigned 32-bit arithmetic wraps modulo 2^32, so the
        // sequence is the same on every run.
        seed = seed * 1103515245u + 12345u;
        const std::string section = "s" + std::to_string((seed >> 8) % 40);
        const unsigned keyNumber = (seed >> 16) % 60; // key 0 has the empty name
        const std::string key = keyNumber == 0 ? "" : "k" + std::to_string(keyNumber);
        // (seed >> 28) is 0..15, so % 4 spreads it evenly over the four operations.
        const unsigned operation = (seed >> 28) % 4;
        // Removing and asking must not create the section, so the model is left untouched and only
        // the answer is checked.
        if ((operation == 1 || operation == 3) && !sectionIsListed(section)) {
            // Neither removing nor asking creates a section.
            ini.KeyExists(section, key, false);
            EXPECT_FALSE(ini.KeyExists(section, key));
            continue;
        }
        // Reached by a listed section for every operation, or by writes and inserts to any
        // section, which may add it to the model.
        Pairs& keys = modelSection(section);
        const auto found = std::find_if(keys.begin(), keys.end(),
                                        [&](const auto& pair) { return pair.first == key; });
        switch (operation) {
        case 0: // a repeated key in parsed text moves to the end
            // Parsed text with a repeated key removes the old pair and appends the new one, unlike
            // WriteKey.
            ini.InsertData("[" + section + "]\n" + key + "=" + std::to_string(step));
            if (found != keys.end()) {
                keys.erase(found);
            }
            keys.emplace_back(key, std::to_string(step));
            break;
        case 1:
            ini.KeyExists(section, key, false);
            if (found != keys.end()) {
                keys.erase(found);
            }
            break;
        case 2:
            ini.WriteKey(section, key, "w");
            if (found != keys.end()) {
                found->second = "w";
            } else {
                keys.emplace_back(key, "w");
            }
            break;
        default:
            // About one step in 97 of this branch removes the whole section, so sections also come
            // and go.
            if (step % 97 == 0) {
                ini.SectionExists(section, false);
                model.erase(std::find_if(model.begin(), model.end(),
                                         [&](const auto& s) { return s.first == section; }));
            } else {
                EXPECT_EQ(ini.KeyExists(section, key), found != keys.end());
            }
        }
    }
    // One comparison at the end checks both order and content after every removal and reinsertion.
    EXPECT_EQ(ini.OutputINI(), render());
}

TEST(IniClassTest, CopiesAreIndependent) {
    IniClass ini;
    ini.InputINI("[a]\nk=1");
    // Writes to the copy, including a new section, must not show in the original.
    IniClass copy = ini;
    copy.WriteKey("a", "k", "2");
    copy.WriteKey("b", "k", "3");
    EXPECT_EQ(ini.OutputINI(), "[a]\r\nk=1");
    EXPECT_EQ(copy.ReadKey("A", "k"), "2");
}

// ---- Escaping.

struct EscapeCase {
    std::string name;
    std::string raw;
    std::string escaped;
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.name;
}

class IniEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(IniEscapeTest, EscapesAndUnescapes) {
    const auto& c = GetParam();
    // Each table row is checked both ways, so escape and unescape must be inverses on these texts.
    EXPECT_EQ(IniClass::escape(c.raw), c.escaped);
    EXPECT_EQ(IniClass::unescape(c.escaped), c.raw);
}

// Only backslash, CR, LF, tab and the double quote are escaped; other bytes, = and spaces pass
// through.
INSTANTIATE_TEST_SUITE_P(Values, IniEscapeTest,
                         testing::Values(EscapeCase{"Empty", "", ""},
                                         EscapeCase{"Plain", "a b=c", "a b=c"},
                                         EscapeCase{"Backslash", "C:\\x", "C:\\\\x"},
                                         EscapeCase{"CrLf", "a\r\nb", "a\\r\\nb"},
                                         EscapeCase{"Tab", "\t", "\\t"},
                                         EscapeCase{"Quote", "say \"hi\"", "say \\\"hi\\\""},
                                         EscapeCase{"BackslashBeforeDigits", "\\065", "\\\\065"},
                                         EscapeCase{"Mixed", "\\\r\n\"", "\\\\\\r\\n\\\""}),
                         test::ParamName());

// Escaped texts that escaping never produces.
class IniUnescapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(IniUnescapeTest, Unescapes) {
    const auto& c = GetParam();
    // Only the unescape direction is checked here, because these escaped forms are not what escape
    // produces.
    EXPECT_EQ(IniClass::unescape(c.escaped), c.raw);
}

// A backslash takes up to three decimal digits: "\0659" is code 65 then the digit 9, "\9" at the
// end is a short code, a code above 255 or a non-digit among the three drops those characters, and
// a backslash before an unknown letter is kept.
INSTANTIATE_TEST_SUITE_P(Texts, IniUnescapeTest,
                         testing::Values(EscapeCase{"DecimalCode", "A", "\\065"},
                                         EscapeCase{"DecimalCodeThenDigit", "A9", "\\0659"},
                                         EscapeCase{"DecimalZero", std::string(1, '\0'), "\\000"},
                                         EscapeCase{"DecimalHighByte", "\xFF", "\\255"},
                                         EscapeCase{"ShortCodeAtEnd", "x\t", "x\\9"},
                                         EscapeCase{"CodeAbove255Skipped", "x", "\\300x"},
                                         EscapeCase{"NonDigitInCodeSkipped", "b", "\\1a2b"},
                                         EscapeCase{"OtherLetterKept", "\\q\\R", "\\q\\R"},
                                         EscapeCase{"LoneBackslashAtEnd", "ab", "ab\\"},
                                         EscapeCase{"DoubleBackslashThenDigits", "\\065",
                                                    "\\\\065"}),
                         test::ParamName());

// All 256 byte values, including CR, LF and NUL, must survive escaping, rendering, parsing and
// unescaping.
TEST(IniClassTest, EscapedKeysRoundTripEveryByteThroughText) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    IniClass ini;
    ini.WriteKeyEscaped("s", "k", all);
    ini.KeyDataEscaped("s", "j", "\\r\r\n\"");
    IniClass reread;
    reread.InputINI(ini.OutputINI());
    EXPECT_EQ(reread.ReadKeyEscaped("s", "k"), all);
    EXPECT_EQ(reread.KeyDataEscaped("s", "j"), "\\r\r\n\"");
    // The stored raw text is the escaped form, so ReadKey shows the backslash sequences.
    EXPECT_EQ(reread.ReadKey("s", "j"), "\\\\r\\r\\n\\\"");
}

// ---- Files, in a temporary folder of the test's own.

class IniFileTest : public testing::Test {
protected:
    std::string path(const std::string& name) const { return m_dir.path(name); }

    test::ScratchFolder m_dir;
    // A file system wrapper whose failAfter and fails settings make SaveINI's writes fail on
    // demand.
    test::FailingWritesFileSystem<> m_files;
};

TEST_F(IniFileTest, SaveWritesRenderedBytesAndOpenReadsThemBack) {
    IniClass ini;
    ini.WriteKey("Main", "high", "\x80\xE9\xFF");
    ini.WriteKey("Files", "x", "");
    const std::string file = path("doc.ini");
    // The old file is longer than the new rendering, so a save that only overwrote in place would
    // leave trailing 'z' bytes.
    test::writeBytes(file, std::string(500, 'z')); // a longer old file leaves no tail
    ini.SaveINI(file, m_files);
    EXPECT_EQ(test::readBytes(file), "[Main]\r\nhigh=\x80\xE9\xFF\r\n[Files]\r\nx=");

    IniClass reread;
    reread.OpenINI(file);
    EXPECT_EQ(reread.OutputINI(), ini.OutputINI());
    // Exactly one entry in the folder shows that saving leaves no extra files behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(IniFileTest, OpenMissingFileCreatesItEmpty) {
    IniClass ini;
    ini.InputINI("[old]");
    const std::string file = path("new.ini");
    // A missing file clears the document and is created with zero bytes.
    ini.OpenINI(file);
    EXPECT_EQ(ini.OutputINI(), "");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(IniFileTest, InsertMergesFileWithCommentMode) {
    const std::string file = path("more.ini");
    test::writeBytes(file, "#[x]\r\n[A]\r\nk=2\r\n[b]\r\n");
    IniClass ini;
    ini.InputINI("[a]\nk=1\nj=0");
    // Comment mode skips "#[x]"; [A] merges into [a], moving k to the end, and the key-less [b] is
    // added.
    ini.InsertINI(file, true);
    EXPECT_EQ(ini.OutputINI(), "[a]\r\nj=0\r\nk=2\r\n[b]");
}

TEST_F(IniFileTest, UnreadableFileRaisesAndKeepsDocument) {
    IniClass ini;
    ini.InputINI("[keep]\nk=v");
    // A path through a missing folder fails without creating that folder and leaves the document
    // unchanged.
    expectError(err::PathNotFound, [&] { ini.OpenINI(path("nosuch/doc.ini")); });
    expectError(err::PathNotFound, [&] { ini.InsertINI(path("nosuch/doc.ini")); });
    // A folder given as a file path reports an access error, and an empty name a bad file name.
    expectError(err::PathFileAccessError, [&] { ini.OpenINI(m_dir.path()); });
    expectError(err::BadFileNameOrNumber, [&] { ini.OpenINI(""); });
    EXPECT_EQ(ini.OutputINI(), "[keep]\r\nk=v");
    EXPECT_FALSE(std::filesystem::exists(path("nosuch")));
}

TEST_F(IniFileTest, FailedSaveRaisesAndLeavesNothingBehind) {
    IniClass ini;
    ini.InputINI("[s]\nk=v");
    expectError(err::PathNotFound, [&] { ini.SaveINI(path("nosuch/doc.ini"), m_files); });
    std::filesystem::create_directory(path("folder"));
    expectError(err::PathFileAccessError, [&] { ini.SaveINI(path("folder"), m_files); });
    // The only entry is the folder made above, so neither failed save left a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);

    // A disk that fills up: the old file stays whole.
    const std::string file = path("doc.ini");
    test::writeBytes(file, "[old]");
    // Set so that writing fails partway through the save.
    m_files.failAfter = 3;
    m_files.fails = [](const std::string&) {
        return true;
    };
    expectError(err::DiskFull, [&] { ini.SaveINI(file, m_files); });
    EXPECT_EQ(test::readBytes(file), "[old]");
    // Two entries, the folder and doc.ini, so the failed save left no partial file beside the old
    // one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 2);
}

} // namespace
} // namespace velmarin
