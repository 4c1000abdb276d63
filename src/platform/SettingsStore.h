#pragma once

#include <string>

namespace velmarin {

// The per-user settings store: text values addressed by application, section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // True on success.
    virtual bool saveSetting(const std::string& application, const std::string& section,
                             const std::string& key, const std::string& value) = 0;
    // defaultValue when the entry is missing.
    virtual std::string getSetting(const std::string& application, const std::string& section,
                                   const std::string& key,
                                   const std::string& defaultValue) const = 0;
};

} // namespace velmarin
