#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace velmarin {

class IniClass; // the manifest document of the codec layer

// The fields of frmMain that the window's groups of procedures share.
struct frmMainState {
    // Base URL of the selected update server, without a trailing "/".
    std::string ServerBaseUrl;
    // The update file's path below ServerBaseUrl.
    std::string UpdateFileName;
    // The decoded update manifest, from the start of the update check to the end of the run.
    // Shared ownership, so this header needs no complete IniClass.
    std::shared_ptr<IniClass> Manifest;
    // Once true, every probe answers "not current" and the patcher ignores every request.
    bool PatchAborted = false;
    // --repair: a component is out of date when its installed file differs from the signed
    // release's InstalledSha256 or is missing, whatever its version.
    bool Repair = false;
    // The checksum mirror that answered last.
    std::string LastChecksumServer;
    // Checksum mirrors that gave no answer at all (no connection, time-out) in this run.
    std::set<std::string> SilentChecksumServers;
    // The last manifest copy of a mirror that was decoded, as fetched, and its document: a
    // copy with the same bytes is not decoded again.
    std::string LastDecodedCopyText;
    std::shared_ptr<const IniClass> LastDecodedCopy;
    // Accepted staff sign-in attempts (one byte wide).
    std::uint8_t LoginAttempts = 0;
    // The exit status the launch ends with (exit_status): what went wrong in the check.
    int ExitStatus = 0;

    // Records an outcome; the most serious one seen is what the launch reports.
    void noteOutcome(int status) { ExitStatus = std::max(ExitStatus, status); }
};

} // namespace velmarin
