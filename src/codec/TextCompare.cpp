/*
 * ASCII text helpers: byte-wise case folding through one shared lower function, case-insensitive
 * equality, trimming and replace-all.
 */
#include "codec/TextCompare.h"

#include <algorithm>
#include <cctype>

namespace velmarin {

namespace {

char lower(char c) {
    // The cast to unsigned char keeps bytes of 0x80 and above from reaching std::tolower as
    // negative values.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), lower);
    return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator form of std::equal returns false when the lengths differ.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text, std::string_view chars) {
    const std::size_t first = text.find_first_not_of(chars);
    if (first == std::string_view::npos)
        return {};
    // find_last_not_of cannot fail here, because `first` already found a kept character.
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

std::string replaceAll(std::string text, std::string_view find, std::string_view with) {
    if (find.empty())
        return text;
    std::size_t at = 0;
    while ((at = text.find(find, at)) != std::string::npos) {
        text.replace(at, find.size(), with);
        // Searching resumes past the inserted text. For example, replacing "a" with "aa" in "a"
        // ends as "aa" instead of looping forever.
        at += with.size();
    }
    return text;
}

} // namespace velmarin
