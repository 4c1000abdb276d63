#pragma once

#include "codec/ManifestRules.h"
#include "update/ComponentSteps.h"
#include "update/Probes.h"
#include "update/UpdateContext.h"

namespace velmarin {

// The manifest's version probes and the patcher, on one update context. Every probe answers
// false at once, touching nothing (the manifest included), while PatchAborted is set.
class EngineSteps : public ComponentSteps {
public:
    explicit EngineSteps(UpdateContext& ctx) : m_ctx(ctx) {}

    bool IsSafeComponent(const std::string& name, const std::string& target) override;
    bool LauncherIsCurrent(const std::string& name) override;
    bool ExecutableIsCurrent(const std::string& name, const std::string& target) override;
    bool ManualIsCurrent(const std::string& name) override;
    bool ChatTextIsCurrent(const std::string& name) override;
    bool IniFileIsCurrent(const std::string& name) override;
    bool PackedDataIsCurrent(const std::string& name) override;
    bool MapIsCurrent(const std::string& name) override;
    void PatchItem(std::string& name, const std::string& target, bool compressed) override;

private:
    // The section's entry of the window's manifest; raises 91 when there is no manifest.
    manifest::Entry entry(const std::string& section, const char* source) const;
    InstalledCopy installed() const;
    // Before a hand-off: fetches the manifest's ExePatcher.exe when the installed one is
    // missing or older, so the new launcher goes to the patcher of its own release.
    void patcherFirst();

    UpdateContext& m_ctx;
};

} // namespace velmarin
