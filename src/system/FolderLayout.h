#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmarin {

// The launcher's two folder trees, with paths built from them using the platform's separator.
struct FolderLayout {
    char separator = '/';
    std::string installPath;   // folder of the launcher's executable, no trailing separator
    std::string appDataFolder; // the launcher's data folder

    std::string underInstall(std::initializer_list<std::string_view> names) const {
        return join(installPath, names);
    }
    std::string underAppData(std::initializer_list<std::string_view> names) const {
        return join(appDataFolder, names);
    }
    std::string globalSettingsFile() const { return underInstall({"Data", "GlobalSettings.ini"}); }

    std::string join(std::string base, std::initializer_list<std::string_view> names) const {
        for (std::string_view name : names) {
            base += separator;
            base += name;
        }
        return base;
    }
};

} // namespace velmarin
