/*
 * Converts a downloaded page, or a plain text, into RTF for a rich edit control. The bytes are
 * first decoded to UTF-32, using a byte-order mark, a declared charset, a strict UTF-8 attempt, or
 * code page 1252 as the fallback. looksLikeHtml then chooses between a plain-text pass and
 * HtmlConverter. HtmlConverter walks the text, reads tags and character references, and keeps a
 * stack of open elements whose saved style, indent and list depth are restored on close. Both
 * paths feed RtfWriter, which collects the RTF body, a colour table and link ranges counted in
 * character positions. resolveLink and isOpenableLink prepare those links' targets.
 */
#include "ui/core/HtmlToRtf.h"

#include "ui/core/Cp1252.h"
#include "ui/core/StyleSheet.h"
#include "ui/core/TextScan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmarin {
namespace {

using namespace scan;

// U+FFFD, used for lone surrogates and for numeric references that name no character.
constexpr char32_t kReplacement = 0xFFFD;
// Elements nested deeper than this are read as text of the deepest one kept: a page of a
// million <b> must not make a million stack entries.
constexpr std::size_t kMostOpenElements = 64;
// A page with more colours than this shows the rest in the text colour.
constexpr std::size_t kMostColours = 64;
// Lists nested deeper than this add no level, so the indent stops at 8 × 600 twips.
constexpr std::size_t kMostListLevels = 8;
// A list level's indent, and how far its bullet or number hangs into it, as Qt's rich text
// sets them (40 px a level, the marker just before the text).
constexpr int kListIndentTwips = 600;
constexpr int kBulletHangTwips = 150;
constexpr int kNumberHangTwips = 330;
// 1440 twips an inch at 96 pixels an inch; a paragraph's 12 px margin becomes 180 twips.
constexpr int kTwipsPerPixel = 15;

// --- decoding ---

std::optional<std::u32string> decodeUtf8(std::string_view bytes) {
    // Strict decoding: a bad lead byte, a cut-off, overlong, surrogate or out-of-range sequence
    // rejects the whole page (nullopt), and the caller then falls back to code page 1252.
    std::u32string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            text.push_back(b0);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, its own payload bits, and the smallest code
        // that length may carry.
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2, code = b0 & 0x1Fu, least = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3, code = b0 & 0x0Fu, least = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4, code = b0 & 0x07u, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (bytes.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits.
            code = (code << 6) | (b & 0x3Fu);
        }
        // The least-value check rejects overlong forms; for example C0 80 decodes to 0, which is
        // below 0x80.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        text.push_back(code);
        i += length;
    }
    return text;
}

std::u32string decodeCp1252(std::string_view bytes) {
    std::u32string text;
    text.reserve(bytes.size());
    for (const char c : bytes)
        text.push_back(cp1252ToUnicode(static_cast<unsigned char>(c)));
    return text;
}

std::u32string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u32string text;
    text.reserve(bytes.size() / 2);
    const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    // A trailing odd byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        // A high surrogate followed by a low one combines into one code. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t next = unitAt(i + 2);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                text.push_back(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Unpaired surrogates become the replacement character.
        text.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return text;
}

enum class Charset { Unknown, Utf8, Cp1252 };

// The charset named in the page's first 1024 bytes, as a meta element gives it.
Charset declaredCharset(std::string_view bytes) {
    // Only ASCII letters are lowered; the search covers the first 1024 bytes, wherever "charset="
    // appears in them.
    std::string head(bytes.substr(0, 1024));
    std::transform(head.begin(), head.end(), head.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const std::size_t at = head.find("charset=");
    if (at == std::string::npos)
        return Charset::Unknown;
    // Skips quotes and spaces, as in charset="utf-8" or charset = 'utf-8'.
    std::size_t i = at + 8;
    while (i < head.size() && (head[i] == '"' || head[i] == '\'' || head[i] == ' '))
        ++i;
    std::string name;
    while (i < head.size() &&
           (std::isalnum(static_cast<unsigned char>(head[i])) || head[i] == '-' || head[i] == '_'))
        name.push_back(head[i++]);
    if (name == "utf-8" || name == "utf8")
        return Charset::Utf8;
    // ASCII and Latin-1 labels decode as code page 1252, which agrees with them in their printable
    // ranges.
    if (name == "windows-1252" || name == "cp1252" || name == "iso-8859-1" || name == "latin1" ||
        name == "us-ascii" || name == "ascii")
        return Charset::Cp1252;
    return Charset::Unknown;
}

// --- HTML knowledge ---

struct NamedReference {
    std::string_view name;
    char32_t code;
};

// Latin-1 by name (160 to 255) and the punctuation patch notes use.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

constexpr std::array<NamedReference, 25> kOtherNames = {{
    {"amp", U'&'},      {"lt", U'<'},       {"gt", U'>'},       {"quot", U'"'},
    {"apos", U'\''},    {"euro", 0x20AC},   {"trade", 0x2122},  {"hellip", 0x2026},
    {"mdash", 0x2014},  {"ndash", 0x2013},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},
    {"bull", 0x2022},   {"dagger", 0x2020}, {"Dagger", 0x2021}, {"permil", 0x2030},
    {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"OElig", 0x0152},  {"oelig", 0x0153},
    {"rarr", 0x2192},
}};

