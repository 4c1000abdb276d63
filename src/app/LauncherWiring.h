#pragma once

#include "NativeAdapters.h"
#include "net/FileDownloader.h"
#include "startup/Deployment.h"
#include "startup/frmMainHandlers.h"
#include "startup/frmMainStartup.h"
#include "startup/modMain.h"
#include "system/clsUsrMgnt.h"
#include "update/EngineSteps.h"
#include "update/UpdateContext.h"
#include "update/UpdateJournal.h"
#include "update/frmMainCheck.h"
#include "update/frmMainLaunch.h"
#include "update/frmMainServer.h"

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace velmarin {

// Where the layers meet frmMain: the update engine joined to the adapters of the system built
// for (libcurl or WinINet for the transfers).
// It owns the services and the window's update logic, supplies the start-up's hooks and the
// logic behind the window's events, the same for the window and for unattended mode.
class LauncherWiring {
public:
    // What the program has built before the window: the window, its fields, the process-wide
    // texts, the deployment and the services the entry module already uses.
    struct Program {
        frmMainView& view;
        frmMainState& state;
        ProcessTexts& texts;
        const Deployment& deployment;
        modMain& entry; // the debug log and the ending of client processes
        ProfileStrings& profiles;
        SettingsStore& settings;
        Pause& pause;
        ProgramExit& exit;
        const ProcessInfo& process;
    };

    // `yield` is one pass of the window's event loop while a download runs.
    explicit LauncherWiring(Program program, std::function<void()> yield = {});
    LauncherWiring(const LauncherWiring&) = delete;
    LauncherWiring& operator=(const LauncherWiring&) = delete;

    // The steps the start-up calls.
    frmMainHooks hooks();
    // The logic behind every event of frmMain: the start-up's own and the update engine's.
    frmMainHandlers handlers(frmMainStartup& startup);

private:
    void CheckFolderStructure();

    Program m_program;
    NativeFileSystem m_files;
    NativeShell m_shell;
    NativeRegistry m_registry;
    NativeVolume m_volume;
    NativeSecurity m_security;
    NativeUserManagement m_users;
    NativeDiskSpace m_disk;
    // The update server is asked by inetCheckPass and by the downloader: one connection.
    NativeConnections m_connections;
    NativeTransfer m_inetKillSwitch{m_connections, inet_timeout::KillSwitch};
    NativeTransfer m_inetCheckPass{m_connections, inet_timeout::CheckPass};
    FileDownloader m_fdDownloadPatches;
    std::mt19937 m_randomSource;
    NativeReleaseCrypto m_crypto;
    std::unique_ptr<clsUsrMgnt> m_cUser;
    UpdateJournal m_journal;

    UpdateContext m_ctx;
    EngineSteps m_steps;
    frmMainCheck m_check;
    frmMainServer m_server;
    frmMainLaunch m_launch;
};

} // namespace velmarin
