#pragma once

#include <cstddef>
#include <string>

namespace velmarin {

// The platform's profile-string reader and writer for INI files, with the classic semantics:
// section and key compare without regard to case, blanks around names and values are
// trimmed, one pair of surrounding quotes is removed from a value, the writer creates the
// file and the section as needed and keeps the rest of the file as it was.
class ProfileStrings {
public:
    virtual ~ProfileStrings() = default;
    // Copies at most bufferSize - 1 characters of the value; a missing file, section or key
    // gives defaultValue (cut the same way).
    virtual std::string getString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue, const std::string& file,
                                  std::size_t bufferSize) const = 0;
    // True on success.
    virtual bool writeString(const std::string& section, const std::string& key,
                             const std::string& value, const std::string& file) = 0;
};

// One value of an INI file: "" when the file, section or key is missing; at most 254
// characters.
inline std::string ReadIniValue(const ProfileStrings& profiles, const std::string& section,
                                const std::string& key, const std::string& file) {
    return profiles.getString(section, key, "", file, 255);
}

// Writes one value; non-zero on success.
inline short WriteIniValue(ProfileStrings& profiles, const std::string& section,
                           const std::string& key, const std::string& value,
                           const std::string& file) {
    return profiles.writeString(section, key, value, file) ? 1 : 0;
}

} // namespace velmarin