// Names are compared case-sensitively, since "Agrave" and "agrave" differ. A Latin-1 name's index
// gives its code; "copy" at index 9 gives 0xA9.
std::optional<char32_t> namedReference(std::string_view name) {
    for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
        if (kLatin1Names[i] == name)
            return static_cast<char32_t>(0xA0 + i);
    }
    for (const NamedReference& entry : kOtherNames) {
        if (entry.name == name)
            return entry.code;
    }
    return std::nullopt;
}

// Decodes a character reference at text[i] == '&'. Returns the character and moves i past
// the reference; an unknown or malformed one is left as text (i unchanged, nullopt).
std::optional<char32_t> readReference(std::u32string_view text, std::size_t& i) {
    // Numeric references need at least one digit and an optional ';'. Named ones need at most
    // eight letters or digits and a ';'.
    std::size_t k = i + 1;
    if (k < text.size() && text[k] == U'#') {
        ++k;
        const bool hex = k < text.size() && lower(text[k]) == U'x';
        if (hex)
            ++k;
        const std::size_t digitsStart = k;
        std::uint32_t value = 0;
        while (k < text.size()) {
            const int digit =
                hex ? hexValue(text[k]) : (isDigit(text[k]) ? int(text[k] - U'0') : -1);
            if (digit < 0)
                break;
            // Saturating at 0x110000 keeps very long digit runs from overflowing; such a value
            // ends up as the replacement character.
            value = std::min<std::uint32_t>(
                value * (hex ? 16u : 10u) + static_cast<unsigned>(digit), 0x110000u);
            ++k;
        }
        // A bare "&#" or "&#x" stays as text.
        if (k == digitsStart)
            return std::nullopt;
        if (k < text.size() && text[k] == U';')
            ++k;
        i = k;
        // For example, &#150; gives whatever byte 150 is in code page 1252, not the control
        // U+0096.
        if (value >= 0x80 && value <= 0x9F) // as browsers read them: Windows-1252
            return cp1252ToUnicode(static_cast<unsigned char>(value));
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return kReplacement;
        return static_cast<char32_t>(value);
    }
    std::string name;
    while (k < text.size() && name.size() < 8 && (isLetter(text[k]) || isDigit(text[k])))
        name.push_back(static_cast<char>(text[k++]));
    // Without the ';', as in "&copy " or a name longer than eight characters, the '&' stays text.
    if (k >= text.size() || text[k] != U';')
        return std::nullopt;
    const std::optional<char32_t> code = namedReference(name);
    if (code)
        i = k + 1;
    return code;
}

// Used for attribute values, so an href such as "?a=1&amp;b=2" reaches hrefText with a plain '&'.
std::u32string decodeReferences(std::u32string_view text) {
    std::u32string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == U'&') {
            if (const std::optional<char32_t> c = readReference(text, i)) {
                result.push_back(*c);
                continue;
            }
        }
        result.push_back(text[i++]);
    }
    return result;
}

// Only looksLikeHtml uses this list, to decide whether the page's first tag makes it HTML.
constexpr std::array<std::string_view, 60> kKnownTags = {
    "a",       "abbr",    "address", "article", "aside",  "b",     "big", "blockquote", "body",
    "br",      "caption", "center",  "cite",    "code",   "dd",    "del", "dfn",        "div",
    "dl",      "dt",      "em",      "font",    "footer", "h1",    "h2",  "h3",         "h4",
    "h5",      "h6",      "head",    "header",  "hr",     "html",  "i",   "img",        "ins",
    "kbd",     "li",      "meta",    "nav",     "ol",     "p",     "pre", "q",          "s",
    "section", "small",   "span",    "strike",  "strong", "style", "sub", "sup",        "table",
    "td",      "th",      "title",   "tr",      "u",      "ul"};

bool isKnownTag(std::string_view name) {
    return std::find(kKnownTags.begin(), kKnownTags.end(), name) != kKnownTags.end();
}

// Block elements start a new paragraph and bring the margins in kBlockLooks.
bool isBlockTag(std::string_view name) {
    static constexpr std::array<std::string_view, 24> kBlocks = {
        "p",  "div", "h1", "h2",    "h3",      "h4",         "h5",     "h6",
        "ul", "ol",  "li", "table", "tr",      "blockquote", "center", "pre",
        "hr", "dl",  "dt", "dd",    "section", "article",    "header", "footer"};
    return std::find(kBlocks.begin(), kBlocks.end(), name) != kBlocks.end();
}

struct Attribute {
    std::string name;
    std::u32string value;
};

struct Tag {
    std::string name;
    bool closing = false;
    std::vector<Attribute> attributes;

    // Returns the first attribute of that name. Names are already lowered, so `wanted` has to be
    // lowercase.
    const std::u32string* attribute(std::string_view wanted) const {
        for (const Attribute& a : attributes) {
            if (a.name == wanted)
                return &a.value;
        }
        return nullptr;
    }
};

