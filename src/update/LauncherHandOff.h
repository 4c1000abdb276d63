#pragma once

#include "update/UpdateContext.h"

#include <string>

namespace velmarin {

// The settings entry ("Settings" of the launcher's own application name) that keeps the
// version of "Velmarin.exe" last handed to ExePatcher.exe.
inline constexpr const char* kLauncherHandOffKey = "LauncherHandOff";

// Remembers that the manifest's version `version` of the launcher goes to ExePatcher.exe now.
void RememberLauncherHandOff(UpdateContext& ctx, const std::string& version);

// Whether a launcher that is not current may hand the offered `version` of itself over. Not
// when that version was handed over before: this older launcher runs again, so the new one
// did not take its place (ExePatcher.exe put this one back, or could not replace it), and a
// second hand-off would only repeat that. A refusal is logged each time; an offer of another
// version clears the memory.
bool LauncherHandOffAllowed(UpdateContext& ctx, const std::string& version);

} // namespace velmarin
