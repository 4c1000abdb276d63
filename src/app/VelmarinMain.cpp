#include "codec/NumberedError.h"
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixFolders.h"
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

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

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

} // namespace

int main(int argc, char** argv) {
    // The only option; without it the launcher reads no command line at all.
    const bool unattended = argc >= 2 && std::strcmp(argv[1], "--unattended") == 0;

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

    // Read at start so that a broken override stops the launcher before it touches anything;
    // the update engine takes it from here.
    Deployment deployment;
    try {
        deployment = deploymentFromEnvironment(profiles);
    } catch (const NumberedError& error) {
        tellUser("The deployment file named by VELMARIN_DEPLOYMENT cannot be read: " +
                 error.description());
        return 1;
    }

    UnattendedView view(std::cerr, exit, pause, staffPasswordFromEnvironment());
    ProcessTexts texts;
    frmMainState state;
    std::optional<frmMainStartup> window;

    auto showMainWindow = [&] {
        if (unattended) {
            window->Form_Load();
            return;
        }
        tellUser("The launcher window is not built yet; start Velmarin.exe --unattended");
        exit.endProgram(1);
    };
    modMain entry({process, instance, settings, profiles, processes, clock, view, exit}, texts,
                  showMainWindow);
    window.emplace(view, state, texts,
                   frmMainStartupPorts{entry, profiles, folders, process, exit});
    view.setHandlers({[&window] { window->tmrConnect_Timer(); }, {}, {}, {}});

    try {
        entry.Main();
        view.run();
    } catch (const NumberedError& error) {
        tellUser("Error " + std::to_string(error.number()) + " (" + error.description() +
                 ") in procedure " + error.source());
        return 1;
    }
    return 0;
}
