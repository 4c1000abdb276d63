#pragma once

#include "codec/OrderedTable.h"
#include "codec/StagedFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmarin {

// One INI document in memory: sections in document order, each with its keys in order.
// Section names compare without regard to case unless `CaseSensitive` was set when the
// section table was created (or was still empty); key names always compare exactly. Values
// are stored as given; only the *Escaped operations escape or unescape.
class IniClass {
public:
    IniClass();

    void NewINI();
    // Replaces the document with the file's contents. A missing file is created empty.
    // Raises NumberedError (52 empty name, 76 path not found, 70 permission denied, 75
    // path/file access error, 57 read failure) when the file cannot be read, and then leaves
    // the document as it was.
    void OpenINI(const std::string& Filename, bool CommentMode = false);
    // Merges the file's contents into the document; failures as OpenINI.
    void InsertINI(const std::string& Filename, bool CommentMode = false);
    void InputINI(const std::string& Data, bool CommentMode = false);
    void InsertData(const std::string& Data, bool CommentMode = false);

    std::string ReadKey(const std::string& Section, const std::string& KeyName) const;
    void WriteKey(const std::string& Section, const std::string& KeyName, const std::string& Data);
    std::string KeyData(const std::string& Section, const std::string& KeyName) const;
    void KeyData(const std::string& Section, const std::string& KeyName,
                 const std::string& NewData);

    std::string ReadKeyEscaped(const std::string& Section, const std::string& KeyName) const;
    void WriteKeyEscaped(const std::string& Section, const std::string& KeyName,
                         const std::string& Data);
    std::string KeyDataEscaped(const std::string& Section, const std::string& KeyName) const;
    void KeyDataEscaped(const std::string& Section, const std::string& KeyName,
                        const std::string& NewData);

    bool KeyExists(const std::string& Section, const std::string& KeyName) const;
    void KeyExists(const std::string& Section, const std::string& KeyName, bool NewExists);
    bool SectionExists(const std::string& Section) const;
    void SectionExists(const std::string& Section, bool NewExists);

    // These raise NumberedError 9 (subscript out of range) for a missing section or key and
    // leave the document unchanged.
    std::vector<std::string> GetSection(const std::string& Section) const;
    void EmptySection(const std::string& Section);
    void RemoveKey(const std::string& Section, const std::string& KeyName);
    void RemoveSection(const std::string& Section);

    // Sections as "[name]", keys as "name=value", lines joined by CR LF, no final line end.
    std::string OutputINI() const;
    // Writes OutputINI to the file through `files`' staged file, so a failed write leaves the
    // old file whole. Raises NumberedError (52, 76, 70, 61, 75, 57) on failure.
    void SaveINI(const std::string& Filename, FileStager& files) const;

    bool CaseSensitive() const { return m_caseSensitive; }
    void CaseSensitive(bool NewMode) { m_caseSensitive = NewMode; }

    // Number of keys of the section; 0 when it is missing. Raises 6 (overflow) past 32767.
    std::int16_t KeyCount(const std::string& sSection) const;
    // Name of the section at a 0-based position in document order; "" when out of range.
    std::string SectionByIndex(std::int16_t Index) const;
    // Every section name in document order.
    std::vector<std::string> SectionNames() const;

    static std::string escape(const std::string& raw);
    static std::string unescape(const std::string& escaped);

private:
    using Keys = OrderedTable<std::string>;
    using Sections = OrderedTable<Keys>;

    void parse(const std::string& data, bool commentMode, bool replace);
    static std::string readFile(const std::string& filename, const char* source);
    // The named section's keys; raises 9 when the section is missing.
    template <class Table>
    static auto& existingSection(Table& sections, const std::string& section, const char* source);

    bool m_caseSensitive = false;
    Sections m_sections;
};

} // namespace velmarin
