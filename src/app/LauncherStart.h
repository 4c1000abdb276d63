#pragma once

#include "LauncherOptions.h"
#include "LauncherWiring.h"
#include "NativeAdapters.h"
#include "startup/Deployment.h"
#include "startup/frmMainStartup.h"
#include "startup/modMain.h"
#include "update/UpdateContext.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace velmarin {

// The services of the system built for that the launcher's start uses, in either view.
struct LauncherServices {
    NativeProgramExit exit;
    NativePause pause;
    NativeProcessInfo process{
        {VELMARIN_VERSION_MAJOR, VELMARIN_VERSION_MINOR, VELMARIN_VERSION_PATCH}};
    NativeInstanceLock instance{process.executablePath()};
    NativeSettingsStore settings;
    NativeProfileStrings profiles;
    NativeProcesses processes;
    NativeClock clock;
    NativeFolders folders;
    // Marked once the load sequence has finished: ExePatcher.exe waits for it after a
    // self-update.
    NativeHealthMark health;
};

// The launcher's start joined to a view, the same for the window and for unattended mode: the
// entry module, the update engine's wiring and the window's start-up logic. The view takes
// handlers(); entry().Main() starts the program.
class LauncherParts {
public:
    // `shown` runs once the load sequence has finished (the window shows itself); `yield` is
    // one pass of the window's event loop while a download runs.
    LauncherParts(LauncherServices& services, frmMainView& view, frmMainState& state,
                  ProcessTexts& texts, const Deployment& deployment,
                  std::function<void()> shown = {}, std::function<void()> yield = {});

    modMain& entry() { return m_entry; }
    frmMainHandlers handlers() { return m_wiring.handlers(*m_window); }

private:
    std::optional<frmMainStartup> m_window; // made last: it takes the wiring's hooks
    modMain m_entry;
    LauncherWiring m_wiring;
};

// Before either view: reads the deployment (a broken override stops the launcher before it
// touches anything) and takes the repair request into `state`. The text of a start-up
// failure, or nothing.
std::optional<std::string> prepareLaunch(LauncherServices& services, const LauncherOptions& options,
                                         Deployment& deployment, frmMainState& state);

// Runs the start; an error that escapes it is a start-up failure, told through `failed`.
int guardedStart(const std::function<int()>& run,
                 const std::function<int(const std::string&)>& failed);

// The launcher without a window: its lines go to `errors`; the program ends inside with the
// run's exit status, or the start-up failure's status comes back.
int runUnattended(const LauncherOptions& options, std::ostream& errors);

} // namespace velmarin
