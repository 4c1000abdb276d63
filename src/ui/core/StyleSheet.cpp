/*
 * Turns the CSS of patch-note pages into per-property values. parseLength and parseColour read
 * single values, setProperty maps one declaration onto a CssValues slot, and parseDeclarations
 * splits a style attribute into its declarations. StyleSheet::add strips comments, skips at-rules
 * and files each simple selector of a block under a key such as "p", ".date", "p.date", or "" for
 * "*", merging later blocks into the same key property by property. StyleSheet::match gathers the
 * universal, type, class and type-plus-class entries for one element and keeps, for each property,
 * the value with the highest specificity, then the latest block.
 */
#include "ui/core/StyleSheet.h"

#include "ui/core/TextScan.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace velmarin {
namespace {

using namespace scan;

// Lengths beyond these are taken as these: a page cannot ask for a screen of empty space.
constexpr long kMostMarginTwips = 15000;
// Font sizes are held to 2..288 half points, that is 1pt to 144pt.
constexpr long kLeastHalfPoints = 2;
constexpr long kMostHalfPoints = 288;

struct NamedColour {
    std::string_view name;
    std::uint32_t rgb;
};
// parseColour looks names up by exact lower-case match in a linear scan, so both spellings of grey
// and the aqua/cyan and fuchsia/magenta pairs are listed as separate entries.
constexpr std::array<NamedColour, 20> kColourNames = {{
    {"black", 0x000000},  {"white", 0xFFFFFF},   {"red", 0xFF0000},     {"green", 0x008000},
    {"blue", 0x0000FF},   {"yellow", 0xFFFF00},  {"gray", 0x808080},    {"grey", 0x808080},
    {"silver", 0xC0C0C0}, {"maroon", 0x800000},  {"navy", 0x000080},    {"purple", 0x800080},
    {"teal", 0x008080},   {"olive", 0x808000},   {"lime", 0x00FF00},    {"aqua", 0x00FFFF},
    {"cyan", 0x00FFFF},   {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF}, {"orange", 0xFFA500},
}};

// A length in twips: "12px", "9pt", "1.5pt", "0". Other units (em, %) are not known here.
std::optional<long> parseLength(std::string_view text) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+'))
        ++i;
    // Integer digits saturate at 1e7, so a long run of digits cannot overflow; the fraction adds
    // one decimal place per digit, so "1.5" gives 1.5.
    double value = 0;
    std::size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
        value = std::min(value * 10 + (text[i] - '0'), 1e7);
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
             ++i, ++digits, scale /= 10)
            value += (text[i] - '0') * scale;
    }
    // Neither integer nor fraction digits, as in "px" or "-.", is not a length.
    if (digits == 0)
        return std::nullopt;
    const std::string_view unit = text.substr(i);
    double twips = 0;
    // One CSS pixel is 15 twips and one point is 20, so "12px" is 180 twips and "1.5pt" is 30; a
    // bare number is accepted only when it is zero.
    if (unit == "px")
        twips = value * 15;
    else if (unit == "pt")
        twips = value * 20;
    else if (unit.empty() && value == 0)
        twips = 0;
    else
        return std::nullopt;
    // Positive values round to nearest by adding 0.5 before truncation ("0.7px" is 10.5, giving
    // 11); negative values are negated and truncated.
    return static_cast<long>(negative ? -twips : twips + 0.5);
}

// A margin length, with negatives raised to 0 and anything above kMostMarginTwips lowered to it;
// nullopt when the text is not a length parseLength reads.
std::optional<long> margin(std::string_view text) {
    const std::optional<long> twips = parseLength(text);
    if (!twips)
        return std::nullopt;
    return std::clamp(*twips, 0L, kMostMarginTwips);
}

// Splits on spaces only; setProperty has already turned tabs and line breaks into spaces, and runs
// of spaces give no empty words.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            result.push_back(text.substr(start, i - start));
    }
    return result;
}

