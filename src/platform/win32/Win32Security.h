#pragma once

#include "platform/SecurityPort.h"

#include <memory>

namespace velmarin {

class Win32SecurityCalls;

// Accounts, DACLs and the token through advapi32: LookupAccountNameW, GetFileSecurityW and
// SetFileSecurityW (DACL only, so existing children are not rewritten), and the token's
// groups named by LookupAccountSidW.
class Win32Security : public SecurityPort {
public:
    Win32Security();                                   // over the system
    explicit Win32Security(Win32SecurityCalls& calls); // over a seam the caller keeps
    ~Win32Security() override;

    std::optional<Sid> lookupAccountName(const std::string& account) override;
    std::optional<SecurityDescriptor> readSecurity(const std::string& path) override;
    bool writeDacl(const std::string& path, const Acl& dacl) override;
    bool isDirectory(const std::string& path) override;
    TokenGroups tokenGroups() override;

private:
    std::unique_ptr<Win32SecurityCalls> m_own;
    Win32SecurityCalls& m_calls;
};

} // namespace velmarin
