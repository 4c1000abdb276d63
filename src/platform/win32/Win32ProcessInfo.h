#pragma once

#include "platform/ProcessInfo.h"

namespace velmarin {

// The running executable as GetModuleFileNameW names it; the version is the build's own,
// which the program hands in (the same numbers its VERSIONINFO resource carries).
class Win32ProcessInfo : public ProcessInfo {
public:
    explicit Win32ProcessInfo(OwnVersion version);
    std::string executablePath() const override { return m_path; }
    std::string installPath() const override;
    std::string baseName() const override;
    OwnVersion ownVersion() const override { return m_version; }

private:
    std::string m_path;
    OwnVersion m_version;
};

} // namespace velmarin
