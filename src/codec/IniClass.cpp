/*
 * Keeps an INI document in memory as an ordered table of sections, each an ordered table of keys,
 * and moves it between text, files and callers. Files and strings all pass through parse, which
 * either replaces the document or merges into it. OutputINI renders the document back to text, and
 * SaveINI writes that text through a staged file. Failures surface as NumberedError with the
 * classic runtime numbers, and fileError classifies file failures from the empty name, the parent
 * folder and the errno of the open. The case mode is passed to the section table only by NewINI
 * and parse, so a change to CaseSensitive applies from the next of those calls.
 */
#include "codec/IniClass.h"

#include "codec/ErrnoNumbers.h"
#include "codec/NumberedError.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace velmarin {

namespace fs = std::filesystem;

namespace {

// The classic error for a file that could not be opened or written; `openErrno` is errno
// right after the failed open, 0 when nothing was opened.
NumberedError fileError(const std::string& filename, const char* source, int openErrno = 0) {
    // Checked first, since an empty name has no parent folder to test.
    if (filename.empty()) {
        return NumberedError::runtime(err::BadFileNameOrNumber, source);
    }
    std::error_code ec;
    const fs::path parent = fs::path(filename).parent_path();
    // A parent that is missing, is not a folder, or cannot be checked (is_directory then reports
    // false) yields 76. A bare file name has an empty parent and skips this test.
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        return NumberedError::runtime(err::PathNotFound, source);
    }
    // The folder test has passed, so errno is mapped as a file in an existing folder; without an
    // errno the generic 75 is used.
    return NumberedError::runtime(
        openErrno != 0 ? errnoErrorNumber(openErrno, true) : err::PathFileAccessError, source);
}

} // namespace

// Folds section names, which is the same argument NewINI passes while m_caseSensitive is false.
IniClass::IniClass() : m_sections(true) {}

void IniClass::NewINI() {
    // Rebuilding the table is where a changed CaseSensitive takes effect.
    m_sections = Sections(!m_caseSensitive);
}

std::string IniClass::readFile(const std::string& filename, const char* source) {
    std::error_code ec;
    // A folder cannot be read as a file and is classified like any name that cannot be opened.
    if (filename.empty() || fs::is_directory(filename, ec)) {
        throw fileError(filename, source);
    }
    // Cleared so that the value read after a failed open belongs to that open.
    errno = 0;
    std::ifstream in(filename, std::ios::binary);
    if (!in) {
        const int openErrno = errno;
        // A file that exists but will not open is an error; only a missing file is created.
        if (fs::exists(filename, ec)) {
            throw fileError(filename, source, openErrno);
        }
        // The classic binary open creates a missing file; callers find it empty afterwards.
        errno = 0;
        std::ofstream create(filename, std::ios::binary);
        if (!create) {
            throw fileError(filename, source, errno);
        }
        return {};
    }
    std::ostringstream data;
    data << in.rdbuf();
    // bad() marks a failed read; stopping at the end of the file does not set it.
    if (in.bad()) {
        throw NumberedError::runtime(err::DeviceIoError, source);
    }
    return data.str();
}

void IniClass::OpenINI(const std::string& Filename, bool CommentMode) {
    // readFile runs before parse, so a failed read throws before NewINI clears the document.
    parse(readFile(Filename, "OpenINI"), CommentMode, true);
}

void IniClass::InsertINI(const std::string& Filename, bool CommentMode) {
    parse(readFile(Filename, "InsertINI"), CommentMode, false);
}

void IniClass::InputINI(const std::string& Data, bool CommentMode) {
    parse(Data, CommentMode, true);
}

void IniClass::InsertData(const std::string& Data, bool CommentMode) {
    parse(Data, CommentMode, false);
}

