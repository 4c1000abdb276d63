/*
 * Checks htmlToRtf mostly by reading its RTF back as the text a rich edit control shows, through
 * the small reader shownText, and comparing it with the words a reader of the page would see.
 * Other tests look for RTF fragments that carry formatting, colour table entries, paragraph
 * spacing and stylesheet rules, using body to cut the header off pages drawn in a given look.
 * Separate tests cover link ranges and addresses, how page bytes are decoded, resolving links
 * against the page address, which links may be opened, and that hostile pages finish with output
 * in proportion to their size.
 */
#include "ui/core/HtmlToRtf.h"

#include "support/ParamName.h"

#include <string>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

// The text of our RTF as a rich edit control holds it: "\r" for a paragraph's end, "\v" for a
// line break, UTF-16 units, without the mark that ends the last paragraph. Reads the body only
// (after \viewkind4); enough for what htmlToRtf writes.
std::u16string shownText(const std::string& rtf) {
    std::u16string text;
    std::size_t i = rtf.find("\\viewkind4");
    EXPECT_NE(i, std::string::npos);
    // The text starts after the first space following \viewkind4, which ends the run of control
    // words that opens the body.
    i = rtf.find(' ', i) + 1;
    while (i + 1 < rtf.size()) { // the last brace closes the document
        const char c = rtf[i];
        if (c != '\\') {
            // The byte goes through unsigned char so a high byte is not sign-extended into the
            // UTF-16 unit.
            text.push_back(static_cast<unsigned char>(c));
            ++i;
            continue;
        }
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            text.push_back(static_cast<char16_t>(next));
            i += 2;
        } else if (next == '\'') {
            // \'hh carries one code page byte in two hex digits; three bytes the cases use are
            // mapped to their Unicode code points, and any other byte is taken as the code point
            // of the same number.
            const char16_t byte =
                static_cast<char16_t>(std::stoi(rtf.substr(i + 2, 2), nullptr, 16));
            text.push_back(byte == 0x80   ? 0x20AC
                           : byte == 0x95 ? 0x2022
                           : byte == 0x96 ? 0x2013
                                          : byte);
            i += 4;
        } else {
            // A control word is a run of letters, an optional minus and digits as its parameter,
            // and one space as a delimiter, which is consumed.
            std::size_t k = i + 1;
            while (k < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[k])))
                ++k;
            const std::string word = rtf.substr(i + 1, k - i - 1);
            std::size_t numberEnd = k;
            if (numberEnd < rtf.size() && rtf[numberEnd] == '-')
                ++numberEnd;
            while (numberEnd < rtf.size() &&
                   std::isdigit(static_cast<unsigned char>(rtf[numberEnd])))
                ++numberEnd;
            const std::string number = rtf.substr(k, numberEnd - k);
            i = numberEnd;
            if (i < rtf.size() && rtf[i] == ' ')
                ++i;
            // Words other than par, line, tab and u, such as pard, b or cf, add no text.
            if (word == "par")
                text.push_back(u'\r');
            else if (word == "line")
                text.push_back(u'\v');
            else if (word == "tab")
                text.push_back(u'\t');
            else if (word == "u") {
                text.push_back(static_cast<char16_t>(std::stol(number) & 0xFFFF));
                ++i; // the '?' for readers without Unicode
            }
        }
    }
    // The loop stops before the final brace; a body ending in \par} has its last paragraph mark
    // dropped, as the control shows it.
    if (rtf.size() >= 5 && rtf.compare(rtf.size() - 5, 5, "\\par}") == 0)
        text.pop_back(); // the control drops the last paragraph mark
    return text;
}

struct TextCase {
    std::string name;
    std::string page;
    std::u16string shown;
    // Whether htmlToRtf should report the page as HTML; false marks pages taken as plain text.
    bool html = true;
};

class PageTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PageTextTest, ShowsTheTextAReaderSees) {
    const RtfPage page = htmlToRtf(GetParam().page);
    EXPECT_EQ(shownText(page.rtf), GetParam().shown) << page.rtf;
    EXPECT_EQ(page.html, GetParam().html);
    // Every page, HTML or plain, starts with the Windows-1252 ANSI header.
    EXPECT_EQ(page.rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
}

// Unclosed p and li end at the next block; runs of whitespace collapse to one space and vanish at
// block edges. Numeric references may lack the semicolon (&#X43) while named ones need it, &#150;
// is read as a code page byte, and &#0; or a number too large gives U+FFFD. Script, style, title
// and comments are dropped, even a "</p>" inside a script, and a tag, comment or script cut off by
// the end of the page drops the rest. Pages with no known tag are plain text, where CRLF and LF
// each end a paragraph.
INSTANTIATE_TEST_SUITE_P(
    HtmlToRtf, PageTextTest,
    ::testing::Values(
        TextCase{"HeadingAndParagraph", "<h1>Patch 1.2</h1><p>Fixed the <b>crash</b>.</p>",
                 u"Patch 1.2\rFixed the crash."},
        TextCase{"Bullets", "<ul><li>One<li>Two</ul><p>After</p>",
                 u"\u2022\tOne\r\u2022\tTwo\rAfter"},
        TextCase{"Numbers", "<ol><li> A </li><li>B</li></ol>", u"1.\tA\r2.\tB"},
        TextCase{"NestedList", "<ul><li>a<ol><li>b</ol><li>c</ul>", u"\u2022\ta\r1.\tb\r\u2022\tc"},
        TextCase{"LineBreaks", "<p>a<br>b<br/><br>c</p>", u"a\vb\v\vc"},
        TextCase{"UnclosedParagraphs", "<p>a<p>b<div>c</div>", u"a\rb\rc"},
        TextCase{"WhitespaceCollapses", "<p>  a \n\t b  </p>\n\n<p> c</p>", u"a b\rc"},
        TextCase{
            "References",
            "<p>&amp;&lt;&gt;&quot;&nbsp;&euro;&auml;&Uuml;&szlig;&#65;&#x42;&#X43&#150;&#0;</p>",
            u"&<>\" \u20AC\u00E4\u00DC\u00DFABC\u2013\uFFFD"},
        TextCase{"ReferencesLeftAsText", "<p>&bogus; &amp &#; &#xZZ; a&b</p>",
                 u"&bogus; &amp &#; &#xZZ; a&b"},
        TextCase{"HugeNumberReference", "<p>&#99999999999999999999;</p>", u"\uFFFD"},
        TextCase{"UnknownTagsKeepText", "<p><blink>kept</blink> <custom a=1>too</custom></p>",
                 u"kept too"},
        TextCase{"ScriptAndStyleDropped",
                 "<html><head><title>T</title><style>p{color:red}</style></head><body><p>a"
                 "<SCRIPT>if (a<b) x='</p>';</script>b</p></body></html>",
                 u"ab"},
        TextCase{"Comments", "<!DOCTYPE html><p>a<!-- <b>x</b> -->b</p>", u"ab"},
        TextCase{"LessThanIsText", "<p>a < b, c <3</p>", u"a < b, c <3"},
        TextCase{"RtfCharactersEscaped", "<p>{\\par}</p>", u"{\\par}"},
        TextCase{"OutsideCodePage", "<p>\xE2\x98\x83 \xF0\x9F\x98\x80</p>", u"\u2603 \U0001F600"},
        TextCase{"TagCutOff", "<p>a<b class=\"x>b", u"a"},
        TextCase{"UnterminatedComment", "<p>a<!-- b", u"a"},
        TextCase{"UnterminatedScript", "<p>a<script>b", u"a"},
        TextCase{"PlainText", "Not HTML {\\}\r\nline 2\n\nend", u"Not HTML {\\}\rline 2\r\rend",
                 false},
        TextCase{"PlainTextFirstTagUnknown", "Down <soon> \xE4", u"Down <soon> \u00E4", false},
        TextCase{"FirstLineTagMakesHtml", "Patch notes<br>Fixed", u"Patch notes\vFixed"}),
    test::ParamName());

struct FormatCase {
    std::string name;
    std::string page;
    std::string fragment; // of the RTF
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, WritesTheFormatting) {
    const std::string rtf = htmlToRtf(GetParam().page).rtf;
    EXPECT_NE(rtf.find(GetParam().fragment), std::string::npos) << rtf;
}

INSTANTIATE_TEST_SUITE_P(
    HtmlToRtf, FormatTest,
    ::testing::Values(
        FormatCase{"Bold", "<p>a <strong>b</strong> c</p>", "a\\b  b\\b0  c"},
        FormatCase{"Italic", "<p><em>a</em><i>b</i></p>", "\\i a"},
        FormatCase{"Underline", "<p><u>a</u>b</p>", "\\ul a\\ulnone b"},
        FormatCase{"Heading", "<h2>T</h2>", "\\b\\fs30 T"},
        FormatCase{"FontColour", "<p><font color=\"#ff0000\">r</font></p>",
                   "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"},
        FormatCase{"ShortHex", "<p><font color=#0f0>g</font></p>", "\\red0\\green255\\blue0;"},
        FormatCase{"StyleColour",
                   "<p><span style=\"font-weight:bold; color: rgb(0, 128, 300)\">x</span></p>",
                   "\\red0\\green128\\blue255;"},
        FormatCase{"NamedColour", "<p><span style='COLOR:Navy'>x</span></p>", "\\cf2 x"},
        FormatCase{"BackgroundIsNotTheColour",
                   "<p><span style=\"background-color:red\">x</span></p>", "\\pard x\\par}"},
        FormatCase{"ColourEndsWithElement", "<p><font color=red>r</font>b</p>", "\\cf2 r\\cf1 b"},
        FormatCase{"ListIndent", "<ul><li>x</ul>", "\\pard\\li600\\fi-150\\tx600 \\'95\\tab x"},
        FormatCase{"CodePageCharacter", "<p>\xC3\xA4\xE2\x82\xAC</p>", "\\'e4\\'80"},
        FormatCase{"UnicodeEscape", "<p>\xE2\x98\x83</p>", "\\u9731?"},
        FormatCase{"SurrogatePair", "<p>\xF0\x9F\x98\x80</p>", "\\u-10179?\\u-8704?"}),
    test::ParamName());

// The colour table and body, for pages in the notes area's look.
std::string body(const std::string& page) {
    // The look's first colour comes out as red 228, green 230, blue 233, so its bytes are read
    // high to low as red, green, blue, and its size 16 appears as \fs16.
    const std::string rtf = htmlToRtf(page, RtfLook{0xE4E6E9, 0x0000FF, 16}).rtf;
    const std::size_t start = rtf.find("{\\colortbl");
    // The cut starts at the colour table; a page without one is returned whole.
    return start == std::string::npos ? rtf : rtf.substr(start);
}

// Sizes, space between blocks (the larger of two neighbours' margins, none above the first)
// and list indents are Qt's for the same markup; the sheet's rules and style attributes
// override them.
TEST(HtmlToRtf, SheetAndSpacingAsQtLaysThemOut) {
    const std::string page = "<html><head><style>\n"
                             "  h3 { color: #80ff80; margin-bottom: 2px; }\n"
                             "  p.date { color: #8a929c; margin-top: 0; }\n"
                             "  li { margin-bottom: 3px; }\n"
                             "</style></head><body>\n"
                             "<h3>V 2</h3>\n<p class=\"date\">12 Dec</p>\n"
                             "<ul>\n  <li>One</li>\n  <li style=\"color: red\">Two</li>\n</ul>\n"
                             "<h3>V 1</h3><ol><li>x</ol></body></html>";
    // Spacing is in twips at 15 per pixel: 2px under the h3 against 0 above the date gives \sb30,
    // the list's 12px gives \sb180, 3px between items gives \sb45, and 14px above the second h3
    // gives \sb210. Colours enter the table in order of first use, after the look's colour at
    // \cf1. Bullets use a first-line indent of -150, numbers -330.
    EXPECT_EQ(body(page), "{\\colortbl;\\red228\\green230\\blue233;\\red128\\green255\\blue128;"
                          "\\red138\\green146\\blue156;\\red255\\green0\\blue0;}"
                          "\\viewkind4\\pard\\f0\\cf1\\fs16 \\pard \\b\\cf2\\fs19 V 2\\par "
                          "\\pard\\sb30 \\b0\\cf3\\fs16 12 Dec\\par "
                          "\\pard\\li600\\fi-150\\tx600\\sb180 \\cf1 \\'95\\tab One\\par "
                          "\\pard\\li600\\fi-150\\tx600\\sb45 \\cf4 \\'95\\tab Two\\par "
                          "\\pard\\sb210 \\b\\cf2\\fs19 V 1\\par "
                          "\\pard\\li600\\fi-330\\tx600\\sb180 \\b0\\cf1\\fs16 1.\\tab x\\par}");
}

struct SheetCase {
    std::string name;
    std::string page;
    std::string fragment; // of the body
};

class SheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetTest, AppliesTheSheet) {
    const std::string rtf = body(GetParam().page);
    EXPECT_NE(rtf.find(GetParam().fragment), std::string::npos) << rtf;
}

