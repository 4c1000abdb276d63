#pragma once

#include "platform/SettingsStore.h"
#include "platform/posix/PosixProfileStrings.h"

namespace velmarin {

// One INI file per application, "<application>.ini" in $XDG_CONFIG_HOME (default
// ~/.config), readable by its owner only.
class PosixSettingsStore : public SettingsStore {
public:
    // An empty folder means the XDG default.
    explicit PosixSettingsStore(std::string folder = {});

    bool saveSetting(const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value) override;
    std::string getSetting(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& defaultValue) const override;
    // "" when the application name cannot name a file.
    std::string settingsFile(const std::string& application) const;

private:
    std::string m_folder;
    PosixProfileStrings m_profiles;
};

} // namespace velmarin
