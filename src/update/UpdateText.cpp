#include "update/UpdateText.h"

namespace velmarin {

std::string replaceAll(std::string text, std::string_view find, std::string_view with) {
    if (find.empty())
        return text;
    std::size_t at = 0;
    while ((at = text.find(find, at)) != std::string::npos) {
        text.replace(at, find.size(), with);
        at += with.size();
    }
    return text;
}

} // namespace velmarin
