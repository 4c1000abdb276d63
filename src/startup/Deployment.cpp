#include "startup/Deployment.h"

#include "DeploymentDefaults.h"
#include "codec/NumberedError.h"
#include "codec/TextCompare.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace velmarin {
namespace {

// Large enough for any key or URL; the 254-character cut of ReadIniValue is for the
// launcher's own settings, not for these.
constexpr std::size_t kValueBuffer = 4096;

using KeyList = std::array<std::pair<const char*, std::string*>, 12>;

// Every key a deployment file may give, with the value of `deployment` it replaces.
KeyList keysOf(Deployment& deployment) {
    Deployment& d = deployment;
    return {{{"KillSwitchHost", &d.KillSwitchHost},
             {"WebHost", &d.WebHost},
             {"MainServer", &d.MainServer},
             {"StaffServer", &d.StaffServer},
             {"Mirror1", &d.Mirrors[0]},
             {"Mirror2", &d.Mirrors[1]},
             {"Mirror3", &d.Mirrors[2]},
             {"Mirror4", &d.Mirrors[3]},
             {"UpdateKey", &d.UpdateKey},
             {"ChecksumSalt", &d.ChecksumSalt},
             {"StaffSalt", &d.StaffSalt},
             {"ReleaseKey", &d.ReleaseKey}}};
}

[[noreturn]] void refuse(const std::string& file, const std::string& problem) {
    throw NumberedError::app(1, "readDeployment", file + ": " + problem);
}

// The file must have a [Deployment] section, and every key there must be one of keysOf, so that
// a mistyped file or key never leaves the built-in value in place unnoticed. Names compare
// as the profile reader compares them: trimmed, without regard to case.
void checkKeys(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        refuse(file, "the file cannot be read");
    Deployment names;
    const KeyList known = keysOf(names);
    bool found = false;
    bool inDeployment = false;
    std::size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string_view content = trimmed(line, " \t\r");
        if (content.starts_with('[')) {
            const std::string_view name = trimmed(content.substr(1, content.find(']') - 1), " \t");
            inDeployment = equalIgnoringCase(name, "Deployment");
            found = found || inDeployment;
            continue;
        }
        const std::size_t equals = content.find('=');
        if (!inDeployment || equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(content.substr(0, equals), " \t");
        if (std::none_of(known.begin(), known.end(),
                         [&](const auto& entry) { return equalIgnoringCase(key, entry.first); }))
            refuse(file, "line " + std::to_string(number) + ": unknown key \"" + std::string(key) +
                             "\" in [Deployment]");
    }
    if (in.bad())
        refuse(file, "the file cannot be read");
    if (!found)
        refuse(file, "the file has no [Deployment] section");
}

} // namespace

Deployment builtInDeployment() {
    return Deployment{VELMARIN_DEPLOY_KILL_SWITCH_HOST,
                      VELMARIN_DEPLOY_WEB_HOST,
                      VELMARIN_DEPLOY_MAIN_SERVER,
                      VELMARIN_DEPLOY_STAFF_SERVER,
                      {VELMARIN_DEPLOY_MIRROR1, VELMARIN_DEPLOY_MIRROR2, VELMARIN_DEPLOY_MIRROR3,
                       VELMARIN_DEPLOY_MIRROR4},
                      VELMARIN_DEPLOY_UPDATE_KEY,
                      VELMARIN_DEPLOY_CHECKSUM_SALT,
                      VELMARIN_DEPLOY_STAFF_SALT,
                      VELMARIN_DEPLOY_RELEASE_KEY};
}

Deployment readDeployment(const ProfileStrings& profiles, const std::string& overrideFile) {
    Deployment deployment = builtInDeployment();
    if (overrideFile.empty())
        return deployment;
    // A mistyped file name must not quietly send the launcher to the built-in hosts.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(overrideFile, ec);
    if (!std::filesystem::exists(status))
        throw NumberedError::runtime(err::FileNotFound, "readDeployment");
    if (!std::filesystem::is_regular_file(status))
        refuse(overrideFile, "the file cannot be read: it is no file");
    checkKeys(overrideFile);
    for (const auto& [key, value] : keysOf(deployment)) {
        std::string given = profiles.getString("Deployment", key, "", overrideFile, kValueBuffer);
        if (!given.empty())
            *value = std::move(given);
    }
    return deployment;
}

Deployment deploymentFromEnvironment(const ProfileStrings& profiles) {
    const char* file = std::getenv("VELMARIN_DEPLOYMENT");
    return readDeployment(profiles, file ? file : "");
}

} // namespace velmarin