void IniClass::parse(const std::string& data, bool commentMode, bool replace) {
    if (replace) {
        NewINI();
    } else {
        // Merging keeps the existing table but passes it the current case mode.
        m_sections.setFoldCase(!m_caseSensitive);
    }
    Keys* current = nullptr;
    std::string line;
    std::size_t start = 0;
    // Using <= lets the text after the last newline form a line. A final newline adds one empty
    // line, which is skipped, and empty data runs once with an empty line.
    while (start <= data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            end = data.size();
        }
        line.clear();
        // Carriage returns are dropped anywhere in the line, so CR LF and LF endings parse alike.
        for (std::size_t i = start; i < end; ++i) {
            if (data[i] != '\r') {
                line.push_back(data[i]);
            }
        }
        start = end + 1;

        // With commentMode, only a '#' in the first column marks a comment; without it, such lines
        // parse like any other.
        if (line.empty() || (commentMode && line.front() == '#')) {
            continue;
        }
        // A header needs brackets at both ends and nothing is trimmed, so "[]" names a section
        // with an empty name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            current = &m_sections.findOrAppend(line.substr(1, line.size() - 2));
            continue;
        }
        // The line is split at the first '=', so "a=b=c" stores key a with value b=c, and neither
        // side is trimmed.
        const std::size_t eq = line.find('=');
        // Lines without '=' and keys before the first section header are dropped.
        if (eq == std::string::npos || current == nullptr) {
            continue;
        }
        // A repeated key moves to the end with the later value.
        current->append(line.substr(0, eq), line.substr(eq + 1));
    }
}

std::string IniClass::ReadKey(const std::string& Section, const std::string& KeyName) const {
    const Keys* keys = m_sections.find(Section);
    // A missing section or key reads as "", the same as an empty value; KeyExists tells them
    // apart.
    if (keys == nullptr) {
        return {};
    }
    const std::string* value = keys->find(KeyName);
    return value == nullptr ? std::string() : *value;
}

void IniClass::WriteKey(const std::string& Section, const std::string& KeyName,
                        const std::string& Data) {
    // A missing section or key is appended at the end, in document order.
    m_sections.findOrAppend(Section).findOrAppend(KeyName) = Data;
}

std::string IniClass::KeyData(const std::string& Section, const std::string& KeyName) const {
    return ReadKey(Section, KeyName);
}

void IniClass::KeyData(const std::string& Section, const std::string& KeyName,
                       const std::string& NewData) {
    WriteKey(Section, KeyName, NewData);
}

std::string IniClass::ReadKeyEscaped(const std::string& Section, const std::string& KeyName) const {
    return unescape(ReadKey(Section, KeyName));
}

void IniClass::WriteKeyEscaped(const std::string& Section, const std::string& KeyName,
                               const std::string& Data) {
    WriteKey(Section, KeyName, escape(Data));
}

std::string IniClass::KeyDataEscaped(const std::string& Section, const std::string& KeyName) const {
    return ReadKeyEscaped(Section, KeyName);
}

void IniClass::KeyDataEscaped(const std::string& Section, const std::string& KeyName,
                              const std::string& NewData) {
    WriteKeyEscaped(Section, KeyName, NewData);
}

bool IniClass::KeyExists(const std::string& Section, const std::string& KeyName) const {
    const Keys* keys = m_sections.find(Section);
    return keys != nullptr && keys->find(KeyName) != nullptr;
}

void IniClass::KeyExists(const std::string& Section, const std::string& KeyName, bool NewExists) {
    if (NewExists) {
        // Adds only what is missing; no value is assigned here.
        m_sections.findOrAppend(Section).findOrAppend(KeyName);
    } else if (Keys* keys = m_sections.find(Section)) {
        keys->erase(KeyName);
    }
}

bool IniClass::SectionExists(const std::string& Section) const {
    return m_sections.find(Section) != nullptr;
}

void IniClass::SectionExists(const std::string& Section, bool NewExists) {
    if (NewExists) {
        m_sections.findOrAppend(Section);
    } else {
        // Unlike RemoveSection, removing a missing section is not an error here.
        m_sections.erase(Section);
    }
}

// One template serves const and non-const callers: auto& deduces const Keys& for GetSection and
// Keys& for EmptySection and RemoveKey.
template <class Table>
auto& IniClass::existingSection(Table& sections, const std::string& section, const char* source) {
    auto* keys = sections.find(section);
    if (keys == nullptr) {
        throw NumberedError::runtime(err::SubscriptOutOfRange, source);
    }
    return *keys;
}

std::vector<std::string> IniClass::GetSection(const std::string& Section) const {
    const Keys& keys = existingSection(m_sections, Section, "GetSection");
    std::vector<std::string> names;
    names.reserve(keys.size());
    // Only key names are returned, in document order.
    keys.forEach([&](const Keys::Entry& entry) { names.push_back(entry.name); });
    return names;
}

void IniClass::EmptySection(const std::string& Section) {
    existingSection(m_sections, Section, "EmptySection").clear();
}

