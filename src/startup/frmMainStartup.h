#pragma once

#include "platform/Folders.h"
#include "platform/LogSink.h"
#include "platform/ProcessInfo.h"
#include "platform/ProfileStrings.h"
#include "platform/ProgramExit.h"
#include "startup/ProcessTexts.h"
#include "startup/frmMainState.h"
#include "startup/frmMainView.h"

#include <functional>

namespace velmarin {

// The steps of other layers that the window's start-up calls. Each is a no-op until the
// program wires the layer that does the work.
struct frmMainHooks {
    // Folder preparation; may end the program when a required folder is missing.
    std::function<void()> CheckFolderStructure = [] {
    };
    // The click on lblServerSelect with an index (server choice).
    std::function<void(int index)> lblServerSelect_Click = [](int) {
    };
    // Kill switch, maintenance test and patch notes; run once by tmrConnect.
    std::function<void()> startupConnect = [] {
    };
    // Whether inetKillSwitch still has a transfer running.
    std::function<bool()> inetKillSwitchStillExecuting = [] {
        return false;
    };
};

// The services the window's start-up uses.
struct frmMainStartupPorts {
    LogSink& log;
    const ProfileStrings& profiles;
    const Folders& folders;
    const ProcessInfo& process;
    ProgramExit& exit;
};

// The launcher data folder for a common application-data path: the fallback below the install
// path when the path is empty or contains "WINDOWS" (exact case).
std::string chooseAppDataFolder(const std::string& commonAppData, const std::string& installPath);

// frmMain's load sequence, its one-shot connect timer, its unload and the launch button's
// hover pictures.
class frmMainStartup {
public:
    frmMainStartup(frmMainView& view, frmMainState& state, ProcessTexts& texts,
                   frmMainStartupPorts ports, frmMainHooks hooks = {});

    void Form_Load();
    void tmrConnect_Timer();
    void Form_Unload();
    void cmdLaunchVm_MouseMove();
    void imgBG_MouseMove();

private:
    frmMainView& m_view;
    frmMainState& m_state;
    ProcessTexts& m_texts;
    frmMainStartupPorts m_ports;
    frmMainHooks m_hooks;
    bool m_connectStarted = false;
};

} // namespace velmarin
