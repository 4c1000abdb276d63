#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmarin {

// The CSS properties patch notes use. Lengths are in twips (px by 15, pt by 20).
enum class CssProperty : std::size_t {
    Colour,       // 0xRRGGBB
    Bold,         // 0 or 1
    Italic,       // 0 or 1
    Underline,    // 0 or 1
    FontSize,     // half points
    MarginTop,    // twips
    MarginBottom, // twips
};
constexpr std::size_t kCssPropertyCount = 7;

// What a style attribute, or the rules of a sheet matching an element, set.
struct CssValues {
    std::array<std::optional<long>, kCssPropertyCount> values;

    std::optional<long> operator[](CssProperty p) const {
        return values[static_cast<std::size_t>(p)];
    }
    std::optional<long>& operator[](CssProperty p) { return values[static_cast<std::size_t>(p)]; }
    // Takes what `other` sets over what this one sets.
    void overlay(const CssValues& other);
};

// A colour as 0xRRGGBB: "#rgb", "#rrggbb", "rgb(r, g, b)" or one of 20 names.
std::optional<std::uint32_t> parseColour(std::u32string_view value);

// A declaration list ("color: red; font-weight: bold"); unknown properties and values are
// skipped, the last of a property wins.
CssValues parseDeclarations(std::u32string_view declarations);

// The rules of a page's <style> blocks, as far as patch notes use them: selectors by type,
// class or both ("h3", ".date", "p.date", "*"), in comma-separated lists; a selector of any
// other kind (descendants, ids, attributes, pseudo-classes) matches nothing, and at-rules
// are skipped. The more specific selector wins, then the later rule, property by property.
// Reading a sheet and matching an element take time in proportion to their text.
class StyleSheet {
public:
    void add(std::u32string_view sheet);
    // What the sheet sets for an element of tag `type` (lower case) with the class attribute
    // `classes` (names separated by whitespace).
    CssValues match(std::string_view type, std::u32string_view classes) const;

private:
    // The rules of one selector, merged: all have its specificity, so the later wins.
    struct Rule {
        int specificity = 0;
        CssValues values;
        std::array<std::size_t, kCssPropertyCount> order{};
    };
    void addRule(std::u32string_view selector, const CssValues& values);

    std::unordered_map<std::u32string, Rule> m_rules; // by "type.class", "type", ".class"
    std::size_t m_order = 0;
};

} // namespace velmarin