void setProperty(std::string_view name, std::u32string_view rawValue, CssValues& out) {
    // Everything from the first '!' on is dropped, so "bold !important" is read as "bold" and the
    // priority itself is not kept.
    std::u32string_view value = rawValue.substr(0, rawValue.find(U'!')); // "!important"
    std::string text = asciiLower(trim(value));
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    // Colour is parsed from the untouched value because parseColour trims and lower-cases it
    // itself.
    if (name == "color") {
        if (const std::optional<std::uint32_t> rgb = parseColour(value))
            out[CssProperty::Colour] = *rgb;
    } else if (name == "font-weight") {
        if (text == "bold" || text == "bolder")
            out[CssProperty::Bold] = 1;
        else if (text == "normal" || text == "lighter")
            out[CssProperty::Bold] = 0;
        else if (text.size() == 3 && std::all_of(text.begin(), text.end(), [](char c) {
                     return std::isdigit(static_cast<unsigned char>(c));
                 }))
            out[CssProperty::Bold] = text >= "600" ? 1 : 0;
    } else if (name == "font-style") {
        if (text == "italic" || text == "oblique")
            out[CssProperty::Italic] = 1;
        else if (text == "normal")
            out[CssProperty::Italic] = 0;
    } else if (name == "text-decoration" || name == "text-decoration-line") {
        // Underline is set if any word is "underline" ("underline overline" counts); only the
        // exact single values listed clear it, and any other value leaves the property unset.
        const std::vector<std::string_view> parts = words(text);
        if (std::find(parts.begin(), parts.end(), "underline") != parts.end())
            out[CssProperty::Underline] = 1;
        else if (text == "none" || text == "line-through" || text == "overline")
            out[CssProperty::Underline] = 0;
    } else if (name == "font-size") {
        // Twips divided by 10 are half points: "12px" is 180 twips, giving 18 half points (9pt);
        // zero and negative sizes are ignored.
        if (const std::optional<long> twips = parseLength(text); twips && *twips > 0)
            out[CssProperty::FontSize] = std::clamp(*twips / 10, kLeastHalfPoints, kMostHalfPoints);
    } else if (name == "margin-top") {
        if (const std::optional<long> twips = margin(text))
            out[CssProperty::MarginTop] = *twips;
    } else if (name == "margin-bottom") {
        if (const std::optional<long> twips = margin(text))
            out[CssProperty::MarginBottom] = *twips;
    } else if (name == "margin") {
        // The shorthand takes one to four lengths in CSS order: the top is the first, the bottom
        // the third when there are three or four and the first otherwise, so "10px 20px" sets both
        // to 150 twips. Left and right are not read.
        const std::vector<std::string_view> parts = words(text);
        if (parts.empty() || parts.size() > 4)
            return;
        if (const std::optional<long> top = margin(parts[0]))
            out[CssProperty::MarginTop] = *top;
        if (const std::optional<long> bottom = margin(parts[parts.size() >= 3 ? 2 : 0]))
            out[CssProperty::MarginBottom] = *bottom;
    }
}

// Tag and class names may hold letters, digits, '-', '_' and any non-ASCII character.
bool isNameCharacter(char32_t c) {
    return isLetter(c) || isDigit(c) || c == U'-' || c == U'_' || c >= 0x80;
}

// The '}' that closes the block opened at text[open] == '{', braces nested inside counted;
// npos when the text ends first.
std::size_t blockClose(std::u32string_view text, std::size_t open) {
    // Starting at the '{' itself makes depth 1 before any '}' is seen, so a '}' is never counted
    // at depth zero before the return.
    std::size_t depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == U'{') {
            ++depth;
        } else if (text[i] == U'}' && --depth == 0) {
            return i;
        }
    }
    return std::u32string_view::npos;
}

std::u32string withoutComments(std::u32string_view text) {
    std::u32string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = text.find(U"/*", i);
        if (start == std::u32string_view::npos) {
            result.append(text.substr(i));
            break;
        }
        result.append(text.substr(i, start - i));
        // Each comment becomes one space, so the tokens on either side of it stay apart.
        result.push_back(U' ');
        const std::size_t end = text.find(U"*/", start + 2);
        // An unclosed comment swallows the rest of the sheet.
        i = end == std::u32string_view::npos ? text.size() : end + 2;
    }
    return result;
}

} // namespace

