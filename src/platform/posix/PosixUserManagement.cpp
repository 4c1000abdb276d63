/*
 * Answers user and group queries from this machine's own account database and rejects every other
 * request. Account creation, deletion, passwords, logon, impersonation, profile, registry and
 * process-with-logon members all throw a NumberedError with the NotSupported status and the
 * platform call's name. The four queries first pass requireLocal, which accepts only an empty
 * machine or this host's name and throws NotSupported otherwise. They then read through
 * accounts::. The three listings end in fitToPreferredLength, which trims the names to the
 * caller's byte budget. userName and computerName skip the machine check and answer for the
 * current process and host.
 */
#include "platform/posix/PosixUserManagement.h"

#include "codec/NumberedError.h"
#include "platform/posix/PosixAccounts.h"

#include <unistd.h>

#include <climits>

namespace velmarin {

namespace {

// Being [[noreturn]], this lets each unsupported member end in a call without a return statement.
// The error number is the NotSupported status, and `call` is the platform function's name that
// each member passes.
[[noreturn]] void notSupported(const char* call) {
    throw NumberedError(static_cast<std::int32_t>(netstatus::NotSupported), call,
                        "The request is not supported.");
}

std::string hostName() {
    // The buffer is zero-filled and gethostname gets one byte less than its size, so the last byte
    // stays NUL even when a long name is cut. A failing call yields an empty name.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

// Only this machine's databases can be read: "", its name, or "\\" + its name.
void requireLocal(const std::string& machine, const char* call) {
    if (machine.empty())
        return;
    // The rfind(..., 0) == 0 test checks for a prefix of two backslashes. For example,
    // "\\\\build7" becomes "build7" before it is compared with the host name. The comparison is
    // exact, so letter case must match.
    std::string name = machine.rfind("\\\\", 0) == 0 ? machine.substr(2) : machine;
    if (name != hostName())
        notSupported(call);
}

// The entries that fit into `preferredMaxLength` bytes as the platform's listings count them:
// a pointer per entry and its name in UTF-16 with the terminating NUL. MoreData when not all
// of them fit (the names that fit are kept), as the platform answers.
std::uint32_t fitToPreferredLength(std::vector<std::string>& names,
                                   std::uint32_t preferredMaxLength) {
    // The total is 64-bit, so summing many entries cannot wrap around a 32-bit budget. Example
    // with 8-byte pointers: "root" costs 8 + 2*5 = 18 and "daemon" costs 8 + 2*7 = 22. With a
    // budget of 30, root fits (18) but daemon brings the total to 40, so only root is kept and
    // MoreData is returned. An empty list returns Success.
    std::uint64_t used = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        used += sizeof(void*) + 2 * (names[i].size() + 1);
        if (used > preferredMaxLength) {
            // resize(i) keeps entries 0..i-1, the ones counted before the one that overflowed. A
            // budget smaller than the first entry leaves the list empty.
            names.resize(i);
            return netstatus::MoreData;
        }
    }
    return netstatus::Success;
}

constexpr std::uint32_t kPrivilegeUser = 1;
constexpr std::uint32_t kPrivilegeAdmin = 2;

} // namespace

std::uint32_t PosixUserManagement::netUserAdd(const std::string&, const UserInfo1&) {
    notSupported("NetUserAdd");
}

std::uint32_t PosixUserManagement::netUserDel(const std::string&, const std::string&) {
    notSupported("NetUserDel");
}

std::uint32_t PosixUserManagement::netUserGetInfo3(const std::string& machine,
                                                   const std::string& user, UserInfo3& info) {
    requireLocal(machine, "NetUserGetInfo");
    std::optional<accounts::User> found = accounts::userByName(user);
    if (!found)
        return netstatus::UserNotFound;
    // Resetting first means no field from an earlier use of `info` survives. Only the privilege is
    // filled in.
    info = UserInfo3{};
    // Only uid 0 counts as administrator. Every other account, including ones in admin-like
    // groups, gets the user privilege.
    info.privilege = found->uid == 0 ? kPrivilegeAdmin : kPrivilegeUser;
    return netstatus::Success;
}

std::uint32_t PosixUserManagement::netUserChangePassword(const std::string&, const std::string&,
                                                         const std::string&, const std::string&) {
    notSupported("NetUserChangePassword");
}

std::uint32_t PosixUserManagement::netUserSetPassword(const std::string&, const std::string&,
                                                      const std::string&) {
    // Setting a password and setting flags (below) both report the name NetUserSetInfo.
    notSupported("NetUserSetInfo");
}

std::uint32_t PosixUserManagement::netUserSetFlags(const std::string&, const std::string&,
                                                   std::uint32_t) {
    notSupported("NetUserSetInfo");
}

std::uint32_t PosixUserManagement::netUserEnum(const std::string& machine, std::uint32_t,
                                               std::uint32_t preferredMaxLength,
                                               std::vector<std::string>& names) {
    requireLocal(machine, "NetUserEnum");
    names = accounts::allUserNames();
    return fitToPreferredLength(names, preferredMaxLength);
}

std::uint32_t PosixUserManagement::netLocalGroupGetMembers(const std::string& machine,
                                                           const std::string& group,
                                                           std::uint32_t preferredMaxLength,
                                                           std::vector<std::string>& names) {
    requireLocal(machine, "NetLocalGroupGetMembers");
    std::optional<accounts::Group> found = accounts::groupByName(group);
    if (!found)
        return netstatus::NoSuchLocalGroup;
    // Local group members come back qualified by the host name, e.g. "build7\\alice".
    // netGroupGetUsers below returns the same members unqualified.
    std::string domain = hostName();
    // Clearing first makes the output hold only this group's members, whatever the caller passed
    // in.
    names.clear();
    for (const std::string& member : found->members)
        names.push_back(domain + "\\" + member);
    return fitToPreferredLength(names, preferredMaxLength);
}

std::uint32_t PosixUserManagement::netGroupGetUsers(const std::string& machine,
                                                    const std::string& group,
                                                    std::uint32_t preferredMaxLength,
                                                    std::vector<std::string>& names) {
    requireLocal(machine, "NetGroupGetUsers");
    std::optional<accounts::Group> found = accounts::groupByName(group);
    if (!found)
        return netstatus::GroupNotFound;
    names = found->members;
    return fitToPreferredLength(names, preferredMaxLength);
}

std::uint32_t PosixUserManagement::netGroupAdd(const std::string&, const std::string&,
                                               const std::string&) {
    notSupported("NetGroupAdd");
}

std::uint32_t PosixUserManagement::netLocalGroupAdd(const std::string&, const std::string&,
                                                    const std::string&) {
    notSupported("NetLocalGroupAdd");
}

std::uint32_t PosixUserManagement::netLocalGroupAddMembers(const std::string&, const std::string&,
                                                           const std::string&) {
    notSupported("NetLocalGroupAddMembers");
}

std::uint32_t PosixUserManagement::netLocalGroupDelMembers(const std::string&, const std::string&,
                                                           const std::string&) {
    notSupported("NetLocalGroupDelMembers");
}

std::uint32_t PosixUserManagement::netGroupDel(const std::string&, const std::string&) {
    notSupported("NetGroupDel");
}

std::uint32_t PosixUserManagement::netLocalGroupDel(const std::string&, const std::string&) {
    notSupported("NetLocalGroupDel");
}

std::uint32_t PosixUserManagement::netGetDCName(const std::string&, std::string&) {
    notSupported("NetGetDCName");
}

std::int32_t PosixUserManagement::regLoadKey(std::uint32_t, const std::string&,
                                             const std::string&) {
    notSupported("RegLoadKey");
}

std::int32_t PosixUserManagement::regUnLoadKey(std::uint32_t, const std::string&) {
    notSupported("RegUnLoadKey");
}

bool PosixUserManagement::logonUser(const std::string&, const std::string&, const std::string&,
                                    std::uint32_t, OsHandle&) {
    notSupported("LogonUser");
}

bool PosixUserManagement::impersonateLoggedOnUser(OsHandle) {
    notSupported("ImpersonateLoggedOnUser");
}

bool PosixUserManagement::closeHandle(OsHandle) {
    notSupported("CloseHandle");
}

bool PosixUserManagement::revertToSelf() {
    notSupported("RevertToSelf");
}

bool PosixUserManagement::loadUserProfile(OsHandle, const ProfileInfo&) {
    notSupported("LoadUserProfile");
}

bool PosixUserManagement::unloadUserProfile(OsHandle, OsHandle) {
    notSupported("UnloadUserProfile");
}

bool PosixUserManagement::createProcessWithLogon(const std::string&, const std::string&,
                                                 const std::string&, std::uint32_t,
                                                 const std::string&, std::uint32_t) {
    notSupported("CreateProcessWithLogon");
}

std::string PosixUserManagement::userName() {
    // The effective uid is used, so after a change of effective user this names that user. A uid
    // with no account entry gives an empty string.
    std::optional<accounts::User> user = accounts::userById(::geteuid());
    return user ? user->name : std::string();
}

std::string PosixUserManagement::computerName() {
    // This is the same name that requireLocal compares a machine argument against.
    return hostName();
}

} // namespace velmarin
