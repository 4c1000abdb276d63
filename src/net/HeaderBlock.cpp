/*
 * Walks the block one CR LF line at a time and returns the first matching header's value, so a
 * repeated header gives its first one.
 */
#include "net/HeaderBlock.h"

#include "codec/TextCompare.h"

namespace velmarin {

std::string headerValue(std::string_view block, std::string_view name) {
    std::string_view rest(block);
    bool statusLine = true;
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        // A last line without CR LF is taken whole and empties the rest, ending the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        const auto colon = line.find(':');
        if (!statusLine && colon != std::string_view::npos &&
            equalIgnoringCase(trimmed(line.substr(0, colon), " \t"), name))
            return std::string(trimmed(line.substr(colon + 1), " \t"));
        statusLine = false;
    }
    return {};
}

} // namespace velmarin
