#pragma once

#include "codec/TextCompare.h"

#include <string>

namespace velmarin {

// True when `path` names something below `folder` once "." and ".." are resolved, compared
// by whole segments: "/opt/vm/a" is inside "/opt/vm", "/opt/vm2/a", "/opt/vm/../a" and
// "/opt/vm" itself are not. Lexical only: links are not followed.
bool IsInsideFolder(const std::string& path, const std::string& folder);

} // namespace velmarin