void IniClass::RemoveKey(const std::string& Section, const std::string& KeyName) {
    // erase reports whether a key was removed, so a missing key raises 9 just as a missing section
    // does.
    if (!existingSection(m_sections, Section, "RemoveKey").erase(KeyName)) {
        throw NumberedError::runtime(err::SubscriptOutOfRange, "RemoveKey");
    }
}

void IniClass::RemoveSection(const std::string& Section) {
    if (!m_sections.erase(Section)) {
        throw NumberedError::runtime(err::SubscriptOutOfRange, "RemoveSection");
    }
}

std::string IniClass::OutputINI() const {
    std::string text;
    m_sections.forEach([&](const Sections::Entry& section) {
        // Line breaks go between lines and never after the last one. Section A with x=1 followed
        // by an empty section B gives [A], CR LF, x=1, CR LF, [B].
        if (!text.empty()) {
            text += "\r\n";
        }
        text += '[';
        text += section.name;
        text += ']';
        section.value.forEach([&](const Keys::Entry& key) {
            text += "\r\n";
            text += key.name;
            text += '=';
            text += key.value;
        });
    });
    return text;
}

void IniClass::SaveINI(const std::string& Filename, FileStager& files) const {
    std::error_code ec;
    // Rejected before staging, so no staged file is created for an empty name or a folder.
    if (Filename.empty() || fs::is_directory(Filename, ec)) {
        throw fileError(Filename, "SaveINI");
    }
    const std::string text = OutputINI();
    try {
        const std::unique_ptr<StagedFile> file = files.stageFile(Filename);
        file->write(text);
        // commit is reached only after the whole text has been written.
        file->commit();
    } catch (const NumberedError& error) {
        // Keeps the staging failure's number and description but reports it under SaveINI.
        throw NumberedError(error.number(), "SaveINI", error.description());
    }
}

std::int16_t IniClass::KeyCount(const std::string& sSection) const {
    const Keys* keys = m_sections.find(sSection);
    if (keys == nullptr) {
        return 0;
    }
    // Compared as size_t before narrowing; otherwise 32768 keys would wrap to a negative count.
    if (keys->size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
        throw NumberedError::runtime(err::Overflow, "KeyCount");
    }
    return static_cast<std::int16_t>(keys->size());
}

std::string IniClass::SectionByIndex(std::int16_t Index) const {
    // A negative index never reaches at, and a null result from at also gives "".
    const Sections::Entry* entry =
        Index < 0 ? nullptr : m_sections.at(static_cast<std::size_t>(Index));
    return entry == nullptr ? std::string() : entry->name;
}

std::vector<std::string> IniClass::SectionNames() const {
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    m_sections.forEach([&names](const Sections::Entry& entry) { names.push_back(entry.name); });
    return names;
}

// Every backslash is doubled and each special character becomes a backslash and a letter or quote,
// so no output puts a digit after a backslash and unescape(escape(s)) gives back s.
std::string IniClass::escape(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '"':
            out += "\\\"";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string IniClass::unescape(const std::string& escaped) {
    std::string out;
    out.reserve(escaped.size());
    // Set by a backslash; the next character is then read as the escape code.
    bool afterBackslash = false;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (!afterBackslash) {
            if (c == '\\') {
                afterBackslash = true;
            } else {
                out += c;
            }
            continue;
        }
        afterBackslash = false;
        switch (c) {
        case '\\':
            out += '\\';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '"':
            out += '"';
            break;
        default:
            if (c >= '0' && c <= '9') {
                // Up to three digits name a character code; anything else there yields nothing.
                const std::size_t count = std::min<std::size_t>(3, escaped.size() - i);
                int code = 0;
                bool number = true;
                for (std::size_t k = 0; k < count; ++k) {
                    const char d = escaped[i + k];
                    number = number && d >= '0' && d <= '9';
                    code = code * 10 + (d - '0');
                }
                if (number && code <= 255) {
                    out += static_cast<char>(static_cast<unsigned char>(code));
                }
                // All examined characters are consumed even when nothing results. A backslash, 9
                // and x at the end of the text drops both 9 and x, a backslash and 300 yields
                // nothing because 300 exceeds 255, and a backslash and 065 gives A.
                i += count - 1;
            } else {
                // An unknown escape keeps its backslash, while a lone backslash at the very end is
                // dropped.
                out += '\\';
                out += c;
            }
        }
    }
    return out;
}

} // namespace velmarin
