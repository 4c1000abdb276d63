#include "LauncherOptions.h"
#include "LauncherRollback.h"
#include "LauncherWiring.h"
#include "codec/NumberedError.h"
#include "net/CurlTransfer.h"
#include "patcher/ExePatcher.h"
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixFolders.h"
#include "platform/posix/PosixHealthMark.h"
#include "platform/posix/PosixInstanceLock.h"
#include "platform/posix/PosixPause.h"
#include "platform/posix/PosixProcessInfo.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/posix/PosixProfileStrings.h"
#include "platform/posix/PosixProgramExit.h"
#include "platform/posix/PosixSettingsStore.h"
#include "startup/Deployment.h"
#include "startup/UnattendedView.h"
#include "startup/frmMainStartup.h"
#include "startup/modMain.h"
#include "ui/EventLoopYield.h"
#include "ui/PatchNotesView.h"
#include "ui/QtMessageBox.h"
#include "ui/frmMain.h"
#include "update/UpdateJournal.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include <QApplication>

using namespace velmarin;

namespace {

std::optional<std::string> staffPasswordFromEnvironment() {
    const char* password = std::getenv("VELMARIN_STAFF_PASSWORD");
    if (!password)
        return std::nullopt;
    return std::string(password);
}

void tellUser(const std::string& text) {
    std::cerr << unattendedLine("Velmarin Launcher", text) << std::endl;
}

// Whether Qt has somewhere to show a window; without one it would abort.
bool displayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// Prints (unattended, or without a display) or shows what the rollback restored.
int rollBack(bool unattended, char* program) {
    const RollbackOutcome outcome = rollBackLastUpdate();
    if (unattended || !displayAvailable()) {
        (outcome.succeeded ? std::cout : std::cerr) << outcome.text << std::flush;
        return outcome.succeeded ? 0 : 1;
    }
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    QApplication application(qtArgc, qtArgv);
    showMessageBox(nullptr, outcome.text, outcome.succeeded ? mb::Information : mb::Critical,
                   "Velmarin Rollback");
    return outcome.succeeded ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    LauncherOptions options;
    if (const auto status = readLauncherOptions({argv + 1, argv + argc}, options, std::cout,
                                                std::cerr))
        return *status;
    const bool unattended = options.unattended;
    if (options.rollback)
        return rollBack(unattended, argv[0]);
    // Inherited by ExePatcher.exe, which restarts the launcher in this mode. A window launcher
    // drops a mark it inherited, so that it comes back as a window.
    if (unattended)
        ::setenv(kUnattendedVariable, "1", 1);
    else
        ::unsetenv(kUnattendedVariable);

    if (!unattended && !displayAvailable()) {
        tellUser("There is no display for the launcher window; start Velmarin.exe --unattended");
        return exit_status::StartupFailed;
    }
    // Made before anything can fail, so that a failed start shows in a box. Qt would read
    // options of its own from the command line; it gets none of the launcher's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::unique_ptr<QApplication> application;
    if (!unattended) {
        application = std::make_unique<QApplication>(qtArgc, qtArgv);
        QApplication::setApplicationName(QStringLiteral("Velmarin"));
    }
    // A start-up failure: one line on standard error, and in the window a box as well.
    const auto startupFailed = [&application](const std::string& text) {
        tellUser(text);
        if (application)
            showMessageBox(nullptr, text, mb::OKOnly | mb::Critical, "");
        return exit_status::StartupFailed;
    };

    PosixProgramExit exit;
    PosixPause pause;
    PosixProcessInfo process(
        {VELMARIN_VERSION_MAJOR, VELMARIN_VERSION_MINOR, VELMARIN_VERSION_PATCH});
    PosixInstanceLock instance(process.executablePath());
    PosixSettingsStore settings;
    PosixProfileStrings profiles;
    PosixProcesses processes;
    PosixClock clock;
    PosixFolders folders;
    // Marked once the load sequence has finished: ExePatcher.exe waits for it after a
    // self-update.
    PosixHealthMark health;

    // Read at start so that a broken override stops the launcher before it touches anything.
    Deployment deployment;
    try {
        deployment = deploymentFromEnvironment(profiles);
    } catch (const NumberedError& error) {
        return startupFailed("The deployment file named by VELMARIN_DEPLOYMENT cannot be used: " +
                             error.description());
    }

    ProcessTexts texts;
    frmMainState state;
    // Only a signed release says what every installed file must be.
    if (options.repair && deployment.ReleaseKey.empty())
        return startupFailed("Repair needs a signed release, and this launcher's deployment "
                             "names no ReleaseKey. Nothing was changed.");
    state.Repair = options.repair;
    const auto guarded = [&startupFailed](auto&& run) {
        try {
            return run();
        } catch (const NumberedError& error) {
            return startupFailed("Error " + std::to_string(error.number()) + " (" +
                                 error.description() + ") in procedure " + error.source());
        } catch (const std::exception& error) {
            return startupFailed(std::string("Error (") + error.what() + ")");
        }
    };

    if (unattended) {
        UnattendedView view(std::cerr, exit, pause, staffPasswordFromEnvironment());
        std::optional<frmMainStartup> window;
        modMain entry({process, instance, settings, profiles, processes, clock, view, exit}, texts,
                      [&window, &health] {
                          window->Form_Load();
                          health.markHealthy();
                      });
        LauncherWiring wiring(
            {view, state, texts, deployment, entry, profiles, settings, pause, exit, process});
        window.emplace(view, state, texts,
                       frmMainStartupPorts{entry, profiles, folders, process, exit},
                       wiring.hooks());
        view.setHandlers(wiring.handlers(*window));
        return guarded([&] {
            entry.Main();
            view.run();
            return exit_status::NothingLeftToDo; // not reached: run() ends the program
        });
    }

    CurlTransfer pageTransfer(inet_timeout::KillSwitch);
    frmMain view(new PatchNotesBrowser(pageTransfer));
    std::optional<frmMainStartup> window;
    modMain entry({process, instance, settings, profiles, processes, clock, view, exit}, texts,
                  [&window, &view, &health] {
                      window->Form_Load();
                      view.show();
                      health.markHealthy();
                  });
    LauncherWiring wiring(
        {view, state, texts, deployment, entry, profiles, settings, pause, exit, process},
        eventLoopYield());
    window.emplace(view, state, texts, frmMainStartupPorts{entry, profiles, folders, process, exit},
                   wiring.hooks());
    view.setHandlers(wiring.handlers(*window));
    return guarded([&] {
        entry.Main();
        return QApplication::exec();
    });
}
