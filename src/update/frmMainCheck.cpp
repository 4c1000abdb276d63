#include "update/frmMainCheck.h"

#include "codec/IniClass.h"
#include "codec/NumberedError.h"
#include "codec/TextCompare.h"
#include "codec/clsRC4.h"
#include "update/UpdateText.h"
#include "update/frmMainLaunch.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace velmarin {

namespace {

constexpr std::array<std::string_view, 5> kExecutables{
    "ExePatcher.exe", "Velmarin.exe", "velmirc.ocx", "Radirudu-VE.exe", "VadovodIvidiZiv.ocx"};

// The error of a trap as number and description; anything that is not a numbered error is
// reported as the classic "Internal error".
NumberedError numbered(const std::exception& error, const char* source) {
    if (const auto* known = dynamic_cast<const NumberedError*>(&error))
        return *known;
    return NumberedError(51, source, error.what());
}

bool isNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));)
            ++i, ++digits;
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == exponentStart)
            return false;
    }
    return i == text.size();
}

// The classic hexadecimal and octal forms: "&H1F", "&O17".
bool isRadixNumber(std::string_view text) {
    if (text.size() < 3 || text[0] != '&')
        return false;
    const std::string_view digits = text.substr(2);
    switch (text[1]) {
    case 'H':
    case 'h':
        return std::all_of(digits.begin(), digits.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    case 'O':
    case 'o':
        return std::all_of(digits.begin(), digits.end(),
                           [](char c) { return c >= '0' && c <= '7'; });
    default:
        return false;
    }
}

bool isZero(std::string_view number) {
    for (char c : number) {
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D')
            break;
        if (std::isdigit(static_cast<unsigned char>(c)) && c != '0')
            return false;
    }
    return true;
}

} // namespace

bool ManifestFlag(const std::string& text) {
    const std::string_view value = trimmed(text, " \t");
    const std::string lower = lowerCase(std::string(value));
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    if (isRadixNumber(value))
        return value.find_first_not_of('0', 2) != std::string_view::npos;
    if (!isNumber(value))
        throw NumberedError::runtime(err::TypeMismatch, "CheckForUpdates");
    return !isZero(value);
}

void frmMainCheck::startupConnect() {
    try {
        if (m_ctx.inetKillSwitch.OpenURL(killSwitchUrl()) == "Fail")
            ShowOfflineNotice("1");
        if (contains(m_ctx.inetKillSwitch.OpenURL(patchNotesUrl()), "Down for maint."))
            ShowOfflineNotice("2");
        m_ctx.view.webPatchNotes().navigate(patchNotesUrl());
    } catch (const std::exception& caught) {
        const NumberedError error = numbered(caught, "startupConnect");
        const std::string text = "Error " + std::to_string(error.number()) + " (" +
                                 error.description() +
                                 ") in procedure startupConnect of Form frmMain";
        writeLogIfPossible(text);
        m_ctx.view.MsgBox(text, mb::OKOnly, kAppTitle);
        m_ctx.view.cmdLaunchVm().setVisible(true);
    }
}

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
    m_ctx.view.fmePatchNotesLoading().setVisible(false);
    m_ctx.view.cmdLaunchVm().setVisible(true);
}

void frmMainCheck::ShowOfflineNotice(const std::string& reason) {
    m_ctx.view.MsgBox("Velmarin is currently offline for critical maintenance; it should be back "
                      "up shortly. In the meantime if you wish to play RuneScape we suggest "
                      "using your standard browser.",
                      mb::OKOnly | mb::Exclamation, "Velmarin Offline - " + reason);
    m_ctx.log.WriteLog("Velmarin server down for maintenance - " + reason);
    m_ctx.exit.endProgram(0);
    std::abort(); // not reached: an exit that returned would go on with the check
}

void frmMainCheck::CheckForUpdates() {
    auto manifest = std::make_shared<IniClass>();
    manifest->CaseSensitive(false);
    m_ctx.state.Manifest = manifest;
    try {
        runCheck();
    } catch (const std::exception& caught) {
        const NumberedError error = numbered(caught, "CheckForUpdates");
        writeLogIfPossible("CRITICAL ERROR YO");
        writeLogIfPossible(std::to_string(error.number()) + " - " + error.description());
    }
    LaunchToolkit(m_ctx);
}

void frmMainCheck::runCheck() {
    m_ctx.view.lblCheckProgress().setCaption("Connecting to update server...");
    m_ctx.log.WriteLog("Connecting");
    if (!serverAnswers() || !decodeManifest())
        return;

    const IniClass& manifest = *m_ctx.state.Manifest;
    m_ctx.log.WriteLog("Check versions");
    m_ctx.view.lblCheckProgress().setCaption("Checking versions...");
    const std::vector<std::string> sections = manifest.SectionNames();
    // A manifest without assets simply has none.
    const std::vector<std::string> assets = manifest.SectionExists("Assets")
                                                ? manifest.GetSection("Assets")
                                                : std::vector<std::string>();
    // One less than the steps of both loops: Value starts at -1, so the last step meets Max.
    m_ctx.view.picCheckProgress().setMax(static_cast<long>(sections.size()) - 1 +
                                         static_cast<long>(assets.size()) - 1);
    versionLoop(sections);

    m_ctx.log.WriteLog("Version check done");
    m_ctx.log.WriteLog("Now check assets...");
    m_ctx.view.lblCheckProgress().setCaption("Checking assets...");
    assetsLoop(assets);
}

