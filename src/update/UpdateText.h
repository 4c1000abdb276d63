#pragma once

#include <string>
#include <string_view>

namespace velmarin {

// `text` with every occurrence of `find` (exact case) replaced by `with`; an empty `find`
// changes nothing.
std::string replaceAll(std::string text, std::string_view find, std::string_view with);

// True when `text` contains `part` (exact case).
inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// True when `path` names something below `folder` once "." and ".." are resolved, compared
// by whole segments: "/opt/vm/a" is inside "/opt/vm", "/opt/vm2/a", "/opt/vm/../a" and
// "/opt/vm" itself are not. Lexical only: links are not followed.
bool IsInsideFolder(const std::string& path, const std::string& folder);

} // namespace velmarin