// h6 is drawn at the body size without bold. A style attribute overrides a class rule for the same
// property while the rule's other properties still apply, and a class rule beats a font colour
// attribute. 12pt gives \fs24, margin 0 removes the space, and a 20px top margin gives \sb300.
// Rules reach only elements after their style element, and a sheet full of unparsed rules or cut
// off before its end changes nothing.
INSTANTIATE_TEST_SUITE_P(
    HtmlToRtf, SheetTest,
    ::testing::Values(
        SheetCase{"HeadingSizes", "<h1>1</h1><h2>2</h2><h4>4</h4><h5>5</h5><h6>6</h6>",
                  "\\b\\fs32 1\\par \\pard\\sb240 \\fs24 2\\par \\pard\\sb180 \\fs16 4\\par "
                  "\\pard\\sb180 \\fs13 5\\par \\pard\\sb60 \\b0\\fs16 6"},
        SheetCase{"InlineBeatsSheet",
                  "<style>p.a { color: red; font-style: italic }</style><p class=a "
                  "style='color: lime; font-weight: bold'>x</p>",
                  "\\red0\\green255\\blue0;}\\viewkind4\\pard\\f0\\cf1\\fs16 \\pard \\b\\i\\cf2 x"},
        SheetCase{"SheetBeatsFontColour",
                  "<style>.a { color: red }</style><p><font class=a color=lime>x</font></p>",
                  "\\red255\\green0\\blue0;}\\viewkind4\\pard\\f0\\cf1\\fs16 \\pard \\cf2 x"},
        SheetCase{"LinkRestyled",
                  "<style>a { color: #80ff80; text-decoration: none }</style><p>"
                  "<a href=/x>x</a></p>",
                  "\\cf2 x"},
        SheetCase{"SizeAndMarginsOfTheSheet",
                  "<style>p { font-size: 12pt; margin: 0 } div { margin-top: 20px }</style>"
                  "<p>a</p><p>b</p><div>c</div>",
                  "\\fs24 a\\par \\pard b\\par \\pard\\sb300 \\fs16 c"},
        SheetCase{"InheritedFromBody", "<style>body { color: red }</style><body><p>a</p>",
                  "\\cf2 a"},
        SheetCase{"OnlyWhatFollowsTheSheet", "<p>a</p><style>p { color: red }</style><p>b</p>",
                  "a\\par \\pard\\sb180 \\cf2 b"},
        SheetCase{"JunkSheetIgnored",
                  "<style>@media x { p { color: red } } p.x.y, p > a { color: red } }} {{ </style>"
                  "<p>a</p><style>/* cut off",
                  "\\fs16 \\pard a\\par}"}),
    test::ParamName());

