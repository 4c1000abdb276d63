#pragma once

#include <string>
#include <string_view>

namespace velmarin {

// ASCII letters in lower case; every other byte as it is.
std::string lowerCase(std::string text);

// Equal when compared without regard to ASCII letter case.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// `text` without the characters of `chars` at either end.
std::string_view trimmed(std::string_view text, std::string_view chars);

// `text` with every occurrence of `find` (exact case) replaced by `with`; an empty `find`
// changes nothing.
std::string replaceAll(std::string text, std::string_view find, std::string_view with);

// True when `text` contains `part` (exact case).
inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

} // namespace velmarin
