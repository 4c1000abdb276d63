/*
 * Rolls back the last update through the install's update journal, but only when no other launcher
 * of this executable holds the instance lock, and returns the journal's text and its success flag.
 */
#include "LauncherRollback.h"

#include "NativeAdapters.h"
#include "startup/frmMainStartup.h"
#include "update/UpdateJournal.h"

namespace velmarin {

RollbackOutcome rollBackLastUpdate() {
    NativeProcessInfo process(
        {VELMARIN_VERSION_MAJOR, VELMARIN_VERSION_MINOR, VELMARIN_VERSION_PATCH});
    NativeInstanceLock instance(process.executablePath());
    if (instance.anotherInstanceRunning())
        return {"Velmarin is running; close it before rolling back.\n", false};
    NativeFolders folders;
    const std::string install = process.installPath();
    const std::string data = chooseAppDataFolder(folders.commonAppData(), install);
    const UpdateJournal::Rollback result = UpdateJournal(install, data).rollback();
    return {result.text(), result.succeeded()};
}

} // namespace velmarin
