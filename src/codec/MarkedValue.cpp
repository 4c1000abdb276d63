/*
 * FindMarkedValue returns the text between two markers, for example "a[x]b" with "[" and "]" gives
 * "x".
 */
#include "codec/MarkedValue.h"

namespace velmarin {

std::string FindMarkedValue(std::string_view text, std::string_view startMarker,
                            std::string_view endMarker) {
    const std::size_t start = text.find(startMarker);
    if (start == std::string_view::npos || endMarker.empty())
        return {};
    const std::size_t value = start + startMarker.size();
    // A start marker at the very end, or with only one character after it, leaves no room for a
    // value and an end marker, so the result is empty.
    if (value + 1 >= text.size())
        return {};
    const std::size_t end = text.find(endMarker, value + 1);
    if (end == std::string_view::npos)
        return {};
    return std::string(text.substr(value, end - value));
}

} // namespace velmarin
