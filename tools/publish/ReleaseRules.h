#pragma once

#include "codec/ManifestRules.h"

#include <optional>
#include <string>

// The release tool's own refusals: what the manifest could carry but the launcher would
// mishandle. The manifest's rules themselves are codec/ManifestRules.h.
namespace velmarin::publish {

using manifest::Probe;

// What is wrong with a component or asset name, or nothing. The launcher appends the name to
// a folder and to a download address as it stands, so it must be one plain file name that
// survives both and that its integrity check maps back to its own section.
std::optional<std::string> nameProblem(const std::string& name);

// The folder a destination expression names below the install path, "/"-separated and
// without "." parts ("" for the install path itself); nothing when it would leave the
// install path or is not rooted at "%INSTALLPATH%".
std::optional<std::string> installFolder(const std::string& destination);

// The folder below the install path where the probe looks for the installed file, when the
// probe looks in a fixed place (or the file is always installed in one).
std::optional<std::string> probeFolder(const std::string& name, Probe probe);

// What keeps the launcher's executable probe from comparing a file version text ("3.01.07").
std::optional<std::string> executableVersionProblem(const std::string& versionText);

// Whether a text carries true or false the way the release description writes it.
std::optional<bool> readFlag(const std::string& text);

} // namespace velmarin::publish
