#pragma once

#include "platform/SettingsStore.h"

#include <string>

namespace velmarin {

// The classic per-user settings store, one string value per key in the key
// HKCU\Software\VB and VBA Program Settings\<application>\<section>, where earlier versions
// of the launcher left them.
class Win32SettingsStore : public SettingsStore {
public:
    bool saveSetting(const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value) override;
    std::string getSetting(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& defaultValue) const override;
    // The key below HKEY_CURRENT_USER; "" when a name is empty.
    static std::string keyPath(const std::string& application, const std::string& section);
};

} // namespace velmarin
