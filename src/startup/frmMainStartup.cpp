/*
 * Runs the launcher window's start-up. Form_Load chooses the data folder and logs the version,
 * then runs the folder check through its hook and selects the server saved under Host in the
 * global settings. Last, it arms a 250 ms timer whose first tick starts the network connect
 * through another hook. Unload ends the program while the kill-switch transfer is still running,
 * and the mouse-move handlers switch the launch button between placeholder pictures 1 and 0. View,
 * state and texts are held by reference and must outlive this object.
 */
#include "startup/frmMainStartup.h"

namespace velmarin {

std::string chooseAppDataFolder(const std::string& commonAppData, const std::string& installPath) {
    // An empty path, or one containing upper-case "WINDOWS", falls back to an AppData folder below
    // the install path. A lower-case "windows" does not match, so such a path gets its own
    // subfolder.
    if (commonAppData.empty() || commonAppData.find("WINDOWS") != std::string::npos)
        return joinPath(installPath, "AppData");
    return joinPath(commonAppData, "Velmarin");
}

frmMainStartup::frmMainStartup(frmMainView& view, frmMainState& state, ProcessTexts& texts,
                               frmMainStartupPorts ports, frmMainHooks hooks)
    : m_view(view), m_state(state), m_texts(texts), m_ports(ports), m_hooks(std::move(hooks)) {}

void frmMainStartup::Form_Load() {
    const std::string common = m_ports.folders.commonAppData();
    m_view.txtWtf().setText(common);
    m_view.txtDebug().setText(common);
    // The path is read back from txtWtf rather than taken from `common`, so the choice follows
    // whatever text the box holds after setText.
    m_texts.AppDataFolder = chooseAppDataFolder(m_view.txtWtf().text(), m_texts.InstallPath);

    const OwnVersion version = m_ports.process.ownVersion();
    m_ports.log.WriteLog("Starting up...launcher version is " + std::to_string(version.major) +
                         "." + std::to_string(version.minor) + "." +
                         std::to_string(version.revision));
    m_ports.log.WriteLog("App data folder path is " + m_texts.AppDataFolder);
    m_hooks.CheckFolderStructure();
    m_ports.log.WriteLog("Initialize finished");

    const bool staff = ReadIniValue(m_ports.profiles, "Startup Options", "Host",
                                    globalSettingsFile(m_texts)) == "Staff Server";
    // Index 1 only when the saved Host is exactly "Staff Server"; any other value, including an
    // empty one, selects index 0.
    m_hooks.lblServerSelect_Click(staff ? 1 : 0);

    m_view.setCaption("Velmarin Launcher");
    m_view.tmrConnect().setInterval(250);
    m_view.tmrConnect().setEnabled(true);
}

void frmMainStartup::tmrConnect_Timer() {
    // startupConnect blocks on the network; a window that keeps handling events meanwhile
    // could tick again, and the connect must run once only.
    if (!m_connectStarted) {
        m_connectStarted = true;
        m_hooks.startupConnect();
    }
    // Disabled after startupConnect returns. Because m_connectStarted stays true, a later tick
    // would only disable the timer again.
    m_view.tmrConnect().setEnabled(false);
}

void frmMainStartup::Form_Unload() {
    if (m_hooks.inetKillSwitchStillExecuting())
        m_ports.exit.endProgram(0);
}

void frmMainStartup::cmdLaunchVm_MouseMove() {
    m_view.cmdLaunchVm().setPicture(1);
}

void frmMainStartup::imgBG_MouseMove() {
    m_view.cmdLaunchVm().setPicture(0);
}

} // namespace velmarin
