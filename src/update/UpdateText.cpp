#include "update/UpdateText.h"

#include <filesystem>

namespace velmarin {

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    if (folder.empty())
        return false;
    const fs::path target = fs::path(path).lexically_normal();
    const fs::path base = fs::path(folder).lexically_normal();
    auto part = target.begin();
    for (const fs::path& segment : base) {
        if (segment.empty())
            continue; // the trailing separator of "/opt/vm/"
        if (part == target.end() || *part != segment)
            return false;
        ++part;
    }
    for (; part != target.end(); ++part) {
        if (!part->empty())
            return true;
    }
    return false;
}

} // namespace velmarin
