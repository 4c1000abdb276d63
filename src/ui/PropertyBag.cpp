/*
 * Keeps the property store as a vector of name and stored-text pairs, searched linearly with an
 * ASCII case-insensitive match. Each typed write turns its value into text once (decimal,
 * True/False, a 0x-prefixed eight-digit hex, or a C-escaped quoted string) and each typed read
 * parses that text back, raising error 380 when it does not parse. fromIni only splits lines into
 * names and raw values, so a malformed value surfaces later, when it is read with a type.
 */
#include "ui/PropertyBag.h"

#include "codec/NumberedError.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace velmarin {
namespace {

constexpr std::string_view kSection = "[Properties]";

// Only A to Z are folded, so every other byte must match exactly; names of different length never
// match.
bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// Carriage returns count as blank, so CRLF lines lose their trailing CR.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

[[noreturn]] void invalid(std::string_view what) {
    throw NumberedError(PropertyBag::kInvalidPropertyValue, "PropertyBag",
                        "Invalid property value: " + std::string(what));
}

// True only when the whole text is one number that fits T: "12a" stops early and "99999999999"
// overflows an int32, both giving false; an empty text is refused too.
template <class T> bool parseNumber(std::string_view text, T& out, int base) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out, base);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Quotes and backslashes get a backslash, newline, CR and tab their letter escapes, other control
// bytes and 0x7F a two-digit hex escape (byte 1 becomes \x01); all other bytes, those above 0x7F
// included, are copied as they are.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                // Four characters of the escape plus the terminator fill the buffer exactly.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Undoes quoted(); false on anything quoted() cannot have written.
bool unquoted(std::string_view stored, std::string& out) {
    if (stored.size() < 2 || stored.front() != '"' || stored.back() != '"') {
        return false;
    }
    stored = stored.substr(1, stored.size() - 2);
    out.clear();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        // quoted() escapes every quote, so a bare one inside means the text did not come from it.
        if (c == '"') {
            return false;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == stored.size()) {
            return false;
        }
        switch (stored[i]) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            unsigned value = 0;
            // Exactly two hex digits must follow x; for a stored \x4 the size check refuses the
            // read before substr runs short.
            if (i + 2 >= stored.size() || !parseNumber(stored.substr(i + 1, 2), value, 16)) {
                return false;
            }
            out += static_cast<char>(value);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

} // namespace

const std::string* PropertyBag::find(std::string_view name) const {
    for (const auto& [key, stored] : m_entries) {
        if (sameName(key, name)) {
            return &stored;
        }
    }
    return nullptr;
}

// Overwriting in place keeps a name at the position of its first write, the order toIni saves, and
// keeps that write's spelling of the name.
void PropertyBag::put(std::string_view name, std::string stored) {
    for (auto& [key, value] : m_entries) {
        if (sameName(key, name)) {
            value = std::move(stored);
            return;
        }
    }
    m_entries.emplace_back(std::string(name), std::move(stored));
}

void PropertyBag::remove(std::string_view name) {
    std::erase_if(m_entries, [&](const auto& entry) { return sameName(entry.first, name); });
}

std::int32_t PropertyBag::readInt(std::string_view name, std::int32_t defaultValue) const {
    const std::string* stored = find(name);
    if (stored == nullptr) {
        return defaultValue;
    }
    std::int32_t value = 0;
    // Base 10 and nothing else: "+5" and " 5" are refused, "-5" is read.
    if (!parseNumber(std::string_view(*stored), value, 10)) {
        invalid(std::string(name) + "=" + *stored);
    }
    return value;
}

bool PropertyBag::readBool(std::string_view name, bool defaultValue) const {
    const std::string* stored = find(name);
    if (stored == nullptr) {
        return defaultValue;
    }
    if (sameName(*stored, "True")) {
        return true;
    }
    if (!sameName(*stored, "False")) {
        invalid(std::string(name) + "=" + *stored);
    }
    return false;
}

Colour PropertyBag::readColour(std::string_view name, Colour defaultValue) const {
    const std::string* stored = find(name);
    if (stored == nullptr) {
        return defaultValue;
    }
    const std::string_view text = *stored;
    Colour value = 0;
    // The lowercase 0x prefix and at least one hex digit are required: "0x" alone and "FF" both
    // raise 380.
    if (text.size() <= 2 || text.substr(0, 2) != "0x" || !parseNumber(text.substr(2), value, 16)) {
        invalid(std::string(name) + "=" + *stored);
    }
    return value;
}

std::string PropertyBag::readText(std::string_view name, const std::string& defaultValue) const {
    const std::string* stored = find(name);
    if (stored == nullptr) {
        return defaultValue;
    }
    std::string value;
    if (!unquoted(*stored, value)) {
        invalid(std::string(name) + "=" + *stored);
    }
    return value;
}

void PropertyBag::writeInt(std::string_view name, std::int32_t value) {
    put(name, std::to_string(value));
}

void PropertyBag::writeInt(std::string_view name, std::int32_t value, std::int32_t defaultValue) {
    // Dropping the entry when it equals the default means a later read returns that same default,
    // so the round trip holds while the saved text stays short.
    value == defaultValue ? remove(name) : writeInt(name, value);
}

void PropertyBag::writeBool(std::string_view name, bool value) {
    put(name, value ? "True" : "False");
}

void PropertyBag::writeBool(std::string_view name, bool value, bool defaultValue) {
    value == defaultValue ? remove(name) : writeBool(name, value);
}

void PropertyBag::writeColour(std::string_view name, Colour value) {
    char hex[11];
    // Eight zero-padded upper-case hex digits: 255 is stored as 0x000000FF, ten characters plus
    // the terminator.
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(value));
    put(name, hex);
}

void PropertyBag::writeColour(std::string_view name, Colour value, Colour defaultValue) {
    value == defaultValue ? remove(name) : writeColour(name, value);
}

void PropertyBag::writeText(std::string_view name, std::string_view value) {
    put(name, quoted(value));
}

bool PropertyBag::contains(std::string_view name) const {
    return find(name) != nullptr;
}

std::vector<std::string> PropertyBag::names() const {
    std::vector<std::string> result;
    for (const auto& entry : m_entries) {
        result.push_back(entry.first);
    }
    return result;
}

std::string PropertyBag::toIni() const {
    std::string text = std::string(kSection) + "\n";
    for (const auto& [name, stored] : m_entries) {
        text += name + "=" + stored + "\n";
    }
    return text;
}

PropertyBag PropertyBag::fromIni(std::string_view text) {
    PropertyBag bag;
    int lineNumber = 0;
    while (!text.empty()) {
        // On a last line without a newline find gives npos, and the minimum takes the rest of the
        // text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        // Every section header is skipped, so entries under any section land in the same bag;
        // lineNumber still counts skipped lines, so messages give the real line.
        if (line.empty() || line.front() == ';' || line.front() == '[') {
            continue;
        }
        const std::size_t equals = line.find('=');
        // Splitting at the first '=' lets a value contain '='; trimming cannot harm a quoted text
        // because its spaces sit inside the quotes.
        const std::string_view name = trimmed(line.substr(0, std::min(equals, line.size())));
        if (equals == std::string_view::npos || name.empty()) {
            invalid("line " + std::to_string(lineNumber) + " \"" + std::string(line) + "\"");
        }
        // A repeated name overwrites the earlier value and keeps the first one's position.
        bag.put(name, std::string(trimmed(line.substr(equals + 1))));
    }
    return bag;
}

} // namespace velmarin
