#include "platform/posix/PosixProfileStrings.h"

#include "codec/TextCompare.h"
#include "platform/posix/PosixFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include <climits>

namespace velmarin {
namespace {

struct Line {
    std::string text; // without its line end
    std::string end;  // "\r\n", "\n", or "" for a last line without one
};

std::vector<Line> splitLines(const std::string& content) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t lf = content.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back({content.substr(start), ""});
            break;
        }
        std::size_t textEnd = lf;
        if (textEnd > start && content[textEnd - 1] == '\r')
            --textEnd;
        lines.push_back(
            {content.substr(start, textEnd - start), content.substr(textEnd, lf + 1 - textEnd)});
        start = lf + 1;
    }
    return lines;
}

std::string_view trim(std::string_view text) {
    return trimmed(text, " \t");
}

// The name of a section header line, or nothing when the line is no header.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    return trim(line.substr(0, line.find(']')));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

std::optional<Entry> entry(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Entry{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string cut(std::string_view text, std::size_t bufferSize) {
    if (bufferSize == 0)
        return {};
    return std::string(text.substr(0, bufferSize - 1));
}

// Index of the first header line of the section, or lines.size().
std::size_t findSection(const std::vector<Line>& lines, const std::string& section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i].text);
        if (name && equalIgnoringCase(*name, section))
            return i;
    }
    return lines.size();
}

std::size_t sectionEnd(const std::vector<Line>& lines, std::size_t header) {
    std::size_t i = header + 1;
    while (i < lines.size() && !sectionName(lines[i].text))
        ++i;
    return i;
}

bool hasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace

std::string PosixProfileStrings::getString(const std::string& section, const std::string& key,
                                           const std::string& defaultValue, const std::string& file,
                                           std::size_t bufferSize) const {
    // Read up to the key in the first section of that name and no further: a version probe
    // asks for a key at the top of a large file.
    std::optional<std::string> value;
    bool inSection = false;
    forEachLine(file, [&](std::string_view line) {
        if (const auto name = sectionName(line)) {
            if (inSection)
                return false;
            inSection = equalIgnoringCase(*name, section);
        } else if (inSection) {
            const auto found = entry(line);
            if (found && equalIgnoringCase(found->key, key)) {
                value = std::string(unquoted(found->value));
                return false;
            }
        }
        return true;
    });
    return cut(value ? *value : defaultValue, bufferSize);
}

bool PosixProfileStrings::writeString(const std::string& section, const std::string& key,
                                      const std::string& value, const std::string& file) {
    // A line break or a bracket in a name would write a different file than the one asked
    // for, so such requests are refused rather than carried out.
    if (trim(section).empty() || trim(key).empty() || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value) || section.find(']') != std::string::npos ||
        key.find('=') != std::string::npos)
        return false;

    // A link is written through to the file it names, never replaced by a plain file.
    std::string target = file;
    struct stat own {};
    if (::lstat(file.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(file.c_str(), resolved) == nullptr)
            return false;
        target = resolved;
    }
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A read-only file is left as it is, as the platform's writer leaves it.
    if (exists && isReadOnlyMode(st.st_mode))
        return false;

    std::string content;
    if (fileExists(target)) {
        const auto existing = readWholeFile(target);
        if (!existing)
            return false;
        content = *existing;
    }
    auto lines = splitLines(content);
    const std::string newEntry = std::string(trim(key)) + "=" + value;
    const std::size_t header = findSection(lines, section);
    if (header == lines.size()) {
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = "\r\n";
        // Appended: GCC 12 at -O3 reports a false overlap in "[" + std::string (-Wrestrict).
        lines.push_back({std::string("[").append(trim(section)).append("]"), "\r\n"});
        lines.push_back({newEntry, "\r\n"});
    } else {
        const std::size_t end = sectionEnd(lines, header);
        std::size_t lastFilled = header;
        bool replaced = false;
        for (std::size_t i = header + 1; i < end && !replaced; ++i) {
            const auto found = entry(lines[i].text);
            if (found && equalIgnoringCase(found->key, key)) {
                lines[i].text = std::string(found->key) + "=" + value;
                replaced = true;
            }
            if (!trim(lines[i].text).empty())
                lastFilled = i;
        }
        if (!replaced) {
            if (lines[lastFilled].end.empty())
                lines[lastFilled].end = "\r\n";
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1),
                         Line{newEntry, "\r\n"});
        }
    }
    std::string out;
    for (const auto& line : lines)
        out += line.text + line.end;
    return replaceWholeFile(target, out);
}

} // namespace velmarin
