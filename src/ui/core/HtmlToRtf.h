#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// A page's bytes as Unicode text: the charset the page declares (a byte-order mark or a
// charset in its first 1024 bytes), else UTF-8, else Windows-1252. A page declared UTF-8 that
// is not valid UTF-8 is read as Windows-1252 too.
std::u32string decodePageText(std::string_view bytes);

// Whether text is taken for HTML: it starts with a doctype, or the first tag on its first line
// is one HTML knows (a page "Fixed<br>" is HTML, "a < b" is not).
bool looksLikeHtml(std::u32string_view text);

// A link of a converted page: the characters it covers as a rich edit control counts them
// (UTF-16 units, one for each paragraph end and line break) and where it leads, in
// Windows-1252 with other characters as %-escaped UTF-8.
struct RtfLink {
    long start = 0;
    long end = 0;
    std::string href;
};

struct RtfPage {
    std::string rtf;
    std::vector<RtfLink> links;
    bool html = false; // false: the page was shown as plain text
};

// The look a page's own markup and style sheets start from: text colour, link colour
// (0xRRGGBB) and text size in half points.
struct RtfLook {
    std::uint32_t text = 0x000000;
    std::uint32_t link = 0x0000FF;
    int halfPoints = 20;
};

// The patch notes as RTF (code page 1252, other characters as \uN escapes): headings,
// paragraphs, lists, bold, italic, underline, colours, links, line breaks and character
// references, with the page's <style> rules (StyleSheet) and style attributes; sizes, spacing
// and indents as Qt's rich text lays out the same markup. Unknown tags are dropped keeping
// their text, scripts with theirs. A page that does not look like HTML becomes its text.
// Time and memory grow linearly with the page, however it is nested or cut off.
RtfPage htmlToRtf(std::string_view pageBytes, const RtfLook& look = {});

// Windows-1252 text (a message of our own) as RTF, line by line.
RtfPage textToRtf(std::string_view ansiText, const RtfLook& look = {});

// `href` resolved against the page's address `base` (absolute, root-relative, relative, or
// "//host/..."). A fragment alone gives "".
std::string resolveLink(const std::string& base, const std::string& href);

// Links that are safe to hand to the shell: http, https and mailto. Anything else (a file,
// a program, a script) could start a program on the player's machine.
bool isOpenableLink(const std::string& url);

} // namespace velmarin
