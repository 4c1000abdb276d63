/*
 * Adapts the ComponentSteps calls to free functions on one UpdateContext. Each probe tests
 * PatchAborted first, and only then reads its manifest entry through entry() and passes it to the
 * matching probe function, together with the installed files from installed(). Some probes ignore
 * the name they get and read a fixed section instead. PatchItem puts two guards ahead of the
 * shared velmarin::PatchItem: a target the journal holds is skipped, and a launcher update must
 * pass the hand-off memory and brings the patcher up to date first.
 */
#include "update/EngineSteps.h"

#include "codec/IniClass.h"
#include "codec/NumberedError.h"
#include "update/LauncherHandOff.h"
#include "update/Patcher.h"

namespace velmarin {

// `source` only labels the raised error, so a missing manifest is reported against the probe that
// asked.
manifest::Entry EngineSteps::entry(const std::string& section, const char* source) const {
    if (!m_ctx.state.Manifest)
        throw NumberedError(91, source, "Object variable or With block variable not set");
    return manifest::ReadEntry(*m_ctx.state.Manifest, section);
}

InstalledCopy EngineSteps::installed() const {
    return {m_ctx.files, m_ctx.profiles, m_ctx.texts, m_ctx.journal};
}

bool EngineSteps::IsSafeComponent(const std::string& name, const std::string& target) {
    return velmarin::IsSafeComponent(m_ctx, name, target);
}

// The name argument is unused: the entry always comes from the manifest::kInstallerName section
// and is compared with the running process's own version.
bool EngineSteps::LauncherIsCurrent(const std::string&) {
    // The && stops before entry() while PatchAborted is set, which keeps an aborted run from
    // raising 91.
    return !m_ctx.state.PatchAborted &&
           LauncherProbe(m_ctx.process.ownVersion(),
                         entry(manifest::kInstallerName, "LauncherProbe"));
}

bool EngineSteps::ExecutableIsCurrent(const std::string& name, const std::string& target) {
    return !m_ctx.state.PatchAborted &&
           ExecutableProbe(installed(), entry(name, "ExecutableProbe"), target);
}

bool EngineSteps::ManualIsCurrent(const std::string&) {
    return !m_ctx.state.PatchAborted &&
           ManualProbe(installed(), entry(manifest::kManualName, "ManualProbe"));
}

bool EngineSteps::ChatTextIsCurrent(const std::string&) {
    return !m_ctx.state.PatchAborted &&
           ChatTextProbe(installed(), entry(manifest::kChatTextName, "ChatTextProbe"));
}

bool EngineSteps::IniFileIsCurrent(const std::string& name) {
    return !m_ctx.state.PatchAborted && IniFileProbe(installed(), entry(name, "IniFileProbe"));
}

bool EngineSteps::PackedDataIsCurrent(const std::string& name) {
    return !m_ctx.state.PatchAborted &&
           PackedDataProbe(installed(), entry(name, "PackedDataProbe"));
}

bool EngineSteps::MapIsCurrent(const std::string&) {
    return !m_ctx.state.PatchAborted &&
           MapProbe(installed(), entry(manifest::kMapSection, "MapProbe"));
}

void EngineSteps::PatchItem(std::string& name, const std::string& target, bool compressed) {
    // With no journal, no target is held and every target is patched.
    if (m_ctx.journal && m_ctx.journal->held(target)) {
        m_ctx.log.WriteLog("Rolled back, left as it is - " + name);
        return;
    }
    // Without a manifest, the hand-off check and the patcher step are both skipped, and the
    // launcher goes straight to the shared PatchItem.
    if (name == manifest::kLauncherName && m_ctx.state.Manifest) {
        if (!LauncherHandOffAllowed(m_ctx, m_ctx.state.Manifest->KeyData(name, manifest::kVersion)))
            return;
        patcherFirst();
    }
    velmarin::PatchItem(m_ctx, name, target, compressed);
}

// Dereferences the manifest without a test: its one caller runs it only after PatchItem has seen a
// manifest.
void EngineSteps::patcherFirst() {
    std::string patcher = kPatcherName;
    const IniClass& doc = *m_ctx.state.Manifest;
    if (m_ctx.state.PatchAborted || !doc.SectionExists(patcher))
        return;
    const std::string target =
        manifest::TargetPath(doc.KeyData(patcher, manifest::kDestination), patcher,
                             m_ctx.texts.InstallPath, m_ctx.files.separator());
    if (!IsSafeComponent(patcher, target))
        return;
    // Either entry() or the probe may raise NumberedError; that case falls through to the fetch
    // below.
    try {
        if (ExecutableIsCurrent(patcher, target))
            return;
    } catch (const NumberedError&) {
        // A patcher whose version cannot be read is replaced like an older one.
    }
    m_ctx.log.WriteLog("Fetching ExePatcher.exe before the hand-off");
    // A local copy of kPatcherName is passed, so the suffix PatchItem may add to its name stays in
    // this function.
    velmarin::PatchItem(m_ctx, patcher, target,
                        manifest::ManifestFlag(doc.KeyData(patcher, manifest::kCompressed)));
}

} // namespace velmarin