// Link positions count UTF-16 units of the shown text. The leading space and doubled space inside
// the link collapse to "the notes"; the address has &amp; decoded, code page characters kept as
// single bytes and others percent-encoded as UTF-8. An anchor with only a name is not a link. The
// link is drawn underlined in \cf2, and both are switched back after it.
TEST(HtmlToRtf, LinksKeepTheirRangeAndAddress) {
    const RtfPage page = htmlToRtf(
        "<h2>T</h2><p>a<br> see <a href=\"/notes?a=1&amp;b=\xC3\xA4\xE2\x98\x83\"> the  notes</a>"
        " now, <a href=\"#top\">up</a><a name=\"x\">no link</a></p>");
    const std::u16string text = shownText(page.rtf);
    ASSERT_EQ(page.links.size(), 2u);
    const RtfLink& link = page.links[0];
    EXPECT_EQ(text.substr(static_cast<std::size_t>(link.start),
                          static_cast<std::size_t>(link.end - link.start)),
              u"the notes");
    EXPECT_EQ(link.start, 8); // "T\ra\vsee " before it
    EXPECT_EQ(link.href, "/notes?a=1&b=\xE4%E2%98%83");
    EXPECT_NE(page.rtf.find("see \\ul\\cf2 the notes\\ulnone\\cf1  now"), std::string::npos)
        << page.rtf;
    EXPECT_EQ(page.links[1].href, "#top");
}

