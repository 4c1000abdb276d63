/*
 * Drives the launcher from start-up to the client launch. startupConnect consults the kill switch
 * and the patch notes page, and CheckForUpdates probes the update server, decodes and vets the
 * manifest, then walks its component sections and its asset list, handing each file that needs
 * patching to the component steps. A finished check, a bailed-out check and a caught error all go
 * on to LaunchToolkit, which ends the program. The manifest in the shared state is read only after
 * decodeManifest has accepted it. One progress bar is stepped once per component and once per
 * asset, and outcomes other than a launch are recorded through noteOutcome.
 */
#include "update/frmMainCheck.h"

#include "codec/IniClass.h"
#include "codec/ManifestRules.h"
#include "codec/NumberedError.h"
#include "codec/TextCompare.h"
#include "update/ReleaseCheck.h"
#include "update/frmMainLaunch.h"

#include <cstdlib>

namespace velmarin {

namespace {

// The error of a trap as number and description; anything that is not a numbered error is
// reported as the classic "Internal error".
NumberedError numbered(const std::exception& error, const char* source) {
    // An error that is already numbered passes through as it is, so its own number and text reach
    // the log and the message box.
    if (const auto* known = dynamic_cast<const NumberedError*>(&error))
        return *known;
    // Any other exception becomes number 51, with the given source and the exception's what() as
    // its text.
    return NumberedError(51, source, error.what());
}

} // namespace

// A kill-switch answer of exactly "Fail" ends the program with reason "1", and patch notes
// containing the maintenance marker end it with reason "2". Only after both checks is the patch
// notes view pointed at the page, so that page is fetched once as text and once by the view.
void frmMainCheck::startupConnect() {
    try {
        if (m_ctx.inetKillSwitch.OpenURL(killSwitchUrl()) == "Fail")
            ShowOfflineNotice("1");
        if (contains(m_ctx.inetKillSwitch.OpenURL(patchNotesUrl()), "Down for maint."))
            ShowOfflineNotice("2");
        m_ctx.view.webPatchNotes().navigate(patchNotesUrl());
    } catch (const std::exception& caught) {
        // A failure in any of the three steps is logged and shown in the "Error N (text) in
        // procedure ..." form. The launch button is then revealed so the user can still go on.
        const NumberedError error = numbered(caught, "startupConnect");
        const std::string text = "Error " + std::to_string(error.number()) + " (" +
                                 error.description() +
                                 ") in procedure startupConnect of Form frmMain";
        writeLogIfPossible(text);
        m_ctx.view.MsgBox(text, mb::OKOnly, kAppTitle);
        m_ctx.view.cmdLaunchVm().setVisible(true);
    }
}

// Used inside catch blocks, where an exception thrown by the log would otherwise escape the trap.
void frmMainCheck::writeLogIfPossible(const std::string& message) {
    try {
        m_ctx.log.WriteLog(message);
    } catch (const std::exception&) {
        // An error trap goes on without its log line: a debug log that cannot be written must
        // not keep the user from playing.
    }
}

void frmMainCheck::webPatchNotes_NavigateComplete(const std::string& url) {
    if (url == "http:///")
        return;
    // Any other completed navigation hides the loading frame and offers the launch button.
    m_ctx.view.fmePatchNotesLoading().setVisible(false);
    m_ctx.view.cmdLaunchVm().setVisible(true);
}

// Shows the maintenance notice with the reason in its title, logs it, and ends the program with
// the Offline status, so control never comes back to startupConnect.
void frmMainCheck::ShowOfflineNotice(const std::string& reason) {
    m_ctx.view.MsgBox("Velmarin is currently offline for critical maintenance; it should be back "
                      "up shortly. In the meantime if you wish to play the game we suggest "
                      "using your standard browser.",
                      mb::OKOnly | mb::Exclamation, "Velmarin Offline - " + reason);
    m_ctx.log.WriteLog("Velmarin server down for maintenance - " + reason);
    m_ctx.exit.endProgram(exit_status::Offline);
    std::abort(); // not reached: an exit that returned would go on with the check
}

// Each check starts with a fresh, case-insensitive manifest in the shared state and the Launched
// status. The steps and the launch therefore never see an earlier document, even when fetching
// fails.
void frmMainCheck::CheckForUpdates() {
    auto manifest = std::make_shared<IniClass>();
    manifest->CaseSensitive(false);
    m_ctx.state.Manifest = manifest;
    m_ctx.state.ExitStatus = exit_status::Launched;
    try {
        runCheck();
    } catch (const std::exception& caught) {
        // A thrown error is only logged and recorded as CheckError; the launch below still
        // follows.
        const NumberedError error = numbered(caught, "CheckForUpdates");
        m_ctx.state.noteOutcome(exit_status::CheckError);
        writeLogIfPossible("CRITICAL ERROR YO");
        writeLogIfPossible(std::to_string(error.number()) + " - " + error.description());
    }
    LaunchToolkit(m_ctx);
}

void frmMainCheck::runCheck() {
    m_ctx.view.lblCheckProgress().setCaption("Connecting to update server...");
    m_ctx.log.WriteLog("Connecting");
    // Each failure has already told the user and noted its outcome, so the check just returns and
    // the launch follows.
    if (!serverAnswers() || !decodeManifest())
        return;

    const IniClass& doc = *m_ctx.state.Manifest;
    m_ctx.log.WriteLog("Check versions");
    m_ctx.view.lblCheckProgress().setCaption("Checking versions...");
    // The section list still includes the header section, which versionLoop skips.
    const std::vector<std::string> sections = doc.SectionNames();
    // A manifest without assets simply has none.
    const std::vector<std::string> assets = doc.SectionExists(manifest::kAssets)
                                                ? doc.GetSection(manifest::kAssets)
                                                : std::vector<std::string>();
    // One less than the steps of both loops: Value starts at -1, so the last step meets Max.
    m_ctx.view.picCheckProgress().setMax(static_cast<long>(sections.size()) - 1 +
                                         static_cast<long>(assets.size()) - 1);
    // With 5 sections and 3 assets, Max is 4 + 2 = 6. versionLoop steps 4 times and assetsLoop 3
    // times, so a bar starting at -1 ends exactly at 6.
    versionLoop(sections);

    m_ctx.log.WriteLog("Version check done");
    m_ctx.log.WriteLog("Now check assets...");
    m_ctx.view.lblCheckProgress().setCaption("Checking assets...");
    assetsLoop(assets);
}

bool frmMainCheck::serverAnswers() {
    // Only an answer of exactly "Pass" from the update server's check.dat lets the check go on.
    if (FetchFile(m_ctx.inetCheckPass, m_ctx.state.ServerBaseUrl + "/check.dat") == "Pass")
        return true;

    // The kill-switch host's check.dat tells the two failures apart. No "Pass" there either means
    // there is no connection at all, while a "Pass" means only the update server is down.
    if (FetchFile(m_ctx.inetCheckPass, killSwitchUrl()) != "Pass") {
        m_ctx.view.MsgBox(
            "There was an error trying to establish a connection to the update server. Please "
            "make sure you are connected to the internet or a firewall is not blocking "
            "Velmarin's access to the internet.\r\n\r\nTo check if it's a firewall...in Velmarin "
            "go to Help > Diagnostics and do a test",
            mb::OKOnly | mb::Critical, "Could not connect, skipping update check...");
        m_ctx.log.WriteLog("FAILED internet check. Firewall?");
    } else {
        m_ctx.view.MsgBox("Velmarin Update Server is currently offline...it should be back up "
                          "shortly. In the meantime you can continue to use Velmarin as you "
                          "normally would. Update check process will be skipped.",
                          mb::OKOnly | mb::Exclamation, "Update Server Offline");
        m_ctx.log.WriteLog("FAILED to connect to the update server but passed connectivity "
                           "check. Update server down?");
    }
    // Either way the launch button comes back and the outcome is CheckSkipped.
    m_ctx.view.cmdLaunchVm().setVisible(true);
    m_ctx.state.noteOutcome(exit_status::CheckSkipped);
    return false;
}

// The update file is refused when its signature check fails. Otherwise it is decoded with the
// deployment key into the shared manifest. It is accepted only when the parsed section count looks
// decoded and the release stamp check passes. Only an accepted file starts a journal run, and
// every refusal records ManifestRefused and shows the same decode error box.
bool frmMainCheck::decodeManifest() {
    m_ctx.log.WriteLog("Update server responded, download update file");
    std::string updateFile =
        FetchFile(m_ctx.inetCheckPass, m_ctx.state.ServerBaseUrl + m_ctx.state.UpdateFileName);
    m_ctx.log.WriteLog("Got our update file, now decode it");
    // A signed release that fails its checks is treated as an update file that cannot be
    // decoded: nothing is fetched and the client starts.
    std::string refused = CheckReleaseSignature(m_ctx, updateFile);
    // An empty answer means the signature check passed.
    if (refused.empty()) {
        const std::string text = manifest::DecodeUpdateFile(updateFile, m_ctx.deployment.UpdateKey);
        m_ctx.log.WriteLog("Update file decoded, now read it...");
        m_ctx.state.Manifest->InputINI(text, true);

        // Whether decoding worked is judged from the number of parsed sections alone.
        if (manifest::LooksDecoded(m_ctx.state.Manifest->SectionNames().size())) {
            refused = CheckReleaseStamp(m_ctx, *m_ctx.state.Manifest);
            if (refused.empty()) {
                // The journal is optional. When it is present, it is given the raw fetched bytes,
                // and any line it returns reports the end of a hold.
                if (m_ctx.journal)
                    if (const std::string ended = m_ctx.journal->beginRun(updateFile);
                        !ended.empty())
                        m_ctx.log.WriteLog(ended);
                return true;
            }
        }
    }
    // A manifest that did not look decoded has no reason text, so only the generic lines below are
    // logged.
    if (!refused.empty())
        m_ctx.log.WriteLog(refused);
    m_ctx.state.noteOutcome(exit_status::ManifestRefused);
    m_ctx.log.WriteLog("Error decoding update file, bailing out...");
    m_ctx.view.MsgBox("There was an error trying to decode the update file. Please goto the "
                      "Velmarin forums and let us know.",
                      mb::OKOnly | mb::Critical, "Error");
    return false;
}

void frmMainCheck::stepProgress() {
    ProgressBarControl& bar = m_ctx.view.picCheckProgress();
    bar.setValue(bar.value() + 1);
}

// Resolves a manifest destination expression for a section against the install path, using the
// file layer's separator.
std::string frmMainCheck::targetPath(const std::string& expression, const std::string& name) const {
    return manifest::TargetPath(expression, name, m_ctx.texts.InstallPath, m_ctx.files.separator());
}

bool frmMainCheck::compressed(const std::string& section) const {
    return manifest::ManifestFlag(m_ctx.state.Manifest->KeyData(section, manifest::kCompressed));
}

// All patch requests made in this file pass through here, and nothing is queued unless needed is
// true.
void frmMainCheck::patchWhen(bool needed, std::string name, const std::string& target,
                             bool compressedDownload) {
    if (needed)
        m_steps.PatchItem(name, target, compressedDownload);
}

void frmMainCheck::versionLoop(const std::vector<std::string>& sections) {
    // The first section is the manifest's own header, never a component.
    for (std::size_t i = 1; i < sections.size(); ++i)
        checkComponent(sections[i]);
}

// The progress step comes before any early return, so skipped sections still advance the bar and
// keep it in line with Max.
void frmMainCheck::checkComponent(const std::string& name) {
    m_ctx.log.WriteLog("Checking file - " + name);
    stepProgress();
    const IniClass& doc = *m_ctx.state.Manifest;
    const std::string destination = doc.KeyData(name, manifest::kDestination);
    const std::string target = targetPath(destination, name);
    const bool packed = compressed(name);
    const std::vector<manifest::Probe> probes = manifest::ProbesFor(name);
    // A section with no probes, or whose target IsSafeComponent rejects, is left alone.
    if (probes.empty() || !m_steps.IsSafeComponent(name, target))
        return;
    // Repair mode compares only the first probe's file with the release instead of running the
    // version checks below.
    if (m_ctx.state.Repair) {
        repairComponent(name, destination, target, packed, probes.front());
        return;
    }
    // Because it is called on the right of ||, the file test runs only when the version check
    // reports the component as current.
    const auto missing = [&] {
        return !m_ctx.files.fileExists(target);
    };

    // Each probe decides on its own, so a section with several probes may queue the same name and
    // target more than once.
    for (const manifest::Probe probe : probes) {
        switch (probe) {
        case manifest::Probe::Installer:
            // Its presence is not tested: the installer is run, never kept.
            patchWhen(!m_steps.LauncherIsCurrent(name), name, target, packed);
            break;
        case manifest::Probe::Executable:
            patchWhen(!m_steps.ExecutableIsCurrent(name, target) || missing(), name, target,
                      packed);
            break;
        case manifest::Probe::Manual:
            patchWhen(!m_steps.ManualIsCurrent(name) || missing(), name, target, packed);
            break;
        case manifest::Probe::ChatText:
            patchWhen(!m_steps.ChatTextIsCurrent(name) || missing(), name, target, packed);
            break;
        case manifest::Probe::IniFile:
            patchWhen(!m_steps.IniFileIsCurrent(name) || missing(), name, target, packed);
            break;
        case manifest::Probe::PackedData:
            patchWhen(!m_steps.PackedDataIsCurrent(name) || missing(), name, target, packed);
            break;
        case manifest::Probe::Map:
            if (!m_steps.MapIsCurrent(name)) {
                // The map is fetched under the file name the manifest gives as its version,
                // next to where the section's own name would stand.
                const std::string mapName = doc.KeyData(name, manifest::kVersion);
                // The map's path is checked for safety separately, because its file name comes
                // from the manifest's version value rather than from the section name.
                const std::string mapTarget = manifest::MapTargetPath(
                    destination, name, mapName, m_ctx.texts.InstallPath, m_ctx.files.separator());
                if (m_steps.IsSafeComponent(mapName, mapTarget))
                    patchWhen(true, mapName, mapTarget, packed);
            }
            break;
        }
    }
}

void frmMainCheck::repairComponent(const std::string& name, const std::string& destination,
                                   const std::string& target, bool packed, manifest::Probe probe) {
    // The installer is run, never kept: there is no installed copy to compare.
    if (probe == manifest::Probe::Installer)
        return;
    std::string fetched = name;
    std::string file = target;
    if (probe == manifest::Probe::Map) {
        fetched = m_ctx.state.Manifest->KeyData(name, manifest::kVersion);
        file = manifest::MapTargetPath(destination, name, fetched, m_ctx.texts.InstallPath,
                                       m_ctx.files.separator());
        if (!m_steps.IsSafeComponent(fetched, file))
            return;
    }
    // For a map, the release is looked up under the section name, while the file compared and
    // fetched is the one named by the version value.
    patchWhen(!InstalledFileMatchesRelease(m_ctx, name, file), fetched, file, packed);
}

void frmMainCheck::assetsLoop(const std::vector<std::string>& assets) {
    const IniClass& doc = *m_ctx.state.Manifest;
    for (const std::string& asset : assets) {
        // Each asset's value under the assets section is its destination expression. ClientPath
        // then adjusts the resolved path using the client executable name.
        const std::string target = manifest::ClientPath(
            targetPath(doc.KeyData(manifest::kAssets, asset), asset), m_ctx.texts.ClientExeName);
        // The step comes before the safety check, so rejected assets still advance the bar.
        stepProgress();
        if (!m_steps.IsSafeComponent(asset, target))
            continue;
        // An asset that is there is never compared or replaced; one without its own section
        // is never fetched.
        if (!m_ctx.files.fileExists(target) && doc.SectionExists(asset))
            patchWhen(true, asset, target, compressed(asset));
    }
}

} // namespace velmarin
