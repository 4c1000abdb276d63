#pragma once

#include "codec/ManifestRules.h"
#include "update/ComponentSteps.h"
#include "update/UpdateContext.h"

#include <string>
#include <vector>

namespace velmarin {

// The update check driver: the kill switch and the patch notes at start, then the update
// check itself, which always ends in the launch of the game client.
class frmMainCheck {
public:
    // The application's default message-box title.
    static constexpr const char* kAppTitle = "Velmarin";

    frmMainCheck(UpdateContext& ctx, ComponentSteps& steps) : m_ctx(ctx), m_steps(steps) {}

    void startupConnect();
    void webPatchNotes_NavigateComplete(const std::string& url);
    [[noreturn]] void ShowOfflineNotice(const std::string& reason);
    [[noreturn]] void CheckForUpdates();

    std::string killSwitchUrl() const { return m_ctx.deployment.KillSwitchHost + "/check.dat"; }
    std::string patchNotesUrl() const {
        return m_ctx.deployment.WebHost + "/client/patchnotes/patchnotes.xml";
    }

private:
    // Steps up to the assets; returns where the check goes straight to the launch.
    void runCheck();
    bool serverAnswers();
    bool decodeManifest();
    void versionLoop(const std::vector<std::string>& sections);
    void checkComponent(const std::string& name);
    void repairComponent(const std::string& name, const std::string& destination,
                         const std::string& target, bool compressed, manifest::Probe probe);
    void assetsLoop(const std::vector<std::string>& assets);
    void stepProgress();
    std::string targetPath(const std::string& expression, const std::string& name) const;
    bool compressed(const std::string& section) const;
    void writeLogIfPossible(const std::string& message);
    void patchWhen(bool needed, std::string name, const std::string& target, bool compressed);

    UpdateContext& m_ctx;
    ComponentSteps& m_steps;
};

} // namespace velmarin
