#include "update/UpdateText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The segments of an absolute POSIX path once "." and ".." are resolved by hand ("/.." stays
// at the root); false for a relative path.
bool resolve(std::string_view path, std::vector<std::string_view>& segments) {
    if (path.empty() || path.front() != '/')
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    return true;
}

bool insideByHand(std::string_view path, std::string_view folder) {
    std::vector<std::string_view> target;
    std::vector<std::string_view> base;
    if (!resolve(path, target) || !resolve(folder, base) || target.size() <= base.size())
        return false;
    for (std::size_t i = 0; i < base.size(); ++i) {
        if (target[i] != base[i])
            return false;
    }
    return true;
}

} // namespace

// The first byte picks the install folder; the rest is the target path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const folders[] = {"/opt/vm", "/opt/vm/", "/", "/opt/./vm/../vm"};
    if (size == 0)
        return 0;
    const std::string folder = folders[data[0] % 4];
    const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
    if (path.find('\0') != std::string::npos)
        return 0; // no file name holds one
    if (velmarin::IsInsideFolder(path, folder) != insideByHand(path, folder))
        std::abort();
    return 0;
}