// Reads the tag in text[open, close): name and attributes.
Tag parseTag(std::u32string_view inside) {
    // `inside` is the text between '<' and '>'; a leading '/' marks a closing tag.
    Tag tag;
    std::size_t i = 0;
    if (i < inside.size() && inside[i] == U'/') {
        tag.closing = true;
        ++i;
    }
    while (i < inside.size() && !isSpace(inside[i]) && inside[i] != U'/')
        tag.name.push_back(inside[i] < 0x80 ? static_cast<char>(lower(inside[i++])) : (++i, '?'));
    while (i < inside.size()) {
        // Slashes between attributes, as in self-closing tags, are skipped like spaces.
        while (i < inside.size() && (isSpace(inside[i]) || inside[i] == U'/'))
            ++i;
        std::string name;
        while (i < inside.size() && !isSpace(inside[i]) && inside[i] != U'=' && inside[i] != U'/')
            name.push_back(inside[i] < 0x80 ? static_cast<char>(lower(inside[i++])) : (++i, '?'));
        while (i < inside.size() && isSpace(inside[i]))
            ++i;
        std::u32string value;
        if (i < inside.size() && inside[i] == U'=') {
            ++i;
            while (i < inside.size() && isSpace(inside[i]))
                ++i;
            if (i < inside.size() && (inside[i] == U'"' || inside[i] == U'\'')) {
                const char32_t quote = inside[i++];
                // An unterminated quote takes the value to the end. `i` then passes the size,
                // which ends the loop.
                const std::size_t end = std::min(inside.find(quote, i), inside.size());
                value = inside.substr(i, end - i);
                i = end + 1;
            } else {
                const std::size_t start = i;
                while (i < inside.size() && !isSpace(inside[i]))
                    ++i;
                value = inside.substr(start, i - start);
            }
        }
        // Nameless attributes are dropped, and only the first 16 are kept; the rest are still
        // read, so parsing goes on.
        if (!name.empty() && tag.attributes.size() < 16)
            tag.attributes.push_back({std::move(name), decodeReferences(value)});
    }
    return tag;
}

// Finds the '>' that ends a tag opened at text[open], skipping quoted attribute values.
std::size_t tagEnd(std::u32string_view text, std::size_t open) {
    // A quote opens a quoted value only right after '=', spaces aside. `<a title="x>y">` therefore
    // ends at its last '>', while a stray apostrophe elsewhere is plain text.
    char32_t quote = 0;
    bool afterEquals = false;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == U'>') {
            return i;
        } else if ((c == U'"' || c == U'\'') && afterEquals) {
            quote = c;
        }
        if (!isSpace(c))
            afterEquals = c == U'=';
    }
    return std::u32string_view::npos;
}

std::size_t findIgnoringCase(std::u32string_view text, std::string_view wanted, std::size_t from) {
    // `wanted` must be lowercase ASCII; only the text is lowered.
    if (wanted.empty() || text.size() < wanted.size())
        return std::u32string_view::npos;
    for (std::size_t i = from; i + wanted.size() <= text.size(); ++i) {
        if (lower(text[i]) != static_cast<char32_t>(wanted[0]))
            continue;
        std::size_t k = 1;
        while (k < wanted.size() && lower(text[i + k]) == static_cast<char32_t>(wanted[k]))
            ++k;
        if (k == wanted.size())
            return i;
    }
    return std::u32string_view::npos;
}

std::string hrefText(std::u32string_view href) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    // Characters with a code page 1252 byte, from the space upward, are kept as that byte. Others,
    // including control characters, become percent-escaped UTF-8; U+2192 gives %E2%86%92.
    for (const char32_t c : trim(href)) {
        if (const std::optional<unsigned char> byte = unicodeToCp1252(c); byte && c >= 0x20) {
            result.push_back(static_cast<char>(*byte));
            continue;
        }
        std::string utf8;
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        for (const char b : utf8) {
            const auto u = static_cast<unsigned char>(b);
            result += {'%', kHex[u >> 4], kHex[u & 15]};
        }
    }
    return result;
}

// --- RTF writing ---

struct Style {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::uint32_t colour = 0;
    // RTF sizes count half-points, so 20 is 10 pt.
    int halfPoints = 20;
    bool operator==(const Style&) const = default;
};

// Builds the RTF body one character at a time. m_position counts characters the way the link
// ranges are measured: each break counts one, and a code above 0xFFFF counts two. Spaces and
// paragraph breaks are held as pending flags until visible text arrives, so runs of whitespace and
// of block boundaries collapse into one.
class RtfWriter {
public:
    // Text is written in the look's colour and size unless the page says otherwise: RTF's
    // automatic colour would be the system's window text, whatever the control's background.
    explicit RtfWriter(const RtfLook& look)
        : m_base{false, false, false, look.text, look.halfPoints}, m_style(m_base),
          m_written(m_base) {
        // The text colour is entry 1 of the colour table, the one the header selects with \cf1.
        m_colours.push_back(look.text);
    }

    // A visible character, in the current style.
    void character(char32_t c) {
        beginText();
        // The space between words goes with the text after it, except before a link: a
        // link's underline starts at its first letter.
        const bool spaceFirst = m_link && m_link->start < 0;
        // Normally the style is applied before the held space, so the space takes the new style.
        // At a link's first letter the space is written in the old style, so the underline does
        // not cover it.
        if (!spaceFirst)
            applyStyle();
        if (m_spacePending) {
            m_spacePending = false;
            m_body += ' ';
            ++m_position;
        }
        applyStyle();
        if (m_link && m_link->start < 0)
            m_link->start = m_position;
        escape(c);
        // The second count covers the surrogate pair the character takes.
        m_position += c > 0xFFFF ? 2 : 1;
        if (m_link)
            m_link->end = m_position;
        m_atLineStart = false;
    }

