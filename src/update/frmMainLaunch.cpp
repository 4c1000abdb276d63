/*
 * Ends a launcher run by starting the game client and exiting with the recorded status. The staff
 * password is kept in the per-user settings under the executable's base name. The launch button
 * goes straight to the update check unless the staff server is selected, in which case it goes
 * through staff authentication first.
 */
#include "update/frmMainLaunch.h"

#include "update/GameClient.h"
#include "update/frmMainCheck.h"
#include "update/frmMainServer.h"

#include <cstdlib>

namespace velmarin {

namespace {
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kStaffPasswordKey = "Vm";
} // namespace

void LaunchToolkit(UpdateContext& ctx) {
    ctx.view.lblDlPatchProgress().setVisible(false);
    ctx.view.lblCheckProgress().setCaption("Finished...Now Launching");
    // A client that cannot be started is not reported: the launcher's work is done either way.
    StartGameClient(ctx);
    // The status is the one the check left in the shared state.
    ctx.exit.endProgram(ctx.state.ExitStatus);
    std::abort(); // not reached: an exit that returned would go on with the check
}

std::string StoredStaffPassword(const UpdateContext& ctx) {
    return ctx.settings.getSetting(ctx.process.baseName(), kSettingsSection, kStaffPasswordKey, "");
}

void StoreStaffPassword(UpdateContext& ctx, const std::string& password) {
    ctx.settings.saveSetting(ctx.process.baseName(), kSettingsSection, kStaffPasswordKey, password);
}

bool StaffServerSelected(const frmMainState& state) {
    // Any server URL that contains "/client/beta" counts as the staff server.
    return state.ServerBaseUrl.find("/client/beta") != std::string::npos;
}

void frmMainLaunch::cmdLaunchVm_Click() {
    m_ctx.log.WriteLog("Launch button was pressed");
    m_ctx.view.cmdLaunchVm().setVisible(false);
    // Every press resets the update file name before either path reads it.
    m_ctx.state.UpdateFileName = "/Update.ini";
    m_ctx.log.WriteLog("Get a setting from somewhere");
    const std::string stored = StoredStaffPassword(m_ctx);

    if (!StaffServerSelected(m_ctx.state)) {
        m_check.CheckForUpdates();
    } else if (!stored.empty()) {
        m_server.AuthenticateStaff(stored, PasswordSource::Stored);
    } else {
        m_ctx.view.fmePassword().setVisible(true);
        m_ctx.view.txtPassword().setFocus();
    }
}

} // namespace velmarin
