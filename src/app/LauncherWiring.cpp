/*
 * Builds the launcher's services and update engine, and ties the window's events to them. The
 * constructor makes the transfers, the downloader, the journal and one shared UpdateContext, then
 * builds the engine objects in the order steps, check, server and launch, each one taking those
 * built before it. hooks() and handlers() return lambdas that capture this, so this object must
 * outlive them; four of the handlers also hold startup by reference. CheckFolderStructure gathers
 * the adapters into a FolderStep and ends the program with StartupFailed when a NumberedError
 * comes out of it.
 */
#include "LauncherWiring.h"

#include "codec/NumberedError.h"
#include "system/modFolders.h"
#include "update/Patcher.h"

#include <chrono>
#include <cstdlib>

namespace velmarin {

// Members are built in the order the header declares them, so every service and the journal exist
// before m_ctx takes references to them, and m_ctx exists before the engine objects that receive
// it.
LauncherWiring::LauncherWiring(Program program, std::function<void()> yield)
    : m_program(program),
      m_fdDownloadPatches(
          std::make_unique<NativeTransfer>(m_connections, inet_timeout::Downloader), m_disk,
          m_files),
      // Seeded from the clock: the mirror choice only spreads the load.
      m_randomSource(static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())),
      m_journal(program.texts.InstallPath, program.texts.AppDataFolder),
      m_ctx{program.view,
            program.state,
            program.texts,
            program.deployment,
            m_inetKillSwitch,
            m_inetCheckPass,
            m_fdDownloadPatches,
            program.entry,
            m_files,
            program.profiles,
            program.settings,
            m_shell,
            program.pause,
            program.exit,
            program.process,
            [this] { m_program.entry.CloseClientProcesses(); },
            [this](int count) {
                // Gives an index from 0 to count - 1; with count 3 the result is 0, 1 or 2. count
                // must be at least 1, because the range (0, -1) is not valid for
                // uniform_int_distribution.
                return std::uniform_int_distribution<int>(0, count - 1)(m_randomSource);
            },
            &m_crypto},
      m_steps(m_ctx), m_check(m_ctx, m_steps), m_server(m_ctx, m_check),
      m_launch(m_ctx, m_server, m_check) {
    // The window keeps repainting, and its close box works, while a fetch waits.
    m_inetKillSwitch.setYield(yield);
    m_inetCheckPass.setYield(yield);
    // yield is moved only in this last call, after the two copies above, because it is empty once
    // it has been moved.
    m_fdDownloadPatches.setYield(std::move(yield));
    // The journal pointer is filled in only after m_ctx and the engine objects have been
    // constructed.
    m_ctx.journal = &m_journal;
}

frmMainHooks LauncherWiring::hooks() {
    frmMainHooks hooks;
    hooks.CheckFolderStructure = [this] {
        CheckFolderStructure();
    };
    // Server selection reaches the same m_server method from the start-up hooks and from the
    // window's handlers.
    hooks.lblServerSelect_Click = [this](int index) {
        m_server.lblServerSelect_Click(index);
    };
    hooks.startupConnect = [this] {
        m_check.startupConnect();
    };
    hooks.inetKillSwitchStillExecuting = [this] {
        return m_inetKillSwitch.StillExecuting();
    };
    return hooks;
}

// The first four handlers forward to startup, so startup must outlive the returned handlers. The
// rest go to the engine objects, or to the free cmdCancel_Click, which takes the whole context.
frmMainHandlers LauncherWiring::handlers(frmMainStartup& startup) {
    frmMainHandlers handlers;
    handlers.tmrConnect_Timer = [&startup] {
        startup.tmrConnect_Timer();
    };
    handlers.Form_Unload = [&startup] {
        startup.Form_Unload();
    };
    handlers.cmdLaunchVm_MouseMove = [&startup] {
        startup.cmdLaunchVm_MouseMove();
    };
    handlers.imgBG_MouseMove = [&startup] {
        startup.imgBG_MouseMove();
    };
    handlers.webPatchNotes_NavigateComplete = [this](const std::string& url) {
        m_check.webPatchNotes_NavigateComplete(url);
    };
    handlers.cmdLaunchVm_Click = [this] {
        m_launch.cmdLaunchVm_Click();
    };
    handlers.cmdPasswordOK_Click = [this] {
        m_server.cmdPasswordOK_Click();
    };
    handlers.cmdCancel_Click = [this] {
        cmdCancel_Click(m_ctx);
    };
    handlers.lblServerSelect_Click = [this](int index) {
        m_server.lblServerSelect_Click(index);
    };
    handlers.lblClosePassword_Click = [this] {
        m_server.lblClosePassword_Click();
    };
    return handlers;
}

void LauncherWiring::CheckFolderStructure() {
    const ProcessTexts& texts = m_program.texts;
    // A new FolderStep is built on each call, so it reads the text of txtWtf as it stands at that
    // moment.
    const FolderStep step{m_files,
                          m_program.entry,
                          m_program.view,
                          m_program.exit,
                          m_program.profiles,
                          m_registry,
                          m_volume,
                          m_security,
                          m_users,
                          texts.InstallPath,
                          texts.AppDataFolder,
                          m_program.view.txtWtf().text(),
                          texts.ClientExeName,
                          m_program.process.baseName()};
    // Only NumberedError is caught here. For number 53, description "D" and source "S", the box
    // reads "Error 53 (D) in procedure S".
    try {
        velmarin::CheckFolderStructure(step, m_cUser);
    } catch (const NumberedError& error) {
        // A folder that can be neither tested nor made leaves nothing to update into.
        m_program.view.MsgBox("Error " + std::to_string(error.number()) + " (" +
                                  error.description() + ") in procedure " + error.source(),
                              mb::OKOnly | mb::Critical, frmMainCheck::kAppTitle);
        m_program.exit.endProgram(exit_status::StartupFailed);
    }
}

} // namespace velmarin
