#include "platform/posix/PosixSettingsStore.h"

#include "platform/posix/PosixFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarin {
namespace {

std::string defaultFolder() {
    std::string folder = environmentValue("XDG_CONFIG_HOME");
    if (!folder.empty() && folder.front() == '/')
        return folder;
    const std::string home = environmentValue("HOME");
    return home.empty() ? std::string() : home + "/.config";
}

// The reader trims blanks and removes one pair of quotes; a value that would lose either is
// stored inside a pair of quotes of its own so that it reads back as it was saved.
std::string quotedWhereNeeded(const std::string& value) {
    const auto special = [](char c) {
        return c == ' ' || c == '\t' || c == '"' || c == '\'';
    };
    if (!value.empty() && (special(value.front()) || special(value.back())))
        return '"' + value + '"';
    return value;
}

} // namespace

PosixSettingsStore::PosixSettingsStore(std::string folder)
    : m_folder(folder.empty() ? defaultFolder() : std::move(folder)) {}

std::string PosixSettingsStore::settingsFile(const std::string& application) const {
    if (m_folder.empty() || application.empty() || application == "." || application == ".." ||
        application.find('/') != std::string::npos)
        return {};
    return m_folder + "/" + application + ".ini";
}

bool PosixSettingsStore::saveSetting(const std::string& application, const std::string& section,
                                     const std::string& key, const std::string& value) {
    const std::string file = settingsFile(application);
    if (file.empty() || !createFolders(m_folder, 0700))
        return false;
    // Created empty with owner-only bits first: the writer keeps an existing file's bits, so
    // the settings are never readable by others, not even for a moment.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool privateBits = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return privateBits && m_profiles.writeString(section, key, quotedWhereNeeded(value), file);
}

std::string PosixSettingsStore::getSetting(const std::string& application,
                                           const std::string& section, const std::string& key,
                                           const std::string& defaultValue) const {
    const std::string file = settingsFile(application);
    if (file.empty())
        return defaultValue;
    return m_profiles.getString(section, key, defaultValue, file, 65536);
}

} // namespace velmarin
