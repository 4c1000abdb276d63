/*
 * Downloads, verifies and installs one manifest component at a time, and answers the download's
 * events and the cancel button. PatchItem runs the path: a safety check, the download into Temp
 * Data, up to kIntegrityTries checksum checks against a mirror's decoded update copy, a release
 * digest on the download, expansion when compressed, and a second digest on the result. Then comes
 * the install: the launcher goes to the patcher, the installer is run, and anything else is copied
 * in place. PatchAborted, set by the error and cancel handlers, is tested again between steps;
 * most failures note ComponentsLeft and end only that component.
 */
#include "update/Patcher.h"

#include "codec/Decompression.h"
#include "codec/IniClass.h"
#include "codec/ManifestRules.h"
#include "codec/Num.h"
#include "codec/NumberedError.h"
#include "codec/SignedRelease.h"
#include "codec/TextCompare.h"
#include "net/UrlName.h"
#include "update/GameClient.h"
#include "update/LauncherHandOff.h"
#include "update/ReleaseCheck.h"
#include "update/UpdateText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace velmarin {

namespace {

const std::string kCrLf = "\r\n";

// A message as one log line: its line breaks become blanks.
std::string asLogLine(std::string message) {
    // Each CR and each LF becomes one blank, so "a\r\nb" becomes "a  b" with two blanks.
    std::replace_if(
        message.begin(), message.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return message;
}

// The component stays as it was; the check goes on with the next one.
void integrityCheckFailed(UpdateContext& ctx, const std::string& name) {
    ctx.state.noteOutcome(exit_status::ComponentsLeft);
    ctx.view.MsgBox(name + " failed to pass it's integrity check, for security reasons updating "
                           "this file has been aborted.",
                    mb::Critical, "Integrity Check Failed");
}

// Rejects "", "." and "..", and any name holding '/', '\\', ':' or NUL; the length 4 keeps the NUL
// in the set, where the literal alone would end before it.
bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

// A checksum mirror that answers "Pass", never the one tried last unless a check succeeded
// since; "" when none did within kMirrorPicksPerCheck picks. A mirror that does not answer
// at all is not asked again in this run: each would cost a whole time-out.
std::string chooseMirror(UpdateContext& ctx) {
    const auto& mirrors = ctx.deployment.Mirrors;
    std::set<std::string>& silent = ctx.state.SilentChecksumServers;
    for (int pick = 0; pick < kMirrorPicksPerCheck; ++pick) {
        // Gives up once every mirror is silent; an empty mirror list passes this test too, so at()
        // is never reached with no mirrors.
        if (std::all_of(mirrors.begin(), mirrors.end(),
                        [&](const std::string& mirror) { return silent.count(mirror) != 0; }))
            return {};
        const std::string& mirror =
            mirrors.at(static_cast<std::size_t>(ctx.random(static_cast<int>(mirrors.size()))));
        // A pick that repeats the last mirror or lands on a silent one still uses up one of the
        // kMirrorPicksPerCheck picks, without sending a request.
        if (mirror == ctx.state.LastChecksumServer || silent.count(mirror) != 0)
            continue;
        // Set before the request, so a mirror that answers anything but "Pass" is passed over on
        // the next pick as well; only a successful CheckIntegrity clears it.
        ctx.state.LastChecksumServer = mirror;
        ctx.view.lblCheckProgress().setCaption("Checking File Integrity...");
        try {
            // The answer is trimmed of blanks and must then be exactly "Pass"; any other answer
            // leaves the mirror open to later picks.
            if (trimmed(FetchFile(ctx.inetCheckPass, mirror + "/check.dat"), " ") == "Pass")
                return mirror;
        } catch (const NumberedError& error) {
            // Only a raised NumberedError marks a mirror silent for the rest of the run.
            silent.insert(mirror);
            ctx.log.WriteLog("Checksum mirror did not answer - " + mirror + " - " +
                             error.description());
        }
    }
    return {};
}

// Puts the new file in place through a staged file, so the target is never missing or half
// written: on any failure the old file stays as it was and the staged copy goes.
void installByCopy(UpdateContext& ctx, const std::string& source, const std::string& target,
                   const std::string& originalTarget) {
    {
        // The inner block ends the StagedFile's life before the original name is touched; if
        // copyInto or commit raises, the error goes on to copyWithFileInUseLoop.
        const std::unique_ptr<StagedFile> staged = ctx.files.stageFile(target);
        ctx.files.copyInto(source, *staged);
        // The journal records the target before commit replaces it.
        if (ctx.journal)
            ctx.journal->keep(target);
        staged->commit();
    }
    // The file under the manifest's own name was always removed when the client is kept
    // under another name.
    if (originalTarget != target && ctx.files.fileExists(originalTarget)) {
        if (ctx.journal)
            ctx.journal->keep(originalTarget);
        ctx.files.deleteFile(originalTarget);
    }
}

void copyWithFileInUseLoop(UpdateContext& ctx, const std::string& source,
                           const std::string& targetPath) {
    // The file is written under the client path built from ClientExeName, which may differ from
    // targetPath; targetPath is passed as the original name, to be removed afterwards.
    const std::string target = manifest::ClientPath(targetPath, ctx.texts.ClientExeName);
    // `questions` counts the dialogs shown: if kFileInUseQuestions were 2, up to three copies
    // would be tried and two questions asked before the update is skipped.
    for (int questions = 0;; ++questions) {
        try {
            installByCopy(ctx, source, target, targetPath);
            return;
        } catch (const NumberedError& error) {
            // Only PermissionDenied counts as a file in use; any other error ends the install at
            // once.
            if (error.number() != err::PermissionDenied) {
                // The component stays as it was; a full disk, say, is worth knowing of.
                ctx.state.noteOutcome(exit_status::ComponentsLeft);
                ctx.log.WriteLog("Update not installed - " + target + " - " + error.description());
                return;
            }
            if (questions == kFileInUseQuestions) {
                ctx.state.noteOutcome(exit_status::ComponentsLeft);
                ctx.log.WriteLog("File still in use, update skipped - " + target);
                return;
            }
        }
        const MsgResult answer = ctx.view.MsgBox(
            "The file Velmarin needs to update is currently in use, please exit any other "
            "instances of Velmarin, Radirudu VE or Dodezaru RU you have open." +
                kCrLf + kCrLf +
                "Click YES to let Velmarin close these for you, otherwise exit them and press NO.",
            mb::Critical | mb::YesNo, "File in use");
        // Yes closes the client processes and waits 1500 ms before the next try; No retries at
        // once.
        if (answer == MsgResult::Yes) {
            ctx.CloseClientProcesses();
            ctx.pause.pause(1500);
        }
    }
}

} // namespace

// For example, "x.dat" becomes AppDataFolder joined with "Temp Data" and then with "x.dat".
std::string TempDataPath(const ProcessTexts& texts, const std::string& name) {
    return joinPath(joinPath(texts.AppDataFolder, "Temp Data"), name);
}

// Both the name and its form without the compressed suffix must be plain file names, and both the
// target and the client path derived from it must lie inside InstallPath; a refusal is logged and
// noted as ComponentsLeft.
bool IsSafeComponent(UpdateContext& ctx, const std::string& name, const std::string& targetPath) {
    const std::string& install = ctx.texts.InstallPath;
    if (plainFileName(name) && plainFileName(manifest::WithoutCompressedSuffix(name)) &&
        IsInsideFolder(targetPath, install) &&
        IsInsideFolder(manifest::ClientPath(targetPath, ctx.texts.ClientExeName), install))
        return true;
    ctx.log.WriteLog("Refused unsafe manifest entry - " + name);
    ctx.state.noteOutcome(exit_status::ComponentsLeft);
    return false;
}

void PatchItem(UpdateContext& ctx, std::string& name, const std::string& targetPath,
               bool compressed) {
    frmMainState& state = ctx.state;
    if (state.PatchAborted || !IsSafeComponent(ctx, name, targetPath))
        return;
    ctx.view.lblDlPatchProgress().setVisible(true);
    ctx.view.lblCheckProgress().setCaption("Downloading - " + name + "...");
    ctx.view.picDlPatches().setVisible(true);
    // The caller's string is changed here, and every later step works on the download name.
    name = manifest::DownloadName(name, compressed);

    // The handlers capture ctx by reference, so ctx must outlive the download.
    ConnectDownloadEvents(ctx);
    ctx.fdDownloadPatches.DownloadFile(state.ServerBaseUrl + "/" + UrlEncodedName(name),
                                       TempDataPath(ctx.texts, name));
    // A download error or a cancel sets PatchAborted through the handlers, and this test ends the
    // component there.
    if (state.PatchAborted)
        return;

    bool genuine = false;
    // Stops at the first success. Outside the beta path, a failed try leaves LastChecksumServer
    // set, so the next try asks another mirror.
    for (int tries = 0; tries < kIntegrityTries && !genuine; ++tries)
        genuine = CheckIntegrity(ctx, name);
    if (!genuine) {
        integrityCheckFailed(ctx, name);
        return;
    }
    const std::string section = manifest::ChecksumSection(name);
    // kSha256 covers the bytes as downloaded; the file after expansion is checked against
    // kInstalledSha256 below, under the same section.
    if (!MatchesReleaseDigest(ctx, section, manifest::kSha256, TempDataPath(ctx.texts, name))) {
        integrityCheckFailed(ctx, manifest::WithoutCompressedSuffix(name));
        return;
    }
    if (state.PatchAborted)
        return;

    ctx.view.lblCheckProgress().setCaption("Installing - " + name + "...");
    const std::string base = manifest::WithoutCompressedSuffix(name);
    const std::string download = TempDataPath(ctx.texts, base);
    // Expansion writes the base name's file into Temp Data; without compression nothing is
    // expanded, and `download` is used as it stands.
    if (compressed) {
        try {
            ExpandFile(TempDataPath(ctx.texts, name), download, ctx.files);
        } catch (const NumberedError& error) {
            // A download that does not expand is one failed component, not the end of the check.
            state.noteOutcome(exit_status::ComponentsLeft);
            ctx.log.WriteLog("Could not expand - " + name + " - " + error.description());
            return;
        }
    }
    if (!MatchesReleaseDigest(ctx, section, manifest::kInstalledSha256, download)) {
        integrityCheckFailed(ctx, base);
        return;
    }
    if (state.PatchAborted)
        return;

    const std::string& install = ctx.texts.InstallPath;
    if (base == manifest::kLauncherName) {
        // The running launcher cannot replace itself: the patcher does once it has ended.
        ctx.view.MsgBox("Patch downloaded, Velmarin needs to restart for it to take effect.",
                        mb::Information, "Velmarin needs to restart");
        // Remembered before the patcher starts, so a later run of this same launcher can tell that
        // the hand-off did not take.
        if (ctx.state.Manifest)
            RememberLauncherHandOff(ctx, ctx.state.Manifest->KeyData(base, manifest::kVersion));
        const std::string patcher = joinPath(install, kPatcherName);
        // The patcher gets "download|base" as its parameter text and InstallPath as its working
        // folder; the program ends only when the shell took it.
        if (ctx.files.fileExists(patcher) &&
            ctx.shell.open(patcher, download + "|" + base, install))
            ctx.exit.endProgram(0);
        // Ending now would leave the player with nothing: this launcher stays, and the check
        // goes on to the launch.
        ctx.log.WriteLog("ExePatcher.exe could not be started - " + patcher);
        ctx.view.MsgBox("ExePatcher.exe could not be started, so this version of Velmarin is kept "
                        "for now.",
                        mb::Exclamation, "Velmarin Update");
        ctx.state.noteOutcome(exit_status::ComponentsLeft);
        return;
    }
    if (base == manifest::kInstallerName) {
        ctx.view.MsgBox("Update downloaded, You will need to install this update manually. "
                        "Simply install over the top of your existing Velmarin installation.",
                        mb::Information, "Velmarin Update");
        // A download arrives without execute permission, and the installer is to run itself.
        ctx.files.makeExecutable(download);
        ctx.shell.open(download, "", install);
        ctx.exit.endProgram(0);
    }
    if (state.PatchAborted)
        return;
    copyWithFileInUseLoop(ctx, download, targetPath);
}

bool CheckIntegrity(UpdateContext& ctx, const std::string& name) {
    const std::string section = manifest::ChecksumSection(name);

    std::string mirror;
    // A base URL containing "/client/beta" always uses the staff server; every other check chooses
    // a checksum mirror.
    if (contains(ctx.state.ServerBaseUrl, "/client/beta")) {
        mirror = ctx.deployment.StaffServer + "/";
    } else {
        mirror = chooseMirror(ctx);
        if (mirror.empty())
            return false;
    }

    frmMainState& state = ctx.state;
    ctx.log.WriteLog("Downloading integrity check file...");
    ctx.inetCheckPass.setURL(mirror + state.UpdateFileName);
    std::string encoded = FetchFile(ctx.inetCheckPass, ctx.inetCheckPass.URL());
    ctx.log.WriteLog("Downloaded, now let's decode it...");
    // The copy is fetched for every component and grows with the release; decoding it only
    // when its bytes differ from the last one keeps an update linear in its size.
    const bool known = state.LastDecodedCopy && encoded == state.LastDecodedCopyText;
    std::string decoded;
    if (!known) {
        // Reset before decoding: if decoding or parsing raises, the stored text matches but the
        // copy is empty, so the next call decodes again.
        state.LastDecodedCopy.reset();
        // The text is stored before the move below empties `encoded`.
        state.LastDecodedCopyText = encoded;
        decoded = manifest::DecodeUpdateFile(std::move(encoded), ctx.deployment.UpdateKey);
    }
    ctx.log.WriteLog("Done decoding now read the file...");
    if (!known) {
        auto copy = std::make_shared<IniClass>();
        copy->CaseSensitive(false);
        copy->InputINI(decoded, true);
        state.LastDecodedCopy = std::move(copy);
    }
    ctx.log.WriteLog("Ok done, keep going");

    const std::string digest =
        manifest::FileChecksum(TempDataPath(ctx.texts, name), ctx.deployment.ChecksumSalt);
    // LastDecodedCopy is set here in every case: `known` required it, or it was just built.
    if (state.LastDecodedCopy->KeyData(section, manifest::kChecksum) != digest)
        return false;
    // Clearing the last mirror lets the next component pick any mirror again.
    state.LastChecksumServer.clear();
    return true;
}

// The log gets the message on one line. A dialog follows unless the message contains "was not
// found", and the shown text has the server base URL cut out.
void fdDownloadPatches_DownloadErrors(UpdateContext& ctx, const std::string& message) {
    ctx.state.noteOutcome(exit_status::ComponentsLeft);
    ctx.log.WriteLog("Download failed - " + asLogLine(message));
    if (!contains(message, "was not found")) {
        ctx.view.MsgBox(
            "There was an error trying to establish a connection to the update server. Try "
            "selecting a different host, if this happens on all hosts you are either not "
            "connected to the internet or a firewall is blocking Velmarin's access to the "
            "internet." +
                kCrLf + kCrLf + "Error: " + replaceAll(message, ctx.state.ServerBaseUrl, ""),
            mb::Critical, "Could not connect, please retry with a different server");
    }
    // PatchAborted makes PatchItem stop after the download and makes every later probe answer
    // false.
    ctx.state.PatchAborted = true;
}

void fdDownloadPatches_DowloadComplete(UpdateContext& ctx) {
    // Progress enables cancel, and completion disables it again.
    ctx.view.cmdCancel().setEnabled(false);
}

void fdDownloadPatches_DownloadProgress(UpdateContext& ctx, const std::string& percent) {
    ctx.view.cmdCancel().setEnabled(true);
    // The percent text goes through Num and is rounded to nearest under the default mode: "48.6"
    // gives 49, and "48.5" gives 48.
    ctx.view.picDlPatches().setValue(static_cast<long>(std::nearbyint(Num(percent))));
}

// Ends the whole program, not just the component: the client is started, and the program exits
// with the exit status just noted.
void cmdCancel_Click(UpdateContext& ctx) {
    ctx.state.PatchAborted = true;
    ctx.state.noteOutcome(exit_status::ComponentsLeft);
    ctx.fdDownloadPatches.Cancel();
    ctx.view.MsgBox("Patching process aborted, please make sure you let it patch completely next "
                    "time as it's extremely important to keep Velmarin up to date.",
                    mb::Critical, "Aborted");
    StartGameClient(ctx);
    ctx.exit.endProgram(ctx.state.ExitStatus);
}

// Each call replaces all three handlers, so the download reports to the ctx of the PatchItem that
// started it.
void ConnectDownloadEvents(UpdateContext& ctx) {
    FileDownloaderEvents& events = ctx.fdDownloadPatches.events;
    events.DownloadErrors = [&ctx](const std::string& message) {
        fdDownloadPatches_DownloadErrors(ctx, message);
    };
    events.DowloadComplete = [&ctx] {
        fdDownloadPatches_DowloadComplete(ctx);
    };
    events.DownloadProgress = [&ctx](const std::string& percent) {
        fdDownloadPatches_DownloadProgress(ctx, percent);
    };
    events.DownloadEvents = nullptr; // its status texts are not shown
}

} // namespace velmarin
