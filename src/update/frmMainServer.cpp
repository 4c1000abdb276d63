/*
 * Handles the server choice and the staff password dialog. Choosing a label restyles both labels,
 * repoints ServerBaseUrl and saves the choice to the global settings file. A password, typed or
 * stored, is checked against the auth.vmd answer of the selected server using the MD5 of the
 * password plus the staff salt. Success stores the password and runs the update check. Rejection
 * clears the stored password and reopens the frame, and an unreachable server gives the attempt
 * back. Only typed tries are counted, and every try is refused once the count passes the limit.
 */
#include "update/frmMainServer.h"

#include "codec/NumberedError.h"
#include "codec/TextCompare.h"
#include "codec/clsMD5.h"
#include "update/frmMainCheck.h"
#include "update/frmMainLaunch.h"

#include <algorithm>
#include <cctype>

namespace velmarin {

namespace {

constexpr const char* kStaffTitle = "Staff Server";

// How a server label looks when chosen or not; the chosen one is larger and sits slightly higher.
struct LabelStyle {
    bool bold;
    int size;
    int top;
    std::uint32_t colour;
};
constexpr LabelStyle kSelected{true, 10, 2080, 0x80FF80};
constexpr LabelStyle kNotSelected{false, 8, 2115, 0xF7F7F7};

void applyStyle(LabelControl& label, const LabelStyle& style) {
    label.setFontBold(style.bold);
    label.setFontSize(style.size);
    label.setTop(style.top);
    label.setForeColor(style.colour);
}

} // namespace

void frmMainServer::lblServerSelect_Click(int index) {
    // Index 2 is the separator label: it is moved by a choice but is never chosen itself.
    if (index != 0 && index != 1)
        return; // the separator
    frmMainView& view = m_ctx.view;
    const bool staff = index == 1;
    applyStyle(view.lblServerSelect(index), kSelected);
    applyStyle(view.lblServerSelect(staff ? 0 : 1), kNotSelected);
    view.lblServerSelect(2).setLeft(staff ? 6140 : 6240);
    m_ctx.state.ServerBaseUrl = staff ? m_ctx.deployment.StaffServer : m_ctx.deployment.MainServer;
    // A read-only settings file is not reported: the choice still holds for this run.
    WriteIniValue(m_ctx.profiles, "Startup Options", "Host", staff ? "Staff Server" : "Main Server",
                  globalSettingsFile(m_ctx.texts));
}

void frmMainServer::cmdPasswordOK_Click() {
    const std::string password = m_ctx.view.txtPassword().text();
    // An empty box does nothing and costs no attempt.
    if (password.empty())
        return;
    // One byte wide: held at its maximum rather than wrapping back under the limit.
    if (m_ctx.state.LoginAttempts < 255)
        ++m_ctx.state.LoginAttempts;
    AuthenticateStaff(password, PasswordSource::Typed);
}

void frmMainServer::txtPassword_KeyPress(int& keyAscii) {
    // Enter (13) is swallowed by zeroing the key and then acts as the OK button.
    if (keyAscii != 13)
        return;
    keyAscii = 0;
    cmdPasswordOK_Click();
}

void frmMainServer::lblClosePassword_Click() {
    m_ctx.view.fmePassword().setVisible(false);
    m_ctx.view.txtPassword().setText("");
    m_ctx.view.cmdLaunchVm().setVisible(true);
}

void frmMainServer::staffServerUnreachable(const std::string& reason, PasswordSource source) {
    frmMainView& view = m_ctx.view;
    // The password was never judged, so the attempt does not count.
    if (source == PasswordSource::Typed && m_ctx.state.LoginAttempts > 0 &&
        m_ctx.state.LoginAttempts < 255)
        --m_ctx.state.LoginAttempts;
    view.MsgBox("Could not contact the staff server. Please try again later.\r\n\r\nError: " +
                    reason,
                mb::OKOnly | mb::Critical, kStaffTitle);
    // A typed password reopens its frame for another try; a stored one had no frame, so the launch
    // button returns instead.
    if (source == PasswordSource::Typed)
        view.fmePassword().setVisible(true);
    else
        view.cmdLaunchVm().setVisible(true);
}

void frmMainServer::AuthenticateStaff(const std::string& password, PasswordSource source) {
    frmMainView& view = m_ctx.view;
    // A typed try is counted before it gets here, so tries 1 to kMaxLoginAttempts go through and
    // the next one is refused.
    if (m_ctx.state.LoginAttempts > kMaxLoginAttempts) {
        view.MsgBox("Max login attempts exceeded", mb::OKOnly | mb::Exclamation, kStaffTitle);
        // A typed password leaves the frame open: its "X" closes it and shows the launch
        // button. A stored one had no frame, so the launch button comes back at once.
        if (source == PasswordSource::Stored)
            view.cmdLaunchVm().setVisible(true);
        return;
    }
    m_ctx.log.WriteLog("Checking staff password");
    // While a request is still running on the shared connection, this try returns silently and
    // leaves the frame and button as they were.
    if (m_ctx.inetCheckPass.StillExecuting())
        return;
    view.fmePassword().setVisible(false);

    std::string body;
    std::string failure;
    try {
        // Any status other than 200, and any NumberedError, is treated as an unreachable server;
        // other exceptions are not caught here.
        m_ctx.inetCheckPass.setURL(m_ctx.state.ServerBaseUrl + "/auth.vmd");
        body = m_ctx.inetCheckPass.OpenURL(m_ctx.inetCheckPass.URL());
        const int status = m_ctx.inetCheckPass.ResponseCode();
        // An error page says nothing about the password.
        if (status != 200)
            failure = "The staff server answered with status " + std::to_string(status);
    } catch (const NumberedError& error) {
        failure = error.description();
        m_ctx.log.WriteLog(std::to_string(error.number()) + " - " + error.description());
    }
    if (!failure.empty()) {
        staffServerUnreachable(failure, source);
        return;
    }

    // The answer is compared after trimming spaces and line breaks and ignoring case, so a digest
    // in either letter case matches.
    if (!equalIgnoringCase(trimmed(body, " \r\n"),
                           TextMD5(password + m_ctx.deployment.StaffSalt))) {
        m_ctx.log.WriteLog("Staff password rejected");
        // A rejected password is also erased from the store, so the next launch asks for it again.
        StoreStaffPassword(m_ctx, "");
        view.MsgBox("Incorrect password, please try again.", mb::OKOnly | mb::Exclamation,
                    kStaffTitle);
        view.txtPassword().setText("");
        view.fmePassword().setVisible(true);
        view.txtPassword().setFocus();
        return;
    }
    // Only an accepted password is stored, and the update check that follows never returns here.
    StoreStaffPassword(m_ctx, password);
    m_ctx.log.WriteLog("Staff password accepted");
    m_check.CheckForUpdates();
}

} // namespace velmarin
