#pragma once

#include "platform/SecurityPort.h"
#include "platform/UserManagementPort.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmarin {

// Administers local accounts and groups. Every operation reports what it did through one of
// the two events; results are false, no list or empty text on every path but success.
class clsUsrMgnt {
public:
    using List = std::vector<std::string>;

    clsUsrMgnt(UserManagementPort& users, SecurityPort& security);

    // The outcome of an operation that ran.
    std::function<void(const std::string& message)> eNComplete;
    // A failure: the message, then the operation's name.
    std::function<void(const std::string& message, const std::string& operation)> eNErrorCond;

    bool User_Create(const std::string& sMachine, const std::string& sUserName,
                     const std::string& sPassword, const std::string& sDirectory,
                     const std::string& sComment = "", const std::string& sScript = "");
    bool User_Delete(const std::string& sMachine, const std::string& sUserName);
    bool User_Exist(const std::string& sMachine, const std::string& sUserName);
    bool User_Password(const std::string& sMachine, const std::string& sUserName,
                       const std::string& sOldPass, const std::string& sNewPass);
    // Bit 0 (logon script) is set in eFlags before the call.
    bool User_SetData(const std::string& sMachine, const std::string& sUserName,
                      std::uint32_t& eFlags);
    std::optional<List> User_Data(const std::string& sMachine, const std::string& sUserName);
    std::optional<List> Users_List(const std::string& sMachine, const std::string& sGroup,
                                   bool bLocal);
    bool User_Impersonate(const std::string& sUser, const std::string& sPass,
                          const std::string& sDomain);
    bool User_Revert();
    bool User_LoadHive(std::uint32_t lRootKey, const std::string& sKey, const std::string& sPath);
    bool User_UnloadHive(std::uint32_t lRootKey, const std::string& sKey);
    bool User_LoadProfile(const std::string& sUser, OsHandle lToken, OsHandle lProfile,
                          const std::string& sPath);
    bool User_UnloadProfile(OsHandle lToken, OsHandle lProfile);
    bool User_RunAs(const std::string& sUserName, const std::string& sPassword,
                    const std::string& sDomain, const std::string& sCommand);
    std::string User_Name();
    std::string Get_Domain(const std::string& sDomainName);
    bool Group_Create(const std::string& sMachine, const std::string& sGroupName,
                      const std::string& sComment, bool bRemote = false);
    bool Group_Add(const std::string& sMachine, const std::string& sUserName,
                   const std::string& sGroup);
    bool Group_Remove(const std::string& sMachine, const std::string& sUserName,
                      const std::string& sGroup);
    bool Group_Delete(const std::string& sMachine, const std::string& sGroup, bool bRemote = false);
    // The running process's groups as "name" + chr(31) + number + chr(31) + SID-use kind.
    std::optional<List> Groups_List();
    std::string Computer_Name();

    static constexpr char kFieldSeparator = '\x1F';

private:
    void complete(const std::string& message);
    void error(const std::string& message, const std::string& operation);
    // The unknown-error message for a status or error code.
    void fail(std::uint32_t code, const std::string& operation);
    // The common branch on a call's outcome: success raises eNComplete, anything else the
    // unknown-error message (with the platform's last error for a call that answers false).
    bool outcome(std::uint32_t status, const std::string& success, const std::string& operation);
    bool outcome(bool succeeded, const std::string& success, const std::string& operation);
    // Runs an operation's body; a call the platform cannot make becomes its error event and
    // the operation's default result.
    template <class Result, class Body>
    Result guarded(const char* operation, Result fallback, Body body);

    UserManagementPort& m_users;
    SecurityPort& m_security;
    OsHandle m_token = 0;
};

} // namespace velmarin