    // Whitespace of the page: one space between words, none at a line's start.
    void space() {
        if (!m_atLineStart && !m_breakPending)
            m_spacePending = true;
    }

    // A break within the paragraph, or (plain text) the paragraph's end.
    void lineBreak(bool paragraph = false) {
        // beginText runs first, so a pending paragraph break and the paragraph's \pard are written
        // before the break itself.
        beginText();
        m_spacePending = false;
        m_body += paragraph ? "\\par " : "\\line ";
        // After \par the next text opens a fresh \pard with the current indent. After \line the
        // paragraph goes on.
        m_paragraphStarted = !paragraph;
        ++m_position;
        m_atLineStart = true;
    }

    // Text that starts a line without counting as its start (a list item's bullet).
    void prefix(std::u32string_view text) {
        for (const char32_t c : text)
            character(c);
        // Whitespace between a list item's marker and its text is then dropped instead of
        // following the tab.
        m_atLineStart = true;
    }

    // The next text starts a paragraph (many block boundaries in a row make one).
    void blockBoundary() {
        m_spacePending = false;
        // Nothing is held at the very start, so leading blocks do not begin the page with an empty
        // paragraph.
        if (m_position > 0)
            m_breakPending = true;
    }

    // The space blocks want above and below them. Between two paragraphs goes the largest
    // of what the blocks ending and starting there want, as Qt collapses margins; none
    // above the first. A rich edit control adds a paragraph's space after and the next one's
    // space before, so all of it is written as the next one's space before.
    void margin(int twips) { m_gap = std::max(m_gap, twips); }

    // The indent takes effect at the next paragraph that beginText opens, not in the current one.
    void setIndent(int twips, int hang) {
        m_indent = twips;
        m_hang = hang;
    }
    Style& style() { return m_style; }
    const Style& baseStyle() const { return m_base; }

    void startLink(std::string href) {
        // A link still open ends where the new one starts.
        endLink();
        m_link = RtfLink{-1, -1, std::move(href)};
    }
    void endLink() {
        // A link that got no visible character is dropped.
        if (m_link && m_link->start >= 0 && m_link->end > m_link->start)
            m_links.push_back(std::move(*m_link));
        m_link.reset();
    }

    RtfPage finish(bool html) {
        endLink();
        std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1"
                          "{\\fonttbl{\\f0\\fswiss\\fcharset0 Verdana;}}{\\colortbl;";
        // Colours are packed as 0xRRGGBB.
        for (const std::uint32_t rgb : m_colours) {
            rtf += "\\red" + std::to_string(rgb >> 16) + "\\green" +
                   std::to_string((rgb >> 8) & 0xFF) + "\\blue" + std::to_string(rgb & 0xFF) + ";";
        }
        // The base size applies to the whole text; for 18 half-points this writes \fs18.
        rtf += "}\\viewkind4\\pard\\f0\\cf1\\fs" + std::to_string(m_base.halfPoints) + " ";
        rtf += m_body;
        // A rich edit control drops the paragraph mark that ends the text, yet without one
        // the last paragraph's indent and spacing are lost.
        if (m_paragraphStarted)
            rtf += "\\par";
        rtf += "}";
        return RtfPage{std::move(rtf), std::move(m_links), html};
    }

private:
    // A paragraph takes the indent and spacing of the element its first text is in.
    void beginText() {
        // A held block boundary becomes the \par that closes the previous paragraph.
        if (m_breakPending) {
            m_breakPending = false;
            m_body += "\\par ";
            ++m_position;
            m_paragraphStarted = false;
            m_atLineStart = true;
        }
        if (m_paragraphStarted)
            return;
        m_paragraphStarted = true;
        m_body += "\\pard";
        // For a first-level bullet list this writes \li600\fi-150\tx600. The bullet starts at 450
        // twips, and its tab reaches the text at 600.
        if (m_indent > 0) {
            const std::string indent = std::to_string(m_indent);
            m_body += "\\li" + indent + "\\fi-" + std::to_string(m_hang) + "\\tx" + indent;
        }
        // Nothing is written above the page's first paragraph.
        if (m_gap > 0 && m_position > 0)
            m_body += "\\sb" + std::to_string(m_gap);
        m_gap = 0;
        m_body += ' ';
    }

    void applyStyle() {
        // Only attributes that differ from the last written style are emitted.
        if (m_style == m_written)
            return;
        const std::size_t before = m_body.size();
        if (m_style.bold != m_written.bold)
            m_body += m_style.bold ? "\\b" : "\\b0";
        if (m_style.italic != m_written.italic)
            m_body += m_style.italic ? "\\i" : "\\i0";
        if (m_style.underline != m_written.underline)
            m_body += m_style.underline ? "\\ul" : "\\ulnone";
        if (m_style.colour != m_written.colour)
            m_body += "\\cf" + std::to_string(colourIndex(m_style.colour));
        if (m_style.halfPoints != m_written.halfPoints)
            m_body += "\\fs" + std::to_string(m_style.halfPoints);
        // The space ends the last control word so the next character is not read as part of it; it
        // is written only when a control word was added.
        if (m_body.size() != before)
            m_body += ' ';
        m_written = m_style;
    }

