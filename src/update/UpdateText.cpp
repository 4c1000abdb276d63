#include "update/UpdateText.h"

#include <filesystem>
#include <string_view>

namespace velmarin {
namespace {

namespace fs = std::filesystem;

bool isSeparator(char c) {
    return c == '/' || (fs::path::preferred_separator == '\\' && c == '\\');
}

// Whether lexical normalisation would leave the path as it is: no "." or ".." segment and no
// separators in a row.
bool alreadyNormal(std::string_view path) {
    for (std::size_t start = 0;;) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..")
            return false;
        // Empty only before the root's separator or after a trailing one.
        if (segment.empty() && start != 0 && end != path.size())
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

bool insideAfterNormalising(const std::string& path, const std::string& folder) {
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

} // namespace

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    std::string_view base(folder);
    while (!base.empty() && isSeparator(base.back()))
        base.remove_suffix(1);
    // The update check asks this twice per component; plain paths, the usual ones, need no
    // normalising, which costs far more than the comparison.
    if (base.empty() || !alreadyNormal(path) || !alreadyNormal(folder))
        return insideAfterNormalising(path, folder);
    if (path.size() <= base.size() || !isSeparator(path[base.size()]))
        return false;
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (path[i] != base[i] && !(isSeparator(path[i]) && isSeparator(base[i])))
            return false;
    }
    for (std::size_t i = base.size(); i < path.size(); ++i) {
        if (!isSeparator(path[i]))
            return true;
    }
    return false;
}

} // namespace velmarin
