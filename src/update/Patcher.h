#pragma once

#include "update/UpdateContext.h"

#include <string>

namespace velmarin {

// The separate program that puts a new launcher executable in place, in the install path.
inline constexpr const char* kPatcherName = "ExePatcher.exe";

// How often PatchItem asks CheckIntegrity before it gives a component up.
inline constexpr int kIntegrityTries = 6;
// Mirror picks in one CheckIntegrity call before it answers false.
inline constexpr int kMirrorPicksPerCheck = 8;
// "File in use" questions for one install before the component is left as it was.
inline constexpr int kFileInUseQuestions = 10;

// Where a download named `name` is kept: AppDataFolder + "Temp Data" + name.
std::string TempDataPath(const ProcessTexts& texts, const std::string& name);

// Whether a manifest entry may be fetched and installed: the name is a plain file name (no
// "/", "\", ":" or NUL, not "", "." or ".."), and the target path, also with "Radirudu-VE"
// replaced by ClientExeName, lies inside the install path (whole path segments compared).
// An unsafe entry is logged as "Refused unsafe manifest entry - " + name.
bool IsSafeComponent(UpdateContext& ctx, const std::string& name, const std::string& targetPath);

// Brings one component up to date: downloads `name` (+ ".comp" when `compressed`, which the
// caller's text receives too) from ServerBaseUrl, proves it with CheckIntegrity, expands it
// and installs it at `targetPath`. Does nothing once PatchAborted is set. A new
// "Velmarin.exe" goes to "ExePatcher.exe" and a new "Velmarin(Install).exe" to the user;
// both end the program. A download that does not expand is logged and left; errors of
// CheckIntegrity reach the caller.
void PatchItem(UpdateContext& ctx, std::string& name, const std::string& targetPath,
               bool compressed);

// Proves a download in the temporary folder genuine against the manifest copy of a mirror
// that answers "Pass" (the staff server's own copy while the staff server is selected): the
// copy's "Checksum" of the component must be MD5(CRC + salt + CRC) of the download. The copy
// is fetched every time but decoded only when its bytes differ from the last copy decoded.
// Fetch failures of the manifest copy and a missing download raise NumberedError.
bool CheckIntegrity(UpdateContext& ctx, const std::string& name);

// The window's reactions to fdDownloadPatches and to its Abort button.
void fdDownloadPatches_DownloadErrors(UpdateContext& ctx, const std::string& message);
void fdDownloadPatches_DowloadComplete(UpdateContext& ctx);
void fdDownloadPatches_DownloadProgress(UpdateContext& ctx, const std::string& percent);
// Aborts the running download, tells the user, starts the game client and ends the program.
void cmdCancel_Click(UpdateContext& ctx);

// Points fdDownloadPatches.events at the reactions above (PatchItem does this before every
// download). `ctx` must outlive the downloader's use.
void ConnectDownloadEvents(UpdateContext& ctx);

} // namespace velmarin