    // Indices are 1-based because the table's first entry is RTF's empty automatic colour.
    std::size_t colourIndex(std::uint32_t colour) {
        const auto found = std::find(m_colours.begin(), m_colours.end(), colour);
        if (found != m_colours.end())
            return static_cast<std::size_t>(found - m_colours.begin()) + 1;
        if (m_colours.size() >= kMostColours)
            return 1;
        m_colours.push_back(colour);
        return m_colours.size();
    }

    void escape(char32_t c) {
        // Backslash and braces are RTF syntax and need a backslash of their own.
        if (c == U'\\' || c == U'{' || c == U'}') {
            m_body += '\\';
            m_body += static_cast<char>(c);
        } else if (c == U'\t') {
            m_body += "\\tab ";
        } else if (c >= 0x20 && c < 0x80) {
            m_body += static_cast<char>(c);
        } else if (const std::optional<unsigned char> byte = unicodeToCp1252(c);
                   byte && c >= 0xA0) {
            static constexpr char kHex[] = "0123456789abcdef";
            m_body += {'\\', '\'', kHex[*byte >> 4], kHex[*byte & 15]};
        } else if (c > 0xFFFF) {
            // Characters beyond 0xFFFF are written as their two UTF-16 surrogate units.
            unicodeEscape(0xD800 + ((c - 0x10000) >> 10));
            unicodeEscape(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unicodeEscape(c);
        }
    }

    // RTF's \u takes a signed 16-bit number; '?' is what readers without Unicode show.
    void unicodeEscape(char32_t unit) {
        const long value =
            unit > 0x7FFF ? static_cast<long>(unit) - 0x10000 : static_cast<long>(unit);
        m_body += "\\u" + std::to_string(value) + "?";
    }

    std::string m_body;
    std::vector<std::uint32_t> m_colours;
    std::vector<RtfLink> m_links;
    // The link being read; start and end stay -1 until its first visible character.
    std::optional<RtfLink> m_link;
    Style m_base;
    Style m_style;
    // The style last written into the body, which applyStyle compares against m_style.
    Style m_written;
    long m_position = 0;
    int m_indent = 0;
    int m_hang = 0;
    int m_gap = 0;
    // m_atLineStart and m_spacePending together keep a space from opening a line or doubling up.
    bool m_atLineStart = true;
    bool m_spacePending = false;
    bool m_breakPending = false;
    bool m_paragraphStarted = false;
};

// What Qt's rich text gives a block of its own: space above and below in pixels, and for
// headings the size against the text's in percent (0: not a heading). Qt leaves h6 plain.
struct BlockLook {
    std::string_view name;
    int top = 0;
    int bottom = 0;
    int sizePercent = 0;
};
// Sizes in percent apply to the look's text size. With 20 half-points, h1 gives 40 and h2 gives
// 30.
constexpr std::array<BlockLook, 10> kBlockLooks = {{
    {"p", 12, 12, 0},
    {"h1", 18, 12, 200},
    {"h2", 16, 12, 150},
    {"h3", 14, 12, 120},
    {"h4", 12, 12, 100},
    {"h5", 12, 4, 80},
    {"pre", 12, 12, 0},
    {"blockquote", 12, 12, 0},
    {"dl", 8, 8, 0},
    {"ul", 12, 12, 0}, // and ol; a list within a list has none
}};

// ol shares ul's entry. Names not in the table get no margins and no heading size.
BlockLook blockLook(std::string_view name) {
    for (const BlockLook& look : kBlockLooks) {
        if (look.name == (name == "ol" ? "ul" : name))
            return look;
    }
    return BlockLook{name};
}

class HtmlConverter {
public:
    HtmlConverter(std::u32string_view text, const RtfLook& look)
        : m_text(text), m_look(look), m_out(look) {}

    // Each branch advances i: markup returns where text resumes, and readReference moves i past a
    // reference it accepts.
    RtfPage run() {
        std::size_t i = 0;
        while (i < m_text.size()) {
            const char32_t c = m_text[i];
            if (c == U'<') {
                i = markup(i);
            } else if (c == U'&') {
                const std::optional<char32_t> reference = readReference(m_text, i);
                if (reference) {
                    text(*reference);
                } else {
                    text(c);
                    ++i;
                }
            } else {
                text(c);
                ++i;
            }
        }
        return m_out.finish(true);
    }

private:
    // State saved when an element opens and restored when it closes, so styles and indents nest.
    struct Open {
        std::string name;
        Style style;
        int indent = 0;
        int hang = 0;
        std::size_t lists = 0;
        int marginBottom = 0;
        bool link = false;
    };
    struct List {
        bool ordered = false;
        // The number the list's next item shows.
        long next = 1;
    };

    void text(char32_t c) {
        // Inside pre, a newline is a line break and a carriage return is dropped.
        if (m_preformatted && (c == U'\n' || c == U'\r')) {
            if (c == U'\n')
                m_out.lineBreak();
        } else if (!m_preformatted && isSpace(c)) {
            m_out.space();
        } else if (c == 0xA0) {
            m_out.character(U' ');
        } else if (c >= 0x20 || c == U'\t') {
            m_out.character(c);
        }
    }

