/*
 * Character classes and case folding for the markup and style-sheet readers, using fixed ASCII
 * ranges only. Code points above ASCII pass through lower unchanged and fail every class test.
 */
#pragma once

#include <string>
#include <string_view>

// Character tests of the markup and style-sheet readers: ASCII only, whatever the locale.
namespace velmarin::scan {

inline char32_t lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}
inline bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f';
}
inline bool isLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
inline bool isDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
// Gives 0 to 15 for a hex digit of either case and -1 for anything else. For example, 'B' folds to
// 'b' and gives 11.
inline int hexValue(char32_t c) {
    if (isDigit(c))
        return static_cast<int>(c - U'0');
    c = lower(c);
    return c >= U'a' && c <= U'f' ? static_cast<int>(c - U'a') + 10 : -1;
}

// Lower-case ASCII; anything else becomes '?'.
inline std::string asciiLower(std::u32string_view text) {
    std::string result;
    result.reserve(text.size());
    // Each code point becomes exactly one byte, so the result has text.size() characters. For
    // example, U"Ab" followed by U+00E9 gives "ab?".
    for (const char32_t c : text)
        result.push_back(c < 0x80 ? static_cast<char>(lower(c)) : '?');
    return result;
}

// Strips only the five characters isSpace accepts, from both ends, and returns a view into the
// caller's storage. Text made only of spaces gives an empty view.
inline std::u32string_view trim(std::u32string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace velmarin::scan
