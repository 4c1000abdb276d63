/*
 * Builds and runs the launcher's start: prepareLaunch reads the deployment and the repair request,
 * LauncherParts joins the entry module, the update wiring and the window logic around one view,
 * and guardedStart turns escaping errors into a failure text. runUnattended strings these together
 * for windowless mode, where the view's run loop ends the program.
 */
#include "LauncherStart.h"

#include "LauncherWiring.h"
#include "codec/NumberedError.h"
#include "patcher/ExePatcher.h"
#include "startup/UnattendedView.h"
#include "startup/frmMainStartup.h"
#include "startup/modMain.h"

#include <cstdlib>
#include <exception>

namespace velmarin {

std::optional<std::string> prepareLaunch(LauncherServices& services, const LauncherOptions& options,
                                         Deployment& deployment, frmMainState& state) {
    try {
        deployment = deploymentFromEnvironment(services.profiles);
    } catch (const NumberedError& error) {
        return "The deployment file named by VELMARIN_DEPLOYMENT cannot be used: " +
               error.description();
    }
    // Only a signed release says what every installed file must be.
    if (options.repair && deployment.ReleaseKey.empty())
        return "Repair needs a signed release, and this launcher's deployment names no "
               "ReleaseKey. Nothing was changed.";
    state.Repair = options.repair;
    return std::nullopt;
}

// m_window is declared first but only emplaced in the body, once m_entry and m_wiring exist,
// because it takes the wiring's hooks; the entry's load callback captures this and dereferences
// m_window only when Form_Load runs later.
LauncherParts::LauncherParts(LauncherServices& services, frmMainView& view, frmMainState& state,
                             ProcessTexts& texts, const Deployment& deployment,
                             std::function<void()> shown, std::function<void()> yield)
    : m_entry({services.process, services.instance, services.settings, services.profiles,
               services.processes, services.clock, view, services.exit},
              texts,
              [this, &services, shown = std::move(shown)] {
                  m_window->Form_Load();
                  if (shown)
                      shown();
                  // Health is marked only after Form_Load and the shown callback return, so an
                  // exception in either leaves the mark unset for ExePatcher to wait on.
                  services.health.markHealthy();
              }),
      m_wiring({view, state, texts, deployment, m_entry, services.profiles, services.settings,
                services.pause, services.exit, services.process},
               std::move(yield)) {
    m_window.emplace(view, state, texts,
                     frmMainStartupPorts{m_entry, services.profiles, services.folders,
                                         services.process, services.exit},
                     m_wiring.hooks());
}

int guardedStart(const std::function<int()>& run,
                 const std::function<int(const std::string&)>& failed) {
    try {
        return run();
    } catch (const NumberedError& error) {
        // NumberedError is caught before std::exception so that its number, description and source
        // reach the text, shaped as "Error <number> (<description>) in procedure <source>".
        return failed("Error " + std::to_string(error.number()) + " (" + error.description() +
                      ") in procedure " + error.source());
    } catch (const std::exception& error) {
        return failed(std::string("Error (") + error.what() + ")");
    }
}

int runUnattended(const LauncherOptions& options, std::ostream& errors) {
    // Inherited by ExePatcher.exe, which restarts the launcher in this mode.
    setEnvironmentVariable(kUnattendedVariable, "1");
    const auto failed = [&errors](const std::string& text) {
        errors << unattendedLine("Velmarin Launcher", text) << std::endl;
        return exit_status::StartupFailed;
    };
    LauncherServices services;
    Deployment deployment;
    frmMainState state;
    if (const auto failure = prepareLaunch(services, options, deployment, state))
        return failed(*failure);

    // The staff password is optional; when the variable is unset the view gets nullopt.
    std::optional<std::string> staffPassword;
    if (const char* password = std::getenv("VELMARIN_STAFF_PASSWORD"))
        staffPassword = password;
    ProcessTexts texts;
    UnattendedView view(errors, services.exit, services.pause, staffPassword);
    LauncherParts parts(services, view, state, texts, deployment);
    view.setHandlers(parts.handlers());
    return guardedStart(
        [&] {
            parts.entry().Main();
            view.run();
            return exit_status::NothingLeftToDo; // not reached: run() ends the program
        },
        failed);
}

} // namespace velmarin
