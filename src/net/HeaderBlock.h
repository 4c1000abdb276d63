#pragma once

#include <string>
#include <string_view>

namespace velmarin {

// One header's value in a block of CR LF lines whose first line is the status line, blanks
// around it trimmed; names compared without case; "" when absent.
std::string headerValue(std::string_view block, std::string_view name);

} // namespace velmarin
