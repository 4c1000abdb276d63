#include "ui/core/HtmlToRtf.h"
#include "ui/core/StyleSheet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The RTF is one group whose braces balance, escaped ones aside.
void requireBalanced(const std::string& rtf) {
    long depth = 0;
    for (std::size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}' && --depth == 0 && i + 1 != rtf.size()) {
            std::abort();
        }
    }
    if (depth != 0 || rtf.rfind("{\\rtf1", 0) != 0)
        std::abort();
}

} // namespace

// Converts arbitrary bytes as a page and as plain text, and reads them as a style sheet:
// the RTF must be well formed, in proportion to the page, with links inside the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const velmarin::RtfPage page = velmarin::htmlToRtf(bytes, {0xE4E6E9, 0x0000FF, 16});
    requireBalanced(page.rtf);
    if (page.rtf.size() > 1024 + 64 * size)
        std::abort();
    for (const velmarin::RtfLink& link : page.links) {
        if (link.start < 0 || link.end <= link.start ||
            static_cast<std::size_t>(link.end) > page.rtf.size())
            std::abort();
    }
    requireBalanced(velmarin::textToRtf(bytes).rtf);

    velmarin::StyleSheet sheet;
    const std::u32string text = velmarin::decodePageText(bytes);
    sheet.add(text);
    sheet.match("p", text.substr(0, 64));
    velmarin::parseDeclarations(text);
    return 0;
}
