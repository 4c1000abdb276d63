#pragma once

#include "ui/Colour.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmarin {

// The host's property store for a control: named values, read when an instance is loaded and
// written when it is saved, kept in the order they were written. Names compare without regard
// to case. Saved as INI text, one "Name=value" line each; texts are quoted with C-style escapes.
//
// A read of an absent name gives the default; a value that cannot be read as the requested
// type raises error 380 "Invalid property value" naming the property. A write with a default
// leaves the name out (and drops an earlier value) when the value equals the default.
class PropertyBag {
public:
    static constexpr std::int32_t kInvalidPropertyValue = 380;

    std::int32_t readInt(std::string_view name, std::int32_t defaultValue) const;
    bool readBool(std::string_view name, bool defaultValue) const;
    Colour readColour(std::string_view name, Colour defaultValue) const;
    std::string readText(std::string_view name, const std::string& defaultValue) const;

    void writeInt(std::string_view name, std::int32_t value);
    void writeInt(std::string_view name, std::int32_t value, std::int32_t defaultValue);
    void writeBool(std::string_view name, bool value);
    void writeBool(std::string_view name, bool value, bool defaultValue);
    void writeColour(std::string_view name, Colour value);
    void writeColour(std::string_view name, Colour value, Colour defaultValue);
    void writeText(std::string_view name, std::string_view value);

    void remove(std::string_view name);
    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;

    std::string toIni() const;
    // Raises error 380 on a line that is not a section, a comment, blank or "Name=value".
    static PropertyBag fromIni(std::string_view text);

private:
    const std::string* find(std::string_view name) const;
    void put(std::string_view name, std::string stored);

    std::vector<std::pair<std::string, std::string>> m_entries;
};

} // namespace velmarin
