#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmarin {

// Status numbers of the network-management, registry and system calls that callers test.
namespace netstatus {
constexpr std::uint32_t Success = 0;
constexpr std::uint32_t NotSupported = 50;       // the platform has no such service
constexpr std::uint32_t MoreData = 234;          // entries exceed the preferred length
constexpr std::uint32_t GroupExists = 1379;      // local group already exists
constexpr std::uint32_t GroupNotFound = 2220;    // global group not found
constexpr std::uint32_t UserNotFound = 2221;     // user name not found
constexpr std::uint32_t UserExists = 2224;       // user account already exists
constexpr std::uint32_t NoSuchLocalGroup = 1376; // local group not found
} // namespace netstatus

// User information, level 1 (the fields an account is created with).
struct UserInfo1 {
    std::string name;
    std::string password;
    std::uint32_t passwordAge = 0;
    std::uint32_t privilege = 0;
    std::string homeDir;
    std::string comment;
    std::uint32_t flags = 0;
    std::string scriptPath;
};

// The fields of user information level 3 that the launcher reports.
struct UserInfo3 {
    std::int32_t accountExpires = -1; // seconds since 1970; -1 never
    std::uint32_t badPasswordCount = 0;
    std::uint32_t countryCode = 0;
    std::uint32_t numLogons = 0;
    std::uint32_t privilege = 0; // 0 guest, 1 user, 2 administrator
};

// The profile record passed to the profile loader.
struct ProfileInfo {
    std::uint32_t size = 32;
    std::uint32_t flags = 0;
    std::string userName;
    std::string defaultPath;
};

// Handles (tokens, profiles) as the platform hands them out.
using OsHandle = std::uintptr_t;

// The platform's account services, one method per call, each answering with the call's own
// status or result. An adapter raises NumberedError(netstatus::NotSupported, ...) for a
// call its platform does not have.
class UserManagementPort {
public:
    virtual ~UserManagementPort() = default;

    virtual std::uint32_t netUserAdd(const std::string& machine, const UserInfo1& info) = 0;
    virtual std::uint32_t netUserDel(const std::string& machine, const std::string& user) = 0;
    virtual std::uint32_t netUserGetInfo3(const std::string& machine, const std::string& user,
                                          UserInfo3& info) = 0;
    virtual std::uint32_t netUserChangePassword(const std::string& domain, const std::string& user,
                                                const std::string& oldPassword,
                                                const std::string& newPassword) = 0;
    // Level 1003: sets the password without the old one.
    virtual std::uint32_t netUserSetPassword(const std::string& machine, const std::string& user,
                                             const std::string& newPassword) = 0;
    // Level 1008: the account's flags.
    virtual std::uint32_t netUserSetFlags(const std::string& machine, const std::string& user,
                                          std::uint32_t flags) = 0;

    // Listings fill `names` and answer MoreData when the entries exceed `preferredMaxLength`
    // bytes as the platform counts them.
    virtual std::uint32_t netUserEnum(const std::string& machine, std::uint32_t filter,
                                      std::uint32_t preferredMaxLength,
                                      std::vector<std::string>& names) = 0;
    // Level 2: each member as domain + "\" + name.
    virtual std::uint32_t netLocalGroupGetMembers(const std::string& machine,
                                                  const std::string& group,
                                                  std::uint32_t preferredMaxLength,
                                                  std::vector<std::string>& names) = 0;
    virtual std::uint32_t netGroupGetUsers(const std::string& machine, const std::string& group,
                                           std::uint32_t preferredMaxLength,
                                           std::vector<std::string>& names) = 0;

    virtual std::uint32_t netGroupAdd(const std::string& machine, const std::string& group,
                                      const std::string& comment) = 0;
    virtual std::uint32_t netLocalGroupAdd(const std::string& machine, const std::string& group,
                                           const std::string& comment) = 0;
    // Level 3: the member named by domain-and-name.
    virtual std::uint32_t netLocalGroupAddMembers(const std::string& machine,
                                                  const std::string& group,
                                                  const std::string& member) = 0;
    virtual std::uint32_t netLocalGroupDelMembers(const std::string& machine,
                                                  const std::string& group,
                                                  const std::string& member) = 0;
    virtual std::uint32_t netGroupDel(const std::string& machine, const std::string& group) = 0;
    virtual std::uint32_t netLocalGroupDel(const std::string& machine,
                                           const std::string& group) = 0;
    // The domain controller's name, as the platform's buffer holds it.
    virtual std::uint32_t netGetDCName(const std::string& domain, std::string& controller) = 0;

    virtual std::int32_t regLoadKey(std::uint32_t root, const std::string& key,
                                    const std::string& path) = 0;
    virtual std::int32_t regUnLoadKey(std::uint32_t root, const std::string& key) = 0;

    // These answer true on success; lastError() then tells why one failed.
    virtual bool logonUser(const std::string& user, const std::string& domain,
                           const std::string& password, std::uint32_t logonType,
                           OsHandle& token) = 0;
    virtual bool impersonateLoggedOnUser(OsHandle token) = 0;
    virtual bool closeHandle(OsHandle handle) = 0;
    virtual bool revertToSelf() = 0;
    virtual bool loadUserProfile(OsHandle token, const ProfileInfo& profile) = 0;
    virtual bool unloadUserProfile(OsHandle token, OsHandle profile) = 0;
    virtual bool createProcessWithLogon(const std::string& user, const std::string& domain,
                                        const std::string& password, std::uint32_t logonFlags,
                                        const std::string& commandLine,
                                        std::uint32_t creationFlags) = 0;
    virtual std::uint32_t lastError() = 0;

    // The running user's and the computer's names, as the platform's 255-character buffers
    // hold them (a NUL may end the text early).
    virtual std::string userName() = 0;
    virtual std::string computerName() = 0;
};

} // namespace velmarin
