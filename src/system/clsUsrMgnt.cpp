/*
 * Wraps the operating system's user, group, logon, profile and registry-hive calls behind
 * UserManagementPort and SecurityPort. Each call's status becomes a bool, a list or a string,
 * together with a message. Every public method runs its body inside guarded, which turns a raised
 * NumberedError into a numbered error report plus that method's fallback value. Messages leave
 * only through the optional eNComplete and eNErrorCond callbacks, reached via complete and error;
 * fail formats a numeric status as error text. User_Impersonate stores its logon token in m_token,
 * and User_Revert closes whatever token is stored there and resets it to 0.
 */
#include "system/clsUsrMgnt.h"

#include "codec/NumberedError.h"
#include "codec/TextCompare.h"

namespace velmarin {

namespace {

constexpr std::uint32_t kPasswordAge = 3;
constexpr std::uint32_t kPrivilegeUser = 1;
constexpr std::uint32_t kCreateFlags = 0x241; // script, password cannot change, normal account
constexpr std::uint32_t kScriptFlag = 0x1;
constexpr std::uint32_t kNormalAccounts = 2;
constexpr std::uint32_t kPreferredMaxLength = 255;
constexpr std::uint32_t kInteractiveLogon = 2;
constexpr std::uint32_t kProfileFlags = 3; // no user interface, apply policy
constexpr std::uint32_t kLogonWithProfile = 1;
constexpr std::uint32_t kRunAsCreationFlags = 0x04000210;

// Keeps the text before the first NUL. With no NUL, find returns npos and substr keeps the whole
// string, so "abc\0\0" gives "abc" and "abc" stays "abc".
std::string cutAtNul(const std::string& text) {
    return text.substr(0, text.find('\0'));
}

} // namespace

clsUsrMgnt::clsUsrMgnt(UserManagementPort& users, SecurityPort& security)
    : m_users(users), m_security(security) {}

// Both report callbacks are optional; when one is unset, reporting through it does nothing.
void clsUsrMgnt::complete(const std::string& message) {
    if (eNComplete)
        eNComplete(message);
}

void clsUsrMgnt::error(const std::string& message, const std::string& operation) {
    if (eNErrorCond)
        eNErrorCond(message, operation);
}

void clsUsrMgnt::fail(std::uint32_t code, const std::string& operation) {
    // Appended, not "literal" + std::to_string(): GCC 12 at -O3 reports a false overlap in
    // the inlined operator+ (-Wrestrict).
    std::string text = "An unknown error has occured. Error# ";
    // A status of 5, for example, is reported as "An unknown error has occured. Error# 5" together
    // with the operation name.
    error(text.append(std::to_string(code)), operation);
}

// Overload for calls that return a status code. Only netstatus::Success counts as success, and any
// other code is passed to fail unchanged.
bool clsUsrMgnt::outcome(std::uint32_t status, const std::string& success,
                         const std::string& operation) {
    if (status == netstatus::Success) {
        complete(success);
        return true;
    }
    fail(status, operation);
    return false;
}

bool clsUsrMgnt::outcome(bool succeeded, const std::string& success, const std::string& operation) {
    // A failed call reports its last error as it is, even a 0 that would read as success.
    if (succeeded) {
        complete(success);
        return true;
    }
    fail(m_users.lastError(), operation);
    return false;
}

// Only NumberedError is caught; any other exception reaches the caller. The fallback is returned
// after the error report, so the return value alone cannot tell a raised error from an ordinary
// failure.
template <class Result, class Body>
Result clsUsrMgnt::guarded(const char* operation, Result fallback, Body body) {
    try {
        return body();
    } catch (const NumberedError& raised) {
        fail(static_cast<std::uint32_t>(raised.number()), operation);
        return fallback;
    }
}

bool clsUsrMgnt::User_Create(const std::string& sMachine, const std::string& sUserName,
                             const std::string& sPassword, const std::string& sDirectory,
                             const std::string& sComment, const std::string& sScript) {
    return guarded("User_Create", false, [&] {
        // Brace initialisation is positional, so these values follow UserInfo1's declaration
        // order.
        UserInfo1 info{sUserName,  sPassword, kPasswordAge, kPrivilegeUser,
                       sDirectory, sComment,  kCreateFlags, sScript};
        std::uint32_t status = m_users.netUserAdd(sMachine, info);
        if (status == netstatus::Success) {
            complete("The User account was Created successfully");
            return true;
        }
        // An existing account is reported through error with fixed text instead of the generic
        // numbered message.
        if (status == netstatus::UserExists)
            error("User already exists. Error #2224", "User_Create");
        else
            fail(status, "User_Create");
        return false;
    });
}

bool clsUsrMgnt::User_Delete(const std::string& sMachine, const std::string& sUserName) {
    return guarded("User_Delete", false, [&] {
        return outcome(m_users.netUserDel(sMachine, sUserName),
                       "The User account was Deleted successfully", "User_Delete");
    });
}

bool clsUsrMgnt::User_Exist(const std::string& sMachine, const std::string& sUserName) {
    return guarded("User_Exist", false, [&] {
        UserInfo3 info;
        // Any status other than Success, including errors unrelated to the account, is reported as
        // "does Not Exist". Both branches use complete, so the error callback never fires here.
        if (m_users.netUserGetInfo3(sMachine, sUserName, info) == netstatus::Success) {
            complete("The User account: " + sUserName + " Exists.");
            return true;
        }
        complete("The User account: " + sUserName + " does Not Exist.");
        return false;
    });
}

bool clsUsrMgnt::User_Password(const std::string& sMachine, const std::string& sUserName,
                               const std::string& sOldPass, const std::string& sNewPass) {
    return guarded("User_Password", false, [&] {
        // An empty old password selects the set-password call, which takes no old password.
        // Otherwise the change call receives both passwords.
        std::uint32_t status =
            sOldPass.empty()
                ? m_users.netUserSetPassword(sMachine, sUserName, sNewPass)
                : m_users.netUserChangePassword(sMachine, sUserName, sOldPass, sNewPass);
        if (status == netstatus::Success) {
            complete("The User account: " + sUserName + " password has been changed.");
            return true;
        }
        // A missing account is reported through complete. Any other failure status returns false
        // with no message.
        if (status == netstatus::UserNotFound)
            complete("The User account: " + sUserName + " does not exist.");
        return false;
    });
}

bool clsUsrMgnt::User_SetData(const std::string& sMachine, const std::string& sUserName,
                              std::uint32_t& eFlags) {
    return guarded("User_SetData", false, [&] {
        // eFlags is an in-out argument. The script flag is added before the call, so the caller's
        // variable keeps it even when the call fails.
        eFlags |= kScriptFlag;
        if (m_users.netUserSetFlags(sMachine, sUserName, eFlags) == netstatus::Success) {
            complete("The User account: " + sUserName + " has been changed.");
            return true;
        }
        complete("The User account: " + sUserName + " could not be changed.");
        return false;
    });
}

std::optional<clsUsrMgnt::List> clsUsrMgnt::User_Data(const std::string& sMachine,
                                                      const std::string& sUserName) {
    return guarded("User_Data", std::optional<List>(), [&]() -> std::optional<List> {
        UserInfo3 info;
        std::uint32_t status = m_users.netUserGetInfo3(sMachine, sUserName, info);
        if (status != netstatus::Success) {
            fail(status, "User_Data");
            return std::nullopt;
        }
        // Five fixed lines, in this order, with each number printed as a decimal integer.
        List data{"Account Expires in: " + std::to_string(info.accountExpires),
                  "Bad Password Count: " + std::to_string(info.badPasswordCount),
                  "Country Code: " + std::to_string(info.countryCode),
                  "Number of Logons: " + std::to_string(info.numLogons),
                  "Privilege Level: " + std::to_string(info.privilege)};
        complete("User data for: " + sUserName + " has been recovered.");
        return data;
    });
}

std::optional<clsUsrMgnt::List> clsUsrMgnt::Users_List(const std::string& sMachine,
                                                       const std::string& sGroup, bool bLocal) {
    return guarded("Users_List", std::optional<List>(), [&]() -> std::optional<List> {
        List names;
        std::uint32_t status;
        // With no group name, all normal accounts are listed. With a group name, its members are
        // listed through the local-group call when bLocal is set, and through netGroupGetUsers
        // otherwise.
        if (sGroup.empty())
            status = m_users.netUserEnum(sMachine, kNormalAccounts, kPreferredMaxLength, names);
        else if (bLocal)
            status = m_users.netLocalGroupGetMembers(sMachine, sGroup, kPreferredMaxLength, names);
        else
            status = m_users.netGroupGetUsers(sMachine, sGroup, kPreferredMaxLength, names);
        if (status != netstatus::Success) {
            fail(status, "Users_List");
            return std::nullopt;
        }
        // An empty list is returned as nullopt with no message, so it looks like a failure but
        // produces no error report.
        if (names.empty())
            return std::nullopt;
        complete("User list has been recovered.");
        return names;
    });
}

bool clsUsrMgnt::User_Impersonate(const std::string& sUser, const std::string& sPass,
                                  const std::string& sDomain) {
    return guarded("User_Impersonate", false, [&] {
        OsHandle token = 0;
        // A failed logon returns false with no report and leaves m_token unchanged.
        if (!m_users.logonUser(sUser, sDomain, sPass, kInteractiveLogon, token))
            return false;
        // The token is stored before impersonation, so it stays in m_token even when
        // impersonateLoggedOnUser fails, and User_Revert then closes it.
        m_token = token;
        return outcome(m_users.impersonateLoggedOnUser(m_token),
                       "Impersonation of: " + sUser + " was successful.", "User_Impersonate");
    });
}

bool clsUsrMgnt::User_Revert() {
    return guarded("User_Revert", false, [&] {
        // closeHandle runs even when m_token is 0, for example when User_Impersonate was never
        // called or its logon failed.
        m_users.closeHandle(m_token);
        m_token = 0;
        return outcome(m_users.revertToSelf(), "Reversion to native token was successful.",
                       "User_Revert");
    });
}

bool clsUsrMgnt::User_LoadHive(std::uint32_t lRootKey, const std::string& sKey,
                               const std::string& sPath) {
    return guarded("User_LoadHive", false, [&] {
        // The registry result is cast so the status-code overload is chosen, under which only
        // netstatus::Success counts.
        return outcome(static_cast<std::uint32_t>(m_users.regLoadKey(lRootKey, sKey, sPath)),
                       "The Key " + sKey + " was loaded successfully.", "User_LoadHive");
    });
}

bool clsUsrMgnt::User_UnloadHive(std::uint32_t lRootKey, const std::string& sKey) {
    return guarded("User_UnloadHive", false, [&] {
        return outcome(static_cast<std::uint32_t>(m_users.regUnLoadKey(lRootKey, sKey)),
                       "The Key " + sKey + " was unloaded successfully.", "User_UnloadHive");
    });
}

// The third and fourth parameters are ignored; only the user name and the token reach
// loadUserProfile.
bool clsUsrMgnt::User_LoadProfile(const std::string& sUser, OsHandle lToken, OsHandle,
                                  const std::string&) {
    return guarded("User_LoadProfile", false, [&] {
        // Built whole: assigning "0" afterwards trips GCC 12's false -Wrestrict at -O3.
        ProfileInfo profile{.flags = kProfileFlags, .userName = sUser, .defaultPath = "0"};
        return outcome(m_users.loadUserProfile(lToken, profile),
                       "The Profile for user: " + sUser + " was loaded successfully.",
                       "User_LoadProfile");
    });
}

bool clsUsrMgnt::User_UnloadProfile(OsHandle lToken, OsHandle lProfile) {
    return guarded("User_UnloadProfile", false, [&] {
        return outcome(m_users.unloadUserProfile(lToken, lProfile),
                       "The Profile was unloaded successfully.", "User_UnloadProfile");
    });
}

bool clsUsrMgnt::User_RunAs(const std::string& sUserName, const std::string& sPassword,
                            const std::string& sDomain, const std::string& sCommand) {
    return guarded("User_RunAs", false, [&] {
        // A failed launch returns false with no report. Success reports the command line that was
        // started.
        if (!m_users.createProcessWithLogon(sUserName, sDomain, sPassword, kLogonWithProfile,
                                            sCommand, kRunAsCreationFlags))
            return false;
        complete("The Application: " + sCommand + " launched successfully.");
        return true;
    });
}

std::string clsUsrMgnt::User_Name() {
    return guarded("User_Name", std::string(), [&] { return cutAtNul(m_users.userName()); });
}

std::string clsUsrMgnt::Get_Domain(const std::string& sDomainName) {
    return guarded("Get_Domain", std::string(), [&] {
        std::string controller;
        std::uint32_t status = m_users.netGetDCName(sDomainName, controller);
        // Both outcomes go through complete. A failed lookup returns an empty string rather than
        // raising an error report.
        complete(status == netstatus::Success ? "Query completed successfully."
                                              : "The query found no results.");
        return status == netstatus::Success ? cutAtNul(controller) : std::string();
    });
}

bool clsUsrMgnt::Group_Create(const std::string& sMachine, const std::string& sGroupName,
                              const std::string& sComment, bool bRemote) {
    return guarded("Group_Create", false, [&] {
        std::uint32_t status = bRemote ? m_users.netGroupAdd(sMachine, sGroupName, sComment)
                                       : m_users.netLocalGroupAdd(sMachine, sGroupName, sComment);
        if (status == netstatus::Success) {
            complete("The Group: " + sGroupName + " has been created.");
            return true;
        }
        if (status == netstatus::GroupExists)
            complete("The Group: " + sGroupName + " already exists.");
        else
            fail(status, "Group_Create");
        return false;
    });
}

bool clsUsrMgnt::Group_Add(const std::string& sMachine, const std::string& sUserName,
                           const std::string& sGroup) {
    return guarded("Group_Add", false, [&] {
        // The account name gets a single leading backslash before it is passed as the member.
        return outcome(m_users.netLocalGroupAddMembers(sMachine, sGroup, "\\" + sUserName),
                       "The User: " + sUserName + " has been added to " + sGroup, "Group_Add");
    });
}

bool clsUsrMgnt::Group_Remove(const std::string& sMachine, const std::string& sUserName,
                              const std::string& sGroup) {
    return guarded("Group_Remove", false, [&] {
        return outcome(m_users.netLocalGroupDelMembers(sMachine, sGroup, "\\" + sUserName),
                       "The User: " + sUserName + " was removed from " + sGroup, "Group_Remove");
    });
}

bool clsUsrMgnt::Group_Delete(const std::string& sMachine, const std::string& sGroup,
                              bool bRemote) {
    return guarded("Group_Delete", false, [&] {
        return outcome(bRemote ? m_users.netGroupDel(sMachine, sGroup)
                               : m_users.netLocalGroupDel(sMachine, sGroup),
                       "The Group: " + sGroup + " has been removed.", "Group_Delete");
    });
}

std::optional<clsUsrMgnt::List> clsUsrMgnt::Groups_List() {
    return guarded("Groups_List", std::optional<List>(), [&]() -> std::optional<List> {
        TokenGroups token = m_security.tokenGroups();
        // An empty group list is treated as a failure, and token.lastError is reported as it
        // stands.
        if (token.groups.empty()) {
            fail(token.lastError, "Groups_List");
            return std::nullopt;
        }
        List entries;
        // Each entry joins the name, number and sidUse with kFieldSeparator. The name is first cut
        // at its NUL and trimmed of spaces, so " Users\0" with 5 and 1 gives "Users", "5" and "1"
        // joined.
        for (const TokenGroup& group : token.groups)
            entries.push_back(std::string(trimmed(cutAtNul(group.name), " ")) + kFieldSeparator +
                              std::to_string(group.number) + kFieldSeparator +
                              std::to_string(group.sidUse));
        complete("User Groups enumerated Succesfully.");
        return entries;
    });
}

std::string clsUsrMgnt::Computer_Name() {
    // Two backslashes are prefixed, so a computer name "PC1" is returned as "\\PC1".
    return guarded("Computer_Name", std::string(),
                   [&] { return "\\\\" + cutAtNul(m_users.computerName()); });
}

} // namespace velmarin
