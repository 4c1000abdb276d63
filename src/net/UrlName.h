#pragma once

#include <string>
#include <string_view>

namespace velmarin {

// A file name as one segment of a download address: blanks, control characters, bytes above
// 127, "#", "?" and "%" percent-encoded (upper-case hexadecimal), everything else as it is.
std::string UrlEncodedName(std::string_view name);

} // namespace velmarin
