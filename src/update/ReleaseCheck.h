#pragma once

#include "update/UpdateContext.h"

#include <string>

namespace velmarin {

class IniClass;

// The launcher's checks of a signed release. They apply only when the deployment names a
// ReleaseKey; without one every check passes and nothing is fetched, so old servers work.

bool ReleaseIsSigned(const UpdateContext& ctx);

// Fetches the signature file beside the update file on the selected server and checks it over
// the exact bytes of `updateFile`. Empty when it holds; otherwise the log line naming the check
// that failed.
std::string CheckReleaseSignature(UpdateContext& ctx, const std::string& updateFile);

// The manifest's "Serial" (never below the highest this install accepted) and "Expires" (not
// past). On success the serial is kept for this install path. Empty, or the log line.
std::string CheckReleaseStamp(UpdateContext& ctx, const IniClass& doc);

// Whether `file` has the digest `key` ("Sha256" or "InstalledSha256") that the signed manifest
// gives for `section`. A failure writes its log line.
bool MatchesReleaseDigest(UpdateContext& ctx, const std::string& section, const char* key,
                          const std::string& file);

// Whether the installed `file` is the one the signed manifest's InstalledSha256 of `section`
// names (false when it is missing); for --repair, so nothing is logged.
bool InstalledFileMatchesRelease(UpdateContext& ctx, const std::string& section,
                                 const std::string& file);

// Where this install's highest accepted serial is kept in the settings store: the key names
// the install path by its digest, so two installs of one user keep their own.
std::string ReleaseSerialKey(const std::string& installPath);

} // namespace velmarin
