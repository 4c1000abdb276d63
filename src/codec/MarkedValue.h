#pragma once

#include <string>
#include <string_view>

namespace velmarin {

// The value between the first `startMarker` in `text` and the next `endMarker`, searched from
// one character after the value's start, so a value is never empty. Empty when either
// marker is missing. Case-sensitive.
std::string FindMarkedValue(std::string_view text, std::string_view startMarker,
                            std::string_view endMarker);

} // namespace velmarin
