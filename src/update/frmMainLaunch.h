#pragma once

#include "update/UpdateContext.h"

#include <string>

namespace velmarin {

class frmMainCheck;
class frmMainServer;

// The launch step: starts the game client with AppDataFolder as its whole parameter text and
// ends the launcher, whatever the shell answered.
[[noreturn]] void LaunchToolkit(UpdateContext& ctx);

// The stored staff password of the per-user settings store; "" when there is none.
std::string StoredStaffPassword(const UpdateContext& ctx);
void StoreStaffPassword(UpdateContext& ctx, const std::string& password);

// Whether ServerBaseUrl names the staff server.
bool StaffServerSelected(const frmMainState& state);

// The launch button.
class frmMainLaunch {
public:
    frmMainLaunch(UpdateContext& ctx, frmMainServer& server, frmMainCheck& check)
        : m_ctx(ctx), m_server(server), m_check(check) {}

    void cmdLaunchVm_Click();

private:
    UpdateContext& m_ctx;
    frmMainServer& m_server;
    frmMainCheck& m_check;
};

} // namespace velmarin
