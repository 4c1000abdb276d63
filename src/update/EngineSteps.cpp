#include "update/EngineSteps.h"

#include "codec/IniClass.h"
#include "codec/ManifestRules.h"
#include "update/LauncherHandOff.h"
#include "update/Patcher.h"
#include "update/Probes.h"

namespace velmarin {

bool EngineSteps::IsSafeComponent(const std::string& name, const std::string& target) {
    return velmarin::IsSafeComponent(m_ctx, name, target);
}

bool EngineSteps::LauncherIsCurrent(const std::string&) {
    return LauncherProbe(m_ctx);
}

bool EngineSteps::ExecutableIsCurrent(const std::string& name, const std::string& target) {
    return ExecutableProbe(m_ctx, name, target);
}

bool EngineSteps::ManualIsCurrent(const std::string&) {
    return ManualProbe(m_ctx);
}

bool EngineSteps::ChatTextIsCurrent(const std::string&) {
    return ChatTextProbe(m_ctx);
}

bool EngineSteps::IniFileIsCurrent(const std::string& name) {
    return IniFileProbe(m_ctx, name);
}

bool EngineSteps::PackedDataIsCurrent(const std::string& name) {
    return PackedDataProbe(m_ctx, name);
}

bool EngineSteps::MapIsCurrent(const std::string&) {
    return MapProbe(m_ctx);
}

void EngineSteps::PatchItem(std::string& name, const std::string& target, bool compressed) {
    if (name == manifest::kLauncherName && m_ctx.state.Manifest &&
        !LauncherHandOffAllowed(m_ctx, m_ctx.state.Manifest->KeyData(name, manifest::kVersion)))
        return;
    velmarin::PatchItem(m_ctx, name, target, compressed);
}

} // namespace velmarin