std::optional<std::uint32_t> parseColour(std::u32string_view value) {
    const std::string text = asciiLower(trim(value));
    if (!text.empty() && text[0] == '#') {
        const std::string digits = text.substr(1);
        if (digits.size() != 3 && digits.size() != 6)
            return std::nullopt;
        std::uint32_t rgb = 0;
        for (const char c : digits) {
            const int v = hexValue(static_cast<char32_t>(c));
            if (v < 0)
                return std::nullopt;
            // Digits are packed most significant first. In three-digit form each digit is doubled
            // by multiplying by 17 and shifted by a whole byte, so "#f80" becomes 0xFF8800; six
            // digits shift by four bits each.
            rgb = (rgb << (digits.size() == 3 ? 8 : 4)) |
                  static_cast<std::uint32_t>(digits.size() == 3 ? v * 17 : v);
        }
        return rgb;
    }
    // Reads three decimal numbers of up to four digits each, separated by spaces or commas and
    // each capped at 255, so "rgb(300, 0, 10)" gives 0xFF000A; a part that starts with no digit,
    // as after a '%' sign, makes the colour invalid.
    if (text.rfind("rgb(", 0) == 0 && text.back() == ')') {
        std::uint32_t rgb = 0;
        int parts = 0;
        std::size_t i = 4;
        while (parts < 3) {
            while (i < text.size() && text[i] == ' ')
                ++i;
            unsigned v = 0;
            std::size_t digits = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
                   digits < 4) {
                v = v * 10 + static_cast<unsigned>(text[i++] - '0');
                ++digits;
            }
            if (digits == 0)
                return std::nullopt;
            rgb = (rgb << 8) | std::min(v, 255u);
            ++parts;
            while (i < text.size() && (text[i] == ' ' || text[i] == ','))
                ++i;
        }
        return rgb;
    }
    // Names match only after trimming and lower-casing, so " Navy " gives 0x000080.
    for (const NamedColour& entry : kColourNames) {
        if (entry.name == text)
            return entry.rgb;
    }
    return std::nullopt;
}

void CssValues::overlay(const CssValues& other) {
    for (std::size_t p = 0; p < kCssPropertyCount; ++p) {
        // Only properties that `other` sets replace this one's; the rest keep their current
        // values.
        if (other.values[p])
            values[p] = other.values[p];
    }
}

CssValues parseDeclarations(std::u32string_view declarations) {
    CssValues values;
    while (!declarations.empty()) {
        // The last declaration may lack a ';', in which case it runs to the end.
        const std::size_t end = std::min(declarations.find(U';'), declarations.size());
        const std::u32string_view declaration = declarations.substr(0, end);
        const std::size_t colon = declaration.find(U':');
        // A declaration with no ':' is skipped. The name is trimmed and lower-cased, and the value
        // is left for setProperty to clean.
        if (colon != std::u32string_view::npos)
            setProperty(asciiLower(trim(declaration.substr(0, colon))),
                        declaration.substr(colon + 1), values);
        // Steps past the ';', or stops at the end when there was none.
        declarations.remove_prefix(std::min(end + 1, declarations.size()));
    }
    return values;
}

void StyleSheet::add(std::u32string_view sheet) {
    const std::u32string text = withoutComments(sheet);
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i >= text.size())
            break;
        if (text[i] == U'@') { // @media, @import, @font-face...: nothing patch notes need
            const std::size_t end = std::min(text.find_first_of(U";{", i), text.size());
            // A block at-rule is skipped through its matching '}', nested rules included, and a
            // statement at-rule through its ';'. The ++i then steps past that character, or beyond
            // the end.
            i = end < text.size() && text[end] == U'{'
                    ? std::min(blockClose(text, end), text.size())
                    : end;
            ++i;
            continue;
        }
        const std::size_t open = text.find(U'{', i);
        if (open == std::u32string::npos)
            break;
        // A block the sheet's end cuts off ends there, as CSS reads it.
        const std::size_t close = std::min(blockClose(text, open), text.size());
        const CssValues values =
            parseDeclarations(std::u32string_view(text).substr(open + 1, close - open - 1));
        // Everything between the previous block and '{' is the selector list; each comma-separated
        // selector is added with the same values.
        std::u32string_view selectors = std::u32string_view(text).substr(i, open - i);
        while (!selectors.empty()) {
            const std::size_t comma = std::min(selectors.find(U','), selectors.size());
            addRule(trim(selectors.substr(0, comma)), values);
            selectors.remove_prefix(std::min(comma + 1, selectors.size()));
        }
        // One order number per block, shared by all of its selectors, so a later block outranks an
        // earlier one of the same specificity.
        ++m_order;
        // For a block the end cuts off, close is the text size, so the loop ends here.
        i = close + 1;
    }
}