bool frmMainCheck::serverAnswers() {
    InternetTransfer& inet = m_ctx.inetCheckPass;
    if (inet.OpenURL(m_ctx.state.ServerBaseUrl + "/check.dat") == "Pass")
        return true;

    if (inet.OpenURL(killSwitchUrl()) != "Pass") {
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
    m_ctx.view.cmdLaunchVm().setVisible(true);
    return false;
}

bool frmMainCheck::decodeManifest() {
    m_ctx.log.WriteLog("Update server responded, download update file");
    std::string updateFile =
        m_ctx.inetCheckPass.OpenURL(m_ctx.state.ServerBaseUrl + m_ctx.state.UpdateFileName);
    m_ctx.log.WriteLog("Got our update file, now decode it");
    std::string text;
    {
        clsRC4 cipher;
        text = cipher.DecryptString(updateFile, m_ctx.deployment.UpdateKey, true);
    }
    m_ctx.log.WriteLog("Update file decoded, now read it...");
    m_ctx.state.Manifest->InputINI(text, true);

    // A wrong key or a damaged file leaves too few section headers.
    if (m_ctx.state.Manifest->SectionNames().size() > kFewestSections)
        return true;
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

std::string frmMainCheck::targetPath(const std::string& expression, const std::string& name) const {
    std::string folder = replaceAll(expression, "%INSTALLPATH%", m_ctx.texts.InstallPath);
    std::replace(folder.begin(), folder.end(), '\\', m_ctx.files.separator());
    return folder + m_ctx.files.separator() + name;
}

bool frmMainCheck::compressed(const std::string& section) const {
    return ManifestFlag(m_ctx.state.Manifest->KeyData(section, "Compressed"));
}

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

void frmMainCheck::checkComponent(const std::string& name) {
    m_ctx.log.WriteLog("Checking file - " + name);
    stepProgress();
    const IniClass& manifest = *m_ctx.state.Manifest;
    const std::string target = targetPath(manifest.KeyData(name, "Destination"), name);
    const bool packed = compressed(name);
    const bool executable =
        std::find(kExecutables.begin(), kExecutables.end(), name) != kExecutables.end();
    const bool selected = executable || name == "Velmarin(Install).exe" || name == "Help.chm" ||
                          name == "velmirc_text.xml" || name.ends_with("ini") ||
                          name.ends_with("vmd") || contains(name, "rsmap");
    if (!selected || !m_steps.IsSafeComponent(name, target))
        return;
    const auto missing = [&] {
        return !m_ctx.files.fileExists(target);
    };

    if (name == "Velmarin(Install).exe") {
        patchWhen(!m_steps.LauncherIsCurrent(name), name, target, packed);
    } else if (executable) {
        const bool current = m_steps.ExecutableIsCurrent(name, target);
        patchWhen(!current || missing(), name, target, packed);
    } else if (name == "Help.chm") {
        const bool current = m_steps.ManualIsCurrent(name);
        patchWhen(!current || missing(), name, target, packed);
    } else if (name == "velmirc_text.xml") {
        const bool current = m_steps.ChatTextIsCurrent(name);
        patchWhen(!current || missing(), name, target, packed);
    }

    if (name.ends_with("ini")) {
        const bool current = m_steps.IniFileIsCurrent(name);
        patchWhen(!current || missing(), name, target, packed);
    }
    if (name.ends_with("vmd")) {
        const bool current = m_steps.PackedDataIsCurrent(name);
        patchWhen(!current || missing(), name, target, packed);
    }
    if (contains(name, "rsmap") && !m_steps.MapIsCurrent(name)) {
        // The map is fetched under the file name the manifest gives as its version, next to
        // where the section's own name would stand.
        const std::string mapName = manifest.KeyData(name, "Version");
        const std::string mapTarget =
            targetPath(manifest.KeyData(name, "Destination"), replaceAll(name, "rsmap", "")) +
            mapName;
        if (m_steps.IsSafeComponent(mapName, mapTarget))
            patchWhen(true, mapName, mapTarget, packed);
    }
}

void frmMainCheck::assetsLoop(const std::vector<std::string>& assets) {
    const IniClass& manifest = *m_ctx.state.Manifest;
    for (const std::string& asset : assets) {
        const std::string target = replaceAll(targetPath(manifest.KeyData("Assets", asset), asset),
                                              "Radirudu-VE", m_ctx.texts.ClientExeName);
        stepProgress();
        if (!m_steps.IsSafeComponent(asset, target))
            continue;
        // An asset that is there is never compared or replaced; one without its own section
        // is never fetched.
        if (!m_ctx.files.fileExists(target) && manifest.SectionExists(asset))
            patchWhen(true, asset, target, compressed(asset));
    }
}

} // namespace velmarin
