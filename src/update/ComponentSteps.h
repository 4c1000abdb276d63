#pragma once

#include <string>

namespace velmarin {

// The version probes and the patcher as the update check driver calls them. Each probe
// answers whether the installed copy of one component is current.
class ComponentSteps {
public:
    virtual ~ComponentSteps() = default;

    // False, with the refusal logged, for a manifest entry that must never be fetched or
    // installed: a name that is no plain file name, or a target outside the install path.
    virtual bool IsSafeComponent(const std::string& name, const std::string& target) = 0;

    virtual bool LauncherIsCurrent(const std::string& name) = 0;
    virtual bool ExecutableIsCurrent(const std::string& name, const std::string& target) = 0;
    virtual bool ManualIsCurrent(const std::string& name) = 0;
    virtual bool ChatTextIsCurrent(const std::string& name) = 0;
    virtual bool IniFileIsCurrent(const std::string& name) = 0;
    virtual bool PackedDataIsCurrent(const std::string& name) = 0;
    // Also deletes an outdated local map file.
    virtual bool MapIsCurrent(const std::string& name) = 0;

    // Brings one component up to date; `name` gains ".comp" when the download is compressed.
    virtual void PatchItem(std::string& name, const std::string& target, bool compressed) = 0;
};

} // namespace velmarin