    // Reads the markup at m_text[open] == '<' and returns where text goes on.
    std::size_t markup(std::size_t open) {
        const std::u32string_view rest = m_text.substr(open);
        // An unterminated comment hides the rest of the page.
        if (rest.substr(0, 4) == U"<!--") {
            const std::size_t end = m_text.find(U"-->", open + 4);
            return end == std::u32string_view::npos ? m_text.size() : end + 3;
        }
        const char32_t next = rest.size() > 1 ? rest[1] : 0;
        const bool closing = next == U'/';
        const char32_t first = closing && rest.size() > 2 ? rest[2] : next;
        // Only a letter, "/" plus a letter, "!" or "?" after '<' starts markup.
        if (!isLetter(first) && next != U'!' && next != U'?') {
            text(U'<'); // "a < b" is text
            return open + 1;
        }
        const std::size_t close = tagEnd(m_text, open);
        if (close == std::u32string_view::npos)
            return m_text.size(); // a tag cut off by the end of the page shows nothing
        // Doctypes and processing instructions are skipped whole.
        if (next == U'!' || next == U'?')
            return close + 1;
        const Tag tag = parseTag(m_text.substr(open + 1, close - open - 1));
        if (tag.closing) {
            closeElement(tag.name);
            return close + 1;
        }
        // The content of these elements is never shown; it is skipped up to their closing tag.
        if (tag.name == "script" || tag.name == "style" || tag.name == "title") {
            const std::size_t end = findIgnoringCase(m_text, "</" + tag.name, close + 1);
            if (end == std::u32string_view::npos)
                return m_text.size();
            // A sheet applies to what follows it: patch notes keep theirs in the head.
            if (tag.name == "style")
                m_sheet.add(m_text.substr(close + 1, end - close - 1));
            // Goes past the closing tag's own '>'.
            const std::size_t after = tagEnd(m_text, end);
            return after == std::u32string_view::npos ? m_text.size() : after + 1;
        }
        openElement(tag);
        return close + 1;
    }

    void openElement(const Tag& tag) {
        const std::string& name = tag.name;
        if (name == "br") {
            m_out.lineBreak();
            return;
        }
        // A block first closes what it implicitly ends, then breaks the paragraph.
        if (isBlockTag(name)) {
            impliedEnds(name);
            m_out.blockBoundary();
        }
        // These come after the boundary, so an hr still breaks the paragraph even though it opens
        // nothing.
        if (name == "hr" || name == "img" || name == "meta" || name == "link" || name == "input")
            return; // elements without content
        // Past the depth limit the tag is ignored, and its text goes on in the current style.
        if (m_open.size() >= kMostOpenElements)
            return;

        // The entry saves the state from before this element's own changes.
        Open entry{name, m_out.style(), m_indent, m_hang, m_lists.size(), 0, false};
        Style& style = m_out.style();
        BlockLook block = blockLook(name);
        if (name == "b" || name == "strong") {
            style.bold = true;
        } else if (name == "i" || name == "em" || name == "cite" || name == "dfn") {
            style.italic = true;
        } else if (name == "u" || name == "ins") {
            style.underline = true;
        } else if (block.sizePercent > 0) {
            style.bold = true;
            // Rounded to the nearest half-point: (20 × 150 + 50) / 100 = 30.
            style.halfPoints = (m_look.halfPoints * block.sizePercent + 50) / 100;
        } else if (name == "ul" || name == "ol") {
            // A list inside a list gets no margins of its own.
            if (!m_lists.empty())
                block = BlockLook{name};
            // Past eight levels nothing is pushed, so deeper items use the eighth level's kind and
            // numbering.
            if (m_lists.size() < kMostListLevels)
                m_lists.push_back(List{name == "ol", 1});
            m_indent = kListIndentTwips * static_cast<int>(m_lists.size());
            m_hang = name == "ol" ? kNumberHangTwips : kBulletHangTwips;
        } else if (name == "pre") {
            m_preformatted = true;
        } else if (name == "a") {
            // An a without href is no link and changes no style.
            if (const std::u32string* href = tag.attribute("href")) {
                style.underline = true;
                style.colour = m_look.link;
                m_out.startLink(hrefText(*href));
                entry.link = true;
            }
        }

        // A font's colour attribute, then the page's sheet, then the element's own style.
        CssValues css;
        // Later sources overwrite earlier ones, property by property.
        if (const std::u32string* colour = tag.attribute("color"); colour && name == "font") {
            if (const std::optional<std::uint32_t> rgb = parseColour(*colour))
                css[CssProperty::Colour] = *rgb;
        }
        const std::u32string* classes = tag.attribute("class");
        css.overlay(m_sheet.match(name, classes ? *classes : std::u32string()));
        if (const std::u32string* inline_ = tag.attribute("style"))
            css.overlay(parseDeclarations(*inline_));
        // Applied to the writer's current style, which the text that follows uses.
        applyCss(css, style);

        m_out.setIndent(m_indent, m_hang);
        if (isBlockTag(name)) {
            // CSS margins, already in twips, override the table's pixel values; p's 12 px becomes
            // 180.
            const long top = css[CssProperty::MarginTop].value_or(block.top * kTwipsPerPixel);
            m_out.margin(static_cast<int>(top));
            // The bottom margin is held until the element closes.
            entry.marginBottom = static_cast<int>(
                css[CssProperty::MarginBottom].value_or(block.bottom * kTwipsPerPixel));
        }
        // The marker is written at once, before any of the item's own text.
        if (name == "li")
            listItem();
        m_open.push_back(std::move(entry));
    }

