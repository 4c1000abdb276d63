#include "startup/Deployment.h"

#include "DeploymentDefaults.h"
#include "codec/NumberedError.h"

#include <cstdlib>
#include <filesystem>

namespace velmarin {
namespace {

// Large enough for any key or URL; the 254-character cut of ReadIniValue is for the
// launcher's own settings, not for these.
constexpr std::size_t kValueBuffer = 4096;

void overrideWith(const ProfileStrings& profiles, const std::string& file, const char* key,
                  std::string& value) {
    std::string given = profiles.getString("Deployment", key, "", file, kValueBuffer);
    if (!given.empty())
        value = std::move(given);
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
                      VELMARIN_DEPLOY_STAFF_SALT};
}

Deployment readDeployment(const ProfileStrings& profiles, const std::string& overrideFile) {
    Deployment deployment = builtInDeployment();
    if (overrideFile.empty())
        return deployment;
    // A mistyped file name must not quietly send the launcher to the built-in hosts.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(overrideFile, ec))
        throw NumberedError::runtime(err::FileNotFound, "readDeployment");
    overrideWith(profiles, overrideFile, "KillSwitchHost", deployment.KillSwitchHost);
    overrideWith(profiles, overrideFile, "WebHost", deployment.WebHost);
    overrideWith(profiles, overrideFile, "MainServer", deployment.MainServer);
    overrideWith(profiles, overrideFile, "StaffServer", deployment.StaffServer);
    for (std::size_t i = 0; i < deployment.Mirrors.size(); ++i)
        overrideWith(profiles, overrideFile, ("Mirror" + std::to_string(i + 1)).c_str(),
                     deployment.Mirrors[i]);
    overrideWith(profiles, overrideFile, "UpdateKey", deployment.UpdateKey);
    overrideWith(profiles, overrideFile, "ChecksumSalt", deployment.ChecksumSalt);
    overrideWith(profiles, overrideFile, "StaffSalt", deployment.StaffSalt);
    return deployment;
}

Deployment deploymentFromEnvironment(const ProfileStrings& profiles) {
    const char* file = std::getenv("VELMARIN_DEPLOYMENT");
    return readDeployment(profiles, file ? file : "");
}

} // namespace velmarin
