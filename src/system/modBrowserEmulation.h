#pragma once

#include "platform/LogSink.h"
#include "platform/RegistryPort.h"

#include <string>

namespace velmarin {

// Makes the embedded web view render the patch notes in its standards mode for the game
// client and for the launcher (`launcherName` is the running executable's name without its
// extension). Missing keys are skipped silently; nothing is shown.
void SetBrowserEmulation(RegistryPort& registry, LogSink& log, const std::string& clientExeName,
                         const std::string& launcherName);

} // namespace velmarin
