// The Windows Velmarin.exe. It has no window yet: it runs unattended, and says so in a box
// when started without --unattended. A program of the GUI subsystem has no console; what it
// prints goes to the standard handles its caller gave it.
#include "LauncherOptions.h"
#include "LauncherRollback.h"
#include "LauncherStart.h"
#include "NativeAdapters.h"
#include "platform/ProgramExit.h"
#include "platform/win32/Win32MessageBoxes.h"
#include "platform/win32/Win32StandardStream.h"
#include "startup/UnattendedView.h"

using namespace velmarin;

int main(int argc, char** argv) {
    Win32StandardStream out(Win32StandardStream::Output);
    Win32StandardStream errors(Win32StandardStream::Errors);
    LauncherOptions options;
    if (const auto status =
            readLauncherOptions(commandLineArguments(argc, argv), options, out, errors))
        return *status;
    Win32MessageBoxes boxes("Velmarin");

    if (options.rollback) {
        const RollbackOutcome outcome = rollBackLastUpdate();
        if (options.unattended)
            (outcome.succeeded ? out : errors) << outcome.text << std::flush;
        else
            boxes.MsgBox(outcome.text, outcome.succeeded ? mb::Information : mb::Critical,
                         "Velmarin Rollback");
        return outcome.succeeded ? 0 : 1;
    }
    const std::string noWindow =
        "The launcher window is not available on Windows yet; start Velmarin.exe --unattended";
    if (!options.unattended) {
        errors << unattendedLine("Velmarin Launcher", noWindow) << std::endl;
        boxes.MsgBox(noWindow, mb::OKOnly | mb::Exclamation, "Velmarin Launcher");
        return exit_status::StartupFailed;
    }
    return runUnattended(options, errors);
}
