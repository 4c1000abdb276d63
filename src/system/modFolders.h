#pragma once

#include "platform/FileSystem.h"
#include "platform/LogSink.h"
#include "platform/MessageBoxes.h"
#include "platform/ProfileStrings.h"
#include "platform/ProgramExit.h"
#include "platform/RegistryPort.h"
#include "platform/SecurityPort.h"
#include "platform/UserManagementPort.h"
#include "platform/VolumePort.h"
#include "system/FolderLayout.h"
#include "system/clsUsrMgnt.h"

#include <memory>
#include <string>

namespace velmarin {

// What the folder step of the window's load works with: the platform's services and the
// texts the load sequence has settled before it.
struct FolderStep {
    FileSystem& files;
    LogSink& log;
    MessageBoxes& boxes;
    ProgramExit& exit;
    const ProfileStrings& profiles;
    RegistryPort& registry;
    VolumePort& volume;
    SecurityPort& security;
    UserManagementPort& users;

    std::string installPath;   // no trailing separator
    std::string appDataFolder; // AppDataFolder
    std::string txtWtf;        // the common application-data folder the platform reported
    std::string clientExeName; // ClientExeName
    std::string launcherName;  // the running executable's name without extension

    FolderLayout layout() const { return {files.separator(), installPath, appDataFolder}; }
};

// True when the launcher owns its data folder and creates it: the platform reported no
// common application-data folder, or one inside "WINDOWS" (compared with case).
bool IsFallbackMode(const std::string& txtWtf);

// Makes sure the toolkit's folders are in place, sets the browser emulation, opens the folders
// to the user's local groups on NTFS and empties "Temp Data". A missing required folder ends
// the program through ReportMissingFolder. `cUser` receives a fresh user-management instance
// when the grant runs. A folder that cannot be tested, created or opened raises NumberedError.
void CheckFolderStructure(const FolderStep& step, std::unique_ptr<clsUsrMgnt>& cUser);

// Tells the user to re-install and ends the program.
[[noreturn]] void ReportMissingFolder(const FolderStep& step, const std::string& label);

// Deletes everything in "Temp Data" (the folder stays), without force. The first failure of a
// deletion stops it with an error box; entries already deleted stay deleted. A "Temp Data"
// that cannot be opened raises NumberedError to the caller.
void CleanupTempData(const FolderStep& step);

} // namespace velmarin
