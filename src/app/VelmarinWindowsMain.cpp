// The Windows Velmarin.exe: the Win32 window, or unattended with --unattended. A program of
// the GUI subsystem has no console; what it prints goes to the standard handles its caller
// gave it.
#include "LauncherOptions.h"
#include "LauncherRollback.h"
#include "LauncherStart.h"
#include "NativeAdapters.h"
#include "net/NativeTransfer.h"
#include "patcher/ExePatcher.h"
#include "platform/ProgramExit.h"
#include "platform/win32/Win32MessageBoxes.h"
#include "platform/win32/Win32StandardStream.h"
#include "startup/UnattendedView.h"
#include "ui/win32/RichEditPatchNotes.h"
#include "ui/win32/Win32frmMain.h"

using namespace velmarin;

namespace {

// Runs the Win32 window. It returns StartupFailed when start-up fails, otherwise 0 after the
// message loop ends.
int runWindow(const LauncherOptions& options, std::ostream& errors, MessageBoxes& boxes) {
    // A window launcher drops an unattended mark it inherited, so that ExePatcher.exe brings
    // it back as a window.
    setEnvironmentVariable(kUnattendedVariable, "");
    // A start-up failure is written as one line to the caller's error stream, shown in a critical
    // box, and returned as StartupFailed.
    const auto startupFailed = [&](const std::string& text) {
        errors << unattendedLine("Velmarin Launcher", text) << std::endl;
        boxes.MsgBox(text, mb::OKOnly | mb::Critical, "");
        return exit_status::StartupFailed;
    };
    LauncherServices services;
    Deployment deployment;
    frmMainState state;
    // When prepareLaunch gives back a value, that value is the failure text and the launch stops
    // here.
    if (const auto failure = prepareLaunch(services, options, deployment, state))
        return startupFailed(*failure);

    ProcessTexts texts;
    NativeTransfer pageTransfer(inet_timeout::KillSwitch);
    NativeShell shell;
    RichEditPatchNotes notesView(pageTransfer, shell);
    RichEditNotesArea notes(notesView);
    Win32frmMain view(notes);
    LauncherParts parts(
        services, view, state, texts, deployment, [&view] { view.show(); },
        [] { Win32frmMain::pumpMessages(); });
    // Handlers are attached before Main runs, so every event the window delivers already has logic
    // behind it.
    view.setHandlers(parts.handlers());
    return guardedStart(
        [&] {
            parts.entry().Main();
            // Blocks until the window's loop ends; the status is then 0.
            Win32frmMain::runMessageLoop();
            return 0;
        },
        startupFailed);
}

} // namespace

int main(int argc, char** argv) {
    // Both streams exist before options are read, so option errors reach the standard handles the
    // caller supplied.
    Win32StandardStream out(Win32StandardStream::Output);
    Win32StandardStream errors(Win32StandardStream::Errors);
    LauncherOptions options;
    if (const auto status =
            readLauncherOptions(commandLineArguments(argc, argv), options, out, errors))
        return *status;
    Win32MessageBoxes boxes("Velmarin");

    if (options.rollback) {
        const RollbackOutcome outcome = rollBackLastUpdate();
        // An unattended rollback writes its outcome to standard output on success and to standard
        // error on failure; otherwise a box shows it, critical on failure.
        if (options.unattended)
            (outcome.succeeded ? out : errors) << outcome.text << std::flush;
        else
            boxes.MsgBox(outcome.text, outcome.succeeded ? mb::Information : mb::Critical,
                         "Velmarin Rollback");
        // 0 when the rollback succeeded, 1 otherwise.
        return outcome.succeeded ? 0 : 1;
    }
    if (!options.unattended)
        return runWindow(options, errors, boxes);
    return runUnattended(options, errors);
}
