#pragma once

#include "platform/SecurityPort.h"

namespace velmarin {

// POSIX file systems have no DACLs: no account resolves to a SID and no security descriptor
// is read or written, so a grant never changes anything. The token's groups are the running
// user's groups from the group database.
class PosixSecurity : public SecurityPort {
public:
    std::optional<Sid> lookupAccountName(const std::string& account) override;
    std::optional<SecurityDescriptor> readSecurity(const std::string& path) override;
    bool writeDacl(const std::string& path, const Acl& dacl) override;
    bool isDirectory(const std::string& path) override;
    TokenGroups tokenGroups() override;
};

} // namespace velmarin
