/*
 * Declares the Windows side of the user-management port: accounts, groups, passwords, registry
 * hives, logons, impersonation and user profiles, all passed as std::string. Every call goes
 * through a Win32AccountCalls seam that is either owned by this object or lent by the caller. The
 * status-returning methods give their code directly. The bool methods leave a failure's code for
 * lastError(), and because that is one field, a later failure replaces it.
 */
#pragma once

#include "platform/UserManagementPort.h"

#include <memory>

namespace velmarin {

// Only named here: the class holds it through a pointer and a reference, so the full type is
// needed only where the destructor is defined.
class Win32AccountCalls;

// Accounts through the network-management (netapi32), logon (advapi32) and profile (userenv)
// calls. Texts cross as UTF-16 from code page 1252; an empty machine name is this computer.
// Every buffer a call hands out is freed, also when the call answers with an error.
class Win32UserManagement : public UserManagementPort {
public:
    Win32UserManagement();                                  // over the system
    // Only a reference is kept, so the seam passed here must stay alive for as long as this object
    // is used.
    explicit Win32UserManagement(Win32AccountCalls& calls); // over a seam the caller keeps
    // Declared rather than defaulted in the header, because destroying m_own needs
    // Win32AccountCalls to be a complete type, and this header does not provide it.
    ~Win32UserManagement() override;

    std::uint32_t netUserAdd(const std::string& machine, const UserInfo1& info) override;
    std::uint32_t netUserDel(const std::string& machine, const std::string& user) override;
    std::uint32_t netUserGetInfo3(const std::string& machine, const std::string& user,
                                  UserInfo3& info) override;
    std::uint32_t netUserChangePassword(const std::string& domain, const std::string& user,
                                        const std::string& oldPassword,
                                        const std::string& newPassword) override;
    std::uint32_t netUserSetPassword(const std::string& machine, const std::string& user,
                                     const std::string& newPassword) override;
    std::uint32_t netUserSetFlags(const std::string& machine, const std::string& user,
                                  std::uint32_t flags) override;
    std::uint32_t netUserEnum(const std::string& machine, std::uint32_t filter,
                              std::uint32_t preferredMaxLength,
                              std::vector<std::string>& names) override;
    std::uint32_t netLocalGroupGetMembers(const std::string& machine, const std::string& group,
                                          std::uint32_t preferredMaxLength,
                                          std::vector<std::string>& names) override;
    std::uint32_t netGroupGetUsers(const std::string& machine, const std::string& group,
                                   std::uint32_t preferredMaxLength,
                                   std::vector<std::string>& names) override;
    std::uint32_t netGroupAdd(const std::string& machine, const std::string& group,
                              const std::string& comment) override;
    std::uint32_t netLocalGroupAdd(const std::string& machine, const std::string& group,
                                   const std::string& comment) override;
    std::uint32_t netLocalGroupAddMembers(const std::string& machine, const std::string& group,
                                          const std::string& member) override;
    std::uint32_t netLocalGroupDelMembers(const std::string& machine, const std::string& group,
                                          const std::string& member) override;
    std::uint32_t netGroupDel(const std::string& machine, const std::string& group) override;
    std::uint32_t netLocalGroupDel(const std::string& machine, const std::string& group) override;
    std::uint32_t netGetDCName(const std::string& domain, std::string& controller) override;
    std::int32_t regLoadKey(std::uint32_t root, const std::string& key,
                            const std::string& path) override;
    std::int32_t regUnLoadKey(std::uint32_t root, const std::string& key) override;
    // The token written to `token` is the one impersonateLoggedOnUser and loadUserProfile take. By
    // the Windows rules it is released through closeHandle, and an impersonation lasts until
    // revertToSelf.
    bool logonUser(const std::string& user, const std::string& domain, const std::string& password,
                   std::uint32_t logonType, OsHandle& token) override;
    bool impersonateLoggedOnUser(OsHandle token) override;
    bool closeHandle(OsHandle handle) override;
    bool revertToSelf() override;
    bool loadUserProfile(OsHandle token, const ProfileInfo& profile) override;
    bool unloadUserProfile(OsHandle token, OsHandle profile) override;
    bool createProcessWithLogon(const std::string& user, const std::string& domain,
                                const std::string& password, std::uint32_t logonFlags,
                                const std::string& commandLine,
                                std::uint32_t creationFlags) override;
    std::string userName() override;
    std::string computerName() override;
    std::uint32_t lastError() override { return m_lastError; }

private:
    // The result of a BOOL call; a failure's code is kept for lastError().
    bool noted(int result);

    // Declared before m_calls, so it is already constructed when m_calls is initialised and can be
    // the object m_calls refers to.
    std::unique_ptr<Win32AccountCalls> m_own;
    // Every call goes through this reference; it never owns what it refers to.
    Win32AccountCalls& m_calls;
    // Stays 0 until noted() sees a failure; only the most recent failure's code is kept.
    std::uint32_t m_lastError = 0;
};

} // namespace velmarin
