/*
 * Keeps the hand-off memory in the launcher's own settings, under the process base name.
 */
#include "update/LauncherHandOff.h"

#include "codec/ManifestRules.h"

namespace velmarin {
namespace {

constexpr const char* kSettingsSection = "Settings";

} // namespace

void RememberLauncherHandOff(UpdateContext& ctx, const std::string& version) {
    ctx.settings.saveSetting(ctx.process.baseName(), kSettingsSection, kLauncherHandOffKey,
                             version);
}

bool LauncherHandOffAllowed(UpdateContext& ctx, const std::string& version) {
    const std::string handedOver =
        ctx.settings.getSetting(ctx.process.baseName(), kSettingsSection, kLauncherHandOffKey, "");
    // No stored version means no hand-off is pending, so any offer passes.
    if (handedOver.empty())
        return true;
    // Example: stored "1.2" with "1.3" offered clears the memory and passes; "1.2" offered is
    // logged and refused.
    if (handedOver != version) {
        RememberLauncherHandOff(ctx, "");
        return true;
    }
    ctx.log.WriteLog(std::string("Skipping ") + manifest::kLauncherName + " " + version +
                     " - it did not take over from this launcher last time");
    return false;
}

} // namespace velmarin
