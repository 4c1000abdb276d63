#pragma once

#include "update/UpdateContext.h"

#include <string>

namespace velmarin {

class frmMainCheck;

// Where a staff password came from: typed into the password frame, or the stored one.
enum class PasswordSource { Typed, Stored };

// The server choice (lblServerSelect) and the staff sign-in (fmePassword).
class frmMainServer {
public:
    // More accepted OK presses than this and the staff server is no longer contacted.
    static constexpr int kMaxLoginAttempts = 3;

    frmMainServer(UpdateContext& ctx, frmMainCheck& check) : m_ctx(ctx), m_check(check) {}

    // Index 0 selects the main server, 1 the staff server; any other index does nothing.
    void lblServerSelect_Click(int index);

    void cmdPasswordOK_Click();
    // Enter (13) is swallowed (set to 0) and acts as OK.
    void txtPassword_KeyPress(int& keyAscii);
    void lblClosePassword_Click();

    // Checks the password against the staff server's digest and, when it matches, runs the
    // update check (which does not return).
    void AuthenticateStaff(const std::string& password, PasswordSource source);

private:
    // The staff server gave no usable answer: says so, and keeps the password and the attempt.
    void staffServerUnreachable(const std::string& reason, PasswordSource source);

    UpdateContext& m_ctx;
    frmMainCheck& m_check;
};

} // namespace velmarin