void StyleSheet::addRule(std::u32string_view selector, const CssValues& values) {
    std::u32string type;
    std::size_t i = 0;
    // '*' gives an empty type, so "*.note" shares the key ".note".
    if (!selector.empty() && selector[0] == U'*') {
        i = 1;
    } else {
        for (; i < selector.size() && isNameCharacter(selector[i]); ++i)
            type.push_back(lower(selector[i]));
    }
    std::u32string key = type;
    // A type counts 1 and a class 10, so "p.date" ranks 11, ".date" 10, "p" 1 and "*" 0.
    int specificity = type.empty() ? 0 : 1;
    if (i < selector.size() && selector[i] == U'.') {
        const std::size_t start = ++i;
        while (i < selector.size() && isNameCharacter(selector[i]))
            ++i;
        // A '.' with no name after it makes the whole selector unusable.
        if (i == start)
            return;
        key += U'.';
        // Class names keep their case while type names are lowered, so ".Date" and ".date" are
        // different keys.
        key.append(selector.substr(start, i - start));
        specificity += 10;
    }
    // Anything left over, as in "h3 em", "#id" or "a:hover", means the selector is dropped.
    if (selector.empty() || i != selector.size())
        return; // a kind of selector we do not match
    // Repeated selectors merge into one Rule. Each property records the order of the block that
    // last set it, so a later block's colour does not change the rank of an earlier block's bold.
    Rule& rule = m_rules[key];
    rule.specificity = specificity;
    for (std::size_t p = 0; p < kCssPropertyCount; ++p) {
        if (values.values[p]) {
            rule.values.values[p] = values.values[p];
            rule.order[p] = m_order;
        }
    }
}

CssValues StyleSheet::match(std::string_view type, std::u32string_view classes) const {
    CssValues result;
    if (m_rules.empty())
        return result;
    // For each property, best holds the (specificity, order) pair of the value taken so far; the
    // pairs compare by specificity first.
    std::array<std::pair<int, std::size_t>, kCssPropertyCount> best{};
    const auto take = [&](const std::u32string& key) {
        const auto found = m_rules.find(key);
        if (found == m_rules.end())
            return;
        const Rule& rule = found->second;
        for (std::size_t p = 0; p < kCssPropertyCount; ++p) {
            const std::pair<int, std::size_t> rank{rule.specificity, rule.order[p]};
            // The first value found for a property is always taken, and a later candidate replaces
            // it only with a strictly higher rank. With "p { color: red }" followed by ".date {
            // color: blue }", a <p class="date"> gets blue, because specificity 10 beats 1
            // whatever the order.
            if (rule.values.values[p] && (!result.values[p] || rank > best[p])) {
                result.values[p] = rule.values.values[p];
                best[p] = rank;
            }
        }
    };
    const std::u32string typeKey(type.begin(), type.end());
    // The empty key holds the "*" rules.
    take(U"");
    take(typeKey);
    std::size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && isSpace(classes[i]))
            ++i;
        const std::size_t start = i;
        while (i < classes.size() && !isSpace(classes[i]))
            ++i;
        // Only trailing whitespace reaches here, once every class name has been read; a repeated
        // name takes nothing new, because its rank is not higher.
        if (i == start)
            break;
        std::u32string key = U".";
        key.append(classes.substr(start, i - start));
        take(key);
        // Builds the "type.class" key the same way addRule does, so "p" and ".date" find "p.date".
        take(typeKey + key);
    }
    return result;
}

} // namespace velmarin
