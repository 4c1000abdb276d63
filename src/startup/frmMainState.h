#pragma once

#include <cstdint>
#include <memory>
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
    // The checksum mirror that answered last.
    std::string LastChecksumServer;
    // Accepted staff sign-in attempts (one byte wide).
    std::uint8_t LoginAttempts = 0;
};

} // namespace velmarin