struct CharsetCase {
    std::string name;
    std::string bytes;
    std::u32string text;
};

class CharsetTest : public ::testing::TestWithParam<CharsetCase> {};

// Bytes are decoded as UTF-8 only if they form valid UTF-8; otherwise the whole page is read as
// Windows-1252, so overlong or cut-off sequences fall back too. A meta charset is ignored either
// way. A UTF-8 mark is stripped, and a UTF-16LE mark makes the rest UTF-16, with a surrogate pair
// giving one code point.
TEST_P(CharsetTest, DecodesAsTheLinuxViewDoes) {
    EXPECT_EQ(decodePageText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    HtmlToRtf, CharsetTest,
    ::testing::Values(CharsetCase{"Utf8", "\xC3\xA4\xE2\x82\xAC", U"\u00E4\u20AC"},
                      CharsetCase{"NotUtf8IsCp1252", "\xE4\x80 \x9F", U"\u00E4\u20AC \u0178"},
                      CharsetCase{"DeclaredUtf8ButNot", "<meta charset=utf-8>\xE4",
                                  U"<meta charset=utf-8>\u00E4"},
                      CharsetCase{"Overlong", "\xC0\xAF", U"\u00C0\u00AF"},
                      CharsetCase{"TruncatedSequence", "a\xE2\x82", U"a\u00E2\u201A"},
                      CharsetCase{"Declared1252",
                                  "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=Windows-1252\">\xC3\xA4",
                                  U"<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  U"charset=Windows-1252\">\u00C3\u00A4"},
                      CharsetCase{"Utf8Mark", "\xEF\xBB\xBF\xC3\xA4", U"\u00E4"},
                      CharsetCase{"Utf16Mark",
                                  std::string("\xFF\xFE"
                                              "a\0\x3D\xD8\x00\xDE",
                                              8),
                                  U"a\U0001F600"}),
    test::ParamName());

struct LinkCase {
    std::string name;
    std::string href;
    std::string resolved;
};

class ResolveLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ResolveLinkTest, ResolvesAgainstThePage) {
    EXPECT_EQ(resolveLink("http://web.example:8080/client/patchnotes/patchnotes.xml?v=1",
                          GetParam().href),
              GetParam().resolved);
}

