/*
 * Implements the version probes: each reads the installed copy of one component through the
 * InstalledCopy services and compares it with the manifest entry's version by the manifest rules.
 * probedFolder decides where a probe looks, either the install path itself or a subfolder that
 * manifest::ProbeFolder names. Most probes answer false for a missing file so that the component
 * is fetched. MapProbe also deletes an outdated map file, first recording its undo in the journal
 * when one is given.
 */
#include "update/Probes.h"

#include "codec/FileVersion.h"
#include "codec/MarkedValue.h"
#include "codec/cCRC32.h"
#include "codec/clsVMDReader.h"

#include <cstdint>

namespace velmarin {

namespace {

// The folder where a probe reads the installed file.
std::string probedFolder(const InstalledCopy& installed, manifest::Probe probe) {
    // An absent or empty folder from ProbeFolder means the probe reads directly in the install
    // path.
    const std::string folder = manifest::ProbeFolder(probe).value_or("");
    const std::string& install = installed.texts.InstallPath;
    return folder.empty() ? install : joinPath(install, folder);
}

} // namespace

bool LauncherProbe(const OwnVersion& own, const manifest::Entry& entry) {
    return manifest::LauncherVersionCurrent(own.major, own.minor, own.revision, entry.version);
}

bool ExecutableProbe(const InstalledCopy& installed, const manifest::Entry& entry,
                     const std::string& targetPath) {
    // Existence is checked on targetPath, but the version is read from the path with the client
    // name substituted.
    if (!installed.files.fileExists(targetPath))
        return false;
    const std::string local =
        GetFileVersionText(manifest::ClientPath(targetPath, installed.texts.ClientExeName));
    return manifest::ExecutableVersionCurrent(local, entry.version);
}

bool ManualProbe(const InstalledCopy& installed, const manifest::Entry& entry) {
    const std::string manual =
        joinPath(probedFolder(installed, manifest::Probe::Manual), manifest::kManualName);
    if (!installed.files.fileExists(manual))
        return false;
    // This is a plain string comparison with no numeric parsing, so the CRC text must match
    // Version character for character.
    return FileCrcHex(manual) == entry.version;
}

bool ChatTextProbe(const InstalledCopy& installed, const manifest::Entry& entry) {
    const std::string chatText =
        joinPath(probedFolder(installed, manifest::Probe::ChatText), manifest::kChatTextName);
    if (!installed.files.fileExists(chatText))
        return false;
    // The installed version is whatever text stands between the first "<version>" and "</version>"
    // markers.
    return manifest::ChatTextVersionCurrent(
        FindMarkedValue(installed.files.readFile(chatText), "<version>", "</version>"),
        entry.version);
}

bool IniFileProbe(const InstalledCopy& installed, const manifest::Entry& entry) {
    const std::string local =
        ReadIniValue(installed.profiles, "Version", "Version",
                     joinPath(probedFolder(installed, manifest::Probe::IniFile), entry.name));
    return manifest::SameVersionNumber(local, entry.version);
}

bool PackedDataProbe(const InstalledCopy& installed, const manifest::Entry& entry) {
    const std::int16_t number = manifest::PackedDataNumber(entry.name);
    clsVMDReader reader(installed.texts.InstallPath, installed.texts.AppDataFolder);
    // Opening a missing packed file would create it empty, and an empty file could then pass
    // for an installed one.
    if (!installed.files.fileExists(reader.vmdPath(number)))
        return false;
    std::string version;
    // CloseVMD runs on the error path before the rethrow and on the normal path before the
    // comparison, so the reader is never left open.
    try {
        reader.OpenVMD(number);
        version = reader.GetVMDVersion(number);
    } catch (...) {
        reader.CloseVMD();
        throw;
    }
    reader.CloseVMD();
    return manifest::SameVersionNumber(version, entry.version);
}

bool MapProbe(const InstalledCopy& installed, const manifest::Entry& map) {
    const std::string data = probedFolder(installed, manifest::Probe::Map);
    std::string local;
    if (installed.files.folderExists(data)) {
        // Only the first map file in listing order counts, so the result depends on the order
        // listFiles returns.
        for (const std::string& file : installed.files.listFiles(data)) {
            if (manifest::IsMapFileName(file)) {
                local = file;
                break;
            }
        }
    }
    if (local == map.version)
        return true;
    const std::string outdated = joinPath(data, local);
    // Deletion needs a map file that was actually found; with none, nothing is removed and the
    // probe still answers false.
    if (!local.empty() && installed.files.fileExists(outdated)) {
        // A rolled-back map stays until its replacement may come back too.
        if (installed.journal && installed.journal->held(outdated))
            return false;
        // keep records the undo before the delete and throws NumberedError when it cannot record
        // it, so the file is never deleted without its undo.
        if (installed.journal)
            installed.journal->keep(outdated);
        installed.files.deleteFile(outdated);
    }
    return false;
}

} // namespace velmarin
