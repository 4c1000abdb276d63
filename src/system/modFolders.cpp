/*
 * Prepares the launcher's folders at start-up. CheckFolderStructure checks or creates the install
 * and application-data folders, sets the browser emulation, grants folder access on NTFS volumes
 * and then calls CleanupTempData to empty "Temp Data". IsFallbackMode decides whether missing data
 * folders are created or end the program through ReportMissingFolder. Every path and text comes
 * from one FolderStep, whose layout() is rebuilt in each function that needs it.
 */
#include "system/modFolders.h"

#include "codec/NumberedError.h"
#include "system/modBrowserEmulation.h"
#include "system/modNTFSPermissions.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace velmarin {

namespace {
// A fatal start-up message: the process ends with a failure status.
} // namespace

// The comparison is case-sensitive: "C:\WINDOWS\Application Data" gives true, but
// "C:\Windows\Application Data" and "C:\ProgramData" give false. An empty text gives true.
bool IsFallbackMode(const std::string& txtWtf) {
    return txtWtf.empty() || txtWtf.find("WINDOWS") != std::string::npos;
}

void CheckFolderStructure(const FolderStep& step, std::unique_ptr<clsUsrMgnt>& cUser) {
    const FolderLayout layout = step.layout();
    step.log.WriteLog("Checking folder structure");
    // "Data" under the install path is required in both modes, and ReportMissingFolder never
    // returns, so nothing below runs without it.
    if (!step.files.folderExists(layout.underInstall({"Data"})))
        ReportMissingFolder(step, "data");
    const std::string screenshots = layout.underInstall({"Screenshots"});
    // Screenshots is the only install folder created here.
    if (!step.files.folderExists(screenshots))
        step.files.createFolder(screenshots);

    // Order matters in fallback mode: the application-data folder comes first, so it exists before
    // Profiles and Temp Data are created inside it.
    const std::array<std::pair<std::string, const char*>, 3> dataFolders{{
        {layout.appDataFolder, "Application Data"},
        {layout.underAppData({"Profiles"}), "Profiles"},
        {layout.underAppData({"Temp Data"}), "Temp Data"},
    }};
    if (IsFallbackMode(step.txtWtf)) {
        for (const auto& [path, label] : dataFolders) {
            // Anything of that name, a plain file too, is left alone without a word.
            if (!step.files.folderExists(path) && !step.files.fileExists(path))
                step.files.createFolder(path);
        }
    } else {
        // Outside fallback mode nothing is created: the first missing folder ends the program, and
        // its label is named in the message.
        for (const auto& [path, label] : dataFolders) {
            if (!step.files.folderExists(path))
                ReportMissingFolder(step, label);
        }
    }

    step.log.WriteLog("Attempt to set browser emulation");
    SetBrowserEmulation(step.registry, step.log, step.clientExeName, step.launcherName);

    step.log.WriteLog("Check if drive is NTFS");
    // The grant runs only when the volume holding the application-data folder reads as NTFS.
    // Unknown, FAT32 and FAT16 skip it and leave cUser untouched.
    if (GetVolumeFileSystem(step.volume, layout.appDataFolder) == volumekind::NTFS) {
        step.log.WriteLog("Drive is NTFS so set required permisions");
        // The instance goes back through cUser so that it outlives this call; any previous
        // instance is destroyed.
        cUser = std::make_unique<clsUsrMgnt>(step.users, step.security);
        SetFolderPermissions(layout, step.profiles, step.log, step.security, *cUser);
        step.log.WriteLog("Finished setting permissions");
    }

    // This runs last, after Temp Data has been created or confirmed above.
    CleanupTempData(step);
    step.log.WriteLog("Finished cleaning up temp data");
}

void ReportMissingFolder(const FolderStep& step, const std::string& label) {
    step.boxes.MsgBox("Critical Error: Could not find your Velmarin " + label +
                          " folder, please re-install Velmarin.\r\n\r\nThis can occurr if you "
                          "have moved the Velmarin.exe out of it's original location, move it "
                          "back and make a shortcut to it instead.",
                      mb::OKOnly | mb::Critical, "Critcal Error: Terminating");
    step.exit.endProgram(exit_status::StartupFailed);
    std::abort(); // not reached: an exit that returned would run the rest of the start-up
}

void CleanupTempData(const FolderStep& step) {
    const FolderLayout layout = step.layout();
    const std::string tempData = layout.underAppData({"Temp Data"});
    step.log.WriteLog("Starting cleanup");
    // Both lists are taken before anything is deleted. A folder that cannot be opened is no
    // failure of a deletion: it reaches the caller, which stops the launcher.
    const std::vector<std::string> files = step.files.listFiles(tempData);
    const std::vector<std::string> folders = step.files.listFolders(tempData);
    step.log.WriteLog("Variables set");
    try {
        step.log.WriteLog("Delete all temp files");
        // Files are deleted before folders. Each path is checked again, so an entry that vanished
        // since the listing is skipped rather than failing.
        for (const std::string& name : files) {
            const std::string path = layout.join(tempData, {name});
            if (step.files.fileExists(path))
                step.files.deleteFileUnforced(path);
        }
        step.log.WriteLog("Delete all temp folders");
        for (const std::string& name : folders) {
            const std::string path = layout.join(tempData, {name});
            if (step.files.folderExists(path))
                step.files.deleteFolder(path);
        }
        step.log.WriteLog("exiting cleanup temp data");
    } catch (const NumberedError& error) {
        // The error's number goes in the box's title. Entries not yet reached stay in place.
        step.boxes.MsgBox(error.description(), mb::Critical,
                          "Error: " + std::to_string(error.number()));
    }
}

} // namespace velmarin
