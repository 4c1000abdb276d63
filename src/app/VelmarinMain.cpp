#include "LauncherOptions.h"
#include "LauncherRollback.h"
#include "LauncherStart.h"
#include "LauncherWiring.h"
#include "net/CurlTransfer.h"
#include "patcher/ExePatcher.h"
#include "startup/UnattendedView.h"
#include "startup/frmMainStartup.h"
#include "startup/modMain.h"
#include "ui/EventLoopYield.h"
#include "ui/PatchNotesView.h"
#include "ui/QtMessageBox.h"
#include "ui/frmMain.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include <QApplication>

using namespace velmarin;

namespace {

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
    if (const auto status =
            readLauncherOptions(commandLineArguments(argc, argv), options, std::cout, std::cerr))
        return *status;
    if (options.rollback)
        return rollBack(options.unattended, argv[0]);
    if (options.unattended)
        return runUnattended(options, std::cerr);
    // A window launcher drops an unattended mark it inherited, so that ExePatcher.exe brings
    // it back as a window.
    setEnvironmentVariable(kUnattendedVariable, "");

    if (!displayAvailable()) {
        tellUser("There is no display for the launcher window; start Velmarin.exe --unattended");
        return exit_status::StartupFailed;
    }
    // Made before anything can fail, so that a failed start shows in a box. Qt would read
    // options of its own from the command line; it gets none of the launcher's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Velmarin"));
    // A start-up failure: one line on standard error and a box.
    const auto startupFailed = [](const std::string& text) {
        tellUser(text);
        showMessageBox(nullptr, text, mb::OKOnly | mb::Critical, "");
        return exit_status::StartupFailed;
    };

    LauncherServices services;
    Deployment deployment;
    frmMainState state;
    if (const auto failure = prepareLaunch(services, options, deployment, state))
        return startupFailed(*failure);

    ProcessTexts texts;
    CurlTransfer pageTransfer(inet_timeout::KillSwitch);
    frmMain view(new PatchNotesBrowser(pageTransfer));
    LauncherParts parts(
        services, view, state, texts, deployment, [&view] { view.show(); }, eventLoopYield());
    view.setHandlers(parts.handlers());
    return guardedStart(
        [&] {
            parts.entry().Main();
            return QApplication::exec();
        },
        startupFailed);
}