// The page address has a port, a path and a query: a root link keeps scheme, host and port; a
// relative link replaces the last path segment and drops the query; a scheme-relative link takes
// the page's scheme; a fragment resolves to the empty string.
INSTANTIATE_TEST_SUITE_P(
    HtmlToRtf, ResolveLinkTest,
    ::testing::Values(LinkCase{"Absolute", "https://other/x", "https://other/x"},
                      LinkCase{"Mail", "mailto:a@b", "mailto:a@b"},
                      LinkCase{"Root", "/forum", "http://web.example:8080/forum"},
                      LinkCase{"Relative", "old.html",
                               "http://web.example:8080/client/patchnotes/old.html"},
                      LinkCase{"SchemeRelative", "//cdn/x", "http://cdn/x"},
                      LinkCase{"Fragment", "#top", ""}),
    test::ParamName());

TEST(HtmlToRtf, RelativeLinkOfAHostOnlyPage) {
    // A page address with no path still gets a '/' between host and file.
    EXPECT_EQ(resolveLink("http://host", "a.html"), "http://host/a.html");
}

// Only http and https, in any letter case, and mailto may be opened; file URLs, drive and UNC
// paths, javascript, relative and empty links may not.
TEST(HtmlToRtf, OnlyWebAndMailLinksAreOpened) {
    for (const char* url : {"http://a/", "HTTPS://a/", "mailto:x@y"})
        EXPECT_TRUE(isOpenableLink(url)) << url;
    for (const char* url : {"file:///C:/Windows/system32/calc.exe", "C:\\x.exe", "javascript:x()",
                            "\\\\server\\share\\run.exe", "notes.html", ""})
        EXPECT_FALSE(isOpenableLink(url)) << url;
}

// Hostile pages end in linear time with output in proportion to the page; the assertions
// are that each finishes and what it keeps.
TEST(HtmlToRtf, HostilePages) {
    // 100000 levels of nested inline, font and list elements must still show the text, with RTF
    // under four times the page's size.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<b><i><font color=#" + std::to_string(100000 + i) + "><ul><li>";
    deep += "x";
    for (int i = 0; i < 100000; ++i)
        deep += "</li></ul></font></i></b>";
    const RtfPage nested = htmlToRtf(deep);
    EXPECT_NE(shownText(nested.rtf).find(u"x"), std::u16string::npos);
    EXPECT_LT(nested.rtf.size(), 4 * deep.size());

    // A megabyte of '>' follows an unclosed attribute quote, so one tag runs to the end of the
    // page.
    const std::string closers(1 << 20, '>');
    // 100000 unclosed "<b " tags: the first runs to the end, so only "a" is shown.
    std::string openTags = "<p>a";
    for (int i = 0; i < 100000; ++i)
        openTags += "<b ";
    EXPECT_EQ(shownText(htmlToRtf(openTags).rtf), u"a");
    // A '<' followed by nothing tag-like stays text, as does each lone '&'.
    EXPECT_EQ(shownText(htmlToRtf("<p>a" + std::string(100000, '<')).rtf),
              u"a" + std::u16string(100000, u'<'));
    EXPECT_EQ(shownText(htmlToRtf("<p>a</p><a href=\"" + closers).rtf), u"a");
    EXPECT_EQ(shownText(htmlToRtf("<p>" + std::string(100000, '&')).rtf),
              std::u16string(100000, u'&'));

    // 50000 rules, each with a selector list and a stray '{', and a paragraph carrying two of the
    // classes.
    std::string sheet = "<style>";
    for (int i = 0; i < 50000; ++i)
        sheet += "p.c" + std::to_string(i) + ", b { color: #" + std::to_string(100000 + i) + " } {";
    const RtfPage styled = htmlToRtf(sheet + "</style><p class=\"c7 c9\">a <b>b</b>");
    EXPECT_EQ(shownText(styled.rtf), u"a b");

    // 200000 short paragraphs with a bold character outside the code page, and RTF under three
    // times the page's size.
    std::string huge = "<p>";
    for (int i = 0; i < 200000; ++i)
        huge += "<p>w <b>\xE2\x98\x83</b>";
    const RtfPage big = htmlToRtf(huge);
    EXPECT_LT(big.rtf.size(), 3 * huge.size());
}

} // namespace
} // namespace velmarin