    static void applyCss(const CssValues& css, Style& style) {
        if (const std::optional<long> colour = css[CssProperty::Colour])
            style.colour = static_cast<std::uint32_t>(*colour);
        if (const std::optional<long> bold = css[CssProperty::Bold])
            style.bold = *bold != 0;
        if (const std::optional<long> italic = css[CssProperty::Italic])
            style.italic = *italic != 0;
        if (const std::optional<long> underline = css[CssProperty::Underline])
            style.underline = *underline != 0;
        if (const std::optional<long> size = css[CssProperty::FontSize])
            style.halfPoints = static_cast<int>(*size);
    }

    // What a browser closes without being told: a paragraph at the next block, a list item at
    // the next item of its list. Pages rarely close them, and each unclosed one would nest.
    void impliedEnds(const std::string& name) {
        // Gives the forward index of the innermost entry that matches, or -1.
        const auto last = [&](auto match) {
            auto found = std::find_if(m_open.rbegin(), m_open.rend(), match);
            return found == m_open.rend() ? -1L : static_cast<long>(m_open.rend() - found) - 1;
        };
        const long paragraph = last([](const Open& e) { return e.name == "p"; });
        // The paragraph closes only if no other block was opened inside it. "<p>a<p>b" closes the
        // first p, but "<p><div>a<p>" keeps it.
        if (paragraph >= 0 &&
            last([](const Open& e) { return isBlockTag(e.name) && e.name != "p"; }) < paragraph)
            closeElement("p");
        // The previous item closes only if no list was opened inside it, so "<li>a<ul><li>b" keeps
        // the outer item open.
        if (name == "li") {
            const long item = last([](const Open& e) { return e.name == "li"; });
            if (item >= 0 &&
                last([](const Open& e) { return e.name == "ul" || e.name == "ol"; }) < item)
                closeElement("li");
        }
    }

    // The item's bullet or number hangs in its indent, in the item's colour and size.
    void listItem() {
        // An li outside any list gets an implied bulleted list. The li's entry saved a depth of 0,
        // so closing the li drops that list again.
        if (m_lists.empty()) {
            m_lists.push_back(List{});
            m_hang = kBulletHangTwips;
        }
        m_indent = kListIndentTwips * static_cast<int>(m_lists.size());
        m_out.setIndent(m_indent, m_hang);
        List& list = m_lists.back();
        const Style item = m_out.style();
        // The marker takes the item's colour and size but not its bold, italic or underline, which
        // may come from an enclosing b or a.
        Style marker = m_out.baseStyle();
        marker.colour = item.colour;
        marker.halfPoints = item.halfPoints;
        m_out.style() = marker;
        std::u32string bullet = U"\u2022\t";
        if (list.ordered) {
            bullet.clear();
            // An ordered list's third item gets "3.\t".
            for (const char c : std::to_string(list.next++) + ".\t")
                bullet.push_back(static_cast<char32_t>(c));
        }
        m_out.prefix(bullet);
        // The item's own text goes on in the style it had before the marker.
        m_out.style() = item;
    }

    // Closes the nearest open element of that name and everything opened inside it; a
    // closing tag without an opening one is dropped.
    void closeElement(const std::string& name) {
        auto found = std::find_if(m_open.rbegin(), m_open.rend(),
                                  [&](const Open& entry) { return entry.name == name; });
        // A stray closing block tag still breaks the paragraph.
        if (found == m_open.rend()) {
            if (isBlockTag(name))
                m_out.blockBoundary();
            return;
        }
        const std::size_t index = static_cast<std::size_t>(m_open.rend() - found) - 1;
        const Open& entry = m_open[index];
        bool link = false;
        // A link opened anywhere in the closed range ends here.
        for (std::size_t k = index; k < m_open.size(); ++k)
            link = link || m_open[k].link;
        if (link)
            m_out.endLink();
        if (isBlockTag(name))
            m_out.blockBoundary();
        // Each closed element's bottom margin joins the gap; margin keeps the largest.
        for (std::size_t k = index; k < m_open.size(); ++k)
            m_out.margin(m_open[k].marginBottom);
        if (name == "pre")
            m_preformatted = false;
        m_out.style() = entry.style;
        m_indent = entry.indent;
        m_hang = entry.hang;
        // Lists opened inside the closed range are dropped.
        m_lists.resize(std::min(m_lists.size(), entry.lists));
        m_out.setIndent(m_indent, m_hang);
        m_open.resize(index);
    }

