#pragma once

#include <filesystem>
#include <string>

namespace velmarin {

// The process-wide texts that every layer reads: each is set once at start-up and never
// changed afterwards.
struct ProcessTexts {
    // Folder of the launcher's executable, without a trailing separator.
    std::string InstallPath;
    // Base name (no extension) of the toolkit's game client executable.
    std::string ClientExeName;
    // The launcher's data folder (profiles, temporary data); the client's command line.
    std::string AppDataFolder;
};

inline constexpr char kPathSeparator =
    static_cast<char>(std::filesystem::path::preferred_separator);

// folder + separator + name.
inline std::string joinPath(const std::string& folder, const std::string& name) {
    return folder + kPathSeparator + name;
}

// The toolkit's global settings file below the install path.
inline std::string globalSettingsFile(const ProcessTexts& texts) {
    return joinPath(joinPath(texts.InstallPath, "Data"), "GlobalSettings.ini");
}

} // namespace velmarin