    std::u32string_view m_text;
    RtfLook m_look;
    RtfWriter m_out;
    StyleSheet m_sheet;
    std::vector<Open> m_open;
    std::vector<List> m_lists;
    int m_indent = 0;
    int m_hang = 0;
    bool m_preformatted = false;
};

// Each line becomes its own paragraph, and a CR LF pair makes one break. Spaces are written as
// characters, so they are not collapsed, and other control characters are dropped.
RtfPage plainTextToRtf(std::u32string_view text, const RtfLook& look) {
    RtfWriter out(look);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
            out.lineBreak(true);
        } else if (c == U' ') {
            out.character(U' ');
        } else if (c >= 0x20 || c == U'\t') {
            out.character(c);
        }
    }
    return out.finish(false);
}

} // namespace

// A byte-order mark decides first. UTF-16 returns at once, while after a UTF-8 mark a meta naming
// code page 1252 still decides.
std::u32string decodePageText(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    else if (bytes.substr(0, 2) == "\xFF\xFE")
        return decodeUtf16(bytes.substr(2), false);
    else if (bytes.substr(0, 2) == "\xFE\xFF")
        return decodeUtf16(bytes.substr(2), true);
    if (declaredCharset(bytes) == Charset::Cp1252)
        return decodeCp1252(bytes);
    // Without a declaration naming 1252, UTF-8 is tried, and any invalid sequence falls back to
    // code page 1252.
    if (std::optional<std::u32string> text = decodeUtf8(bytes))
        return std::move(*text);
    return decodeCp1252(bytes);
}

bool looksLikeHtml(std::u32string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    // An XML declaration is skipped before the real start of the page is checked.
    if (asciiLower(text.substr(start, 5)) == "<?xml") {
        const std::size_t end = text.find(U"?>", start);
        start = end == std::u32string_view::npos ? text.size() : end + 2;
        while (start < text.size() && isSpace(text[start]))
            ++start;
    }
    if (asciiLower(text.substr(start, 5)) == "<!doc")
        return true;
    std::size_t open = start;
    // Only the first line before a tag is scanned. An escaped "&lt;" there also counts as HTML, so
    // "Version 2 <b>new</b>" is HTML.
    while (open < text.size() && text[open] != U'<' && text[open] != U'\n') {
        if (text.substr(open, 4) == U"&lt;")
            return true;
        ++open;
    }
    if (open >= text.size() || text[open] != U'<')
        return false;
    const std::size_t close = text.find(U'>', open);
    if (close == std::u32string_view::npos)
        return false;
    std::string tag;
    // Names are letters and digits up to a space or a closing "/>". A leading '!' is allowed, but
    // any other character, such as the '/' of a closing tag, means plain text.
    for (std::size_t i = open + 1; i < close; ++i) {
        const char32_t c = text[i];
        if (isLetter(c) || isDigit(c)) {
            tag.push_back(static_cast<char>(lower(c)));
        } else if (!tag.empty() && (isSpace(c) || (c == U'/' && i + 1 == close))) {
            break;
        } else if (!isSpace(c) && (!tag.empty() || c != U'!')) {
            return false;
        }
    }
    // Only a tag from kKnownTags makes the page HTML; "<3 ok>" reads "3" and stays plain text.
    return isKnownTag(tag);
}

RtfPage htmlToRtf(std::string_view pageBytes, const RtfLook& look) {
    const std::u32string text = decodePageText(pageBytes);
    if (!looksLikeHtml(text))
        return plainTextToRtf(text, look);
    return HtmlConverter(text, look).run();
}

RtfPage textToRtf(std::string_view ansiText, const RtfLook& look) {
    // `ansiText` is taken as code page 1252 bytes, with no charset detection.
    return plainTextToRtf(decodeCp1252(ansiText), look);
}

std::string resolveLink(const std::string& base, const std::string& href) {
    // An empty href or a fragment within the page resolves to no link.
    if (href.empty() || href[0] == '#')
        return {};
    std::size_t i = 0;
    while (i < href.size() && (std::isalnum(static_cast<unsigned char>(href[i])) ||
                               href[i] == '+' || href[i] == '-' || href[i] == '.'))
        ++i;
    // A scheme needs a letter first and a ':' after, so "mailto:x" is returned as it stands.
    if (i > 0 && i < href.size() && href[i] == ':' &&
        std::isalpha(static_cast<unsigned char>(href[0])))
        return href; // has a scheme
    const std::size_t schemeEnd = base.find("://");
    // A base without "://" leaves the href unresolved.
    if (schemeEnd == std::string::npos)
        return href;
    if (href.rfind("//", 0) == 0)
        return base.substr(0, schemeEnd + 1) + href;
    // pathStart is the first '/' after the host, or the end of the base.
    const std::size_t pathStart = std::min(base.find('/', schemeEnd + 3), base.size());
    if (href[0] == '/')
        return base.substr(0, pathStart) + href;
    // The base's query and fragment are cut off before its folder is found.
    std::string folder = base.substr(0, std::min(base.find_first_of("?#", pathStart), base.size()));
    const std::size_t lastSlash = folder.rfind('/');
    folder = lastSlash >= pathStart && lastSlash != std::string::npos
                 ? folder.substr(0, lastSlash + 1)
                 : folder + "/";
    return folder + href;
}

bool isOpenableLink(const std::string& url) {
    std::string scheme;
    for (const char c : url.substr(0, url.find(':')))
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // The scheme is compared in lower case, and only http, https and mailto open.
    return url.find(':') != std::string::npos &&
           (scheme == "http" || scheme == "https" || scheme == "mailto");
}

} // namespace velmarin
