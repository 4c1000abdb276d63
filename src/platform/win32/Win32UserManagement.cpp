/*
 * Turns the launcher's single-byte account, group, logon and profile requests into wide Win32
 * calls made through a Win32AccountCalls seam, either the system's own (owned here) or one the
 * caller keeps. Network-management methods return the call's status unchanged. Listings copy names
 * into the caller's vector through NetBuffer, which frees the handed-out buffer on every path.
 * BOOL-returning calls go through noted, which keeps the seam's last error in m_lastError when
 * they fail. Handles cross the port as OsHandle and are turned back with handleOf.
 */
#include "platform/win32/Win32UserManagement.h"

#include "platform/win32/Win32AccountCalls.h"
#include "platform/win32/Win32RootKey.h"
#include "platform/win32/Win32Text.h"

namespace velmarin {
namespace {

// The calls take no name (a null pointer) for this computer or the primary domain.
class NameArgument {
public:
    // The wide copy lives as long as the object, and a temporary made in a call's argument list
    // lasts until that call returns, so the pointer from get() stays valid through the call.
    explicit NameArgument(const std::string& name) : m_text(wideText(name)) {}
    // An empty name gives a null pointer, so "" selects this computer or the primary domain.
    LPCWSTR get() const { return m_text.empty() ? nullptr : m_text.c_str(); }

private:
    std::wstring m_text;
};

// A buffer that a network-management call hands out, freed however the call ended.
class NetBuffer {
public:
    explicit NetBuffer(Win32AccountCalls& calls) : m_calls(calls) {}
    // Frees only what a call handed out; a call that gave nothing leaves the pointer null.
    ~NetBuffer() {
        if (m_buffer)
            m_calls.netApiBufferFree(m_buffer);
    }
    // Copying is disabled so the same buffer can never be freed twice.
    NetBuffer(const NetBuffer&) = delete;
    NetBuffer& operator=(const NetBuffer&) = delete;
    // Gives the call the place to write the pointer it allocates.
    LPBYTE* out() { return &m_buffer; }
    // Reads the buffer as an array of Entry; the result is null when nothing was handed out.
    template <class Entry> const Entry* entries() const {
        return reinterpret_cast<const Entry*>(m_buffer);
    }

private:
    Win32AccountCalls& m_calls;
    LPBYTE m_buffer = nullptr;
};

// The names a listing handed out: all of them, or with the more-data status those that fit.
template <class Entry>
std::uint32_t listing(const NetBuffer& buffer, NET_API_STATUS status, DWORD read,
                      LPWSTR Entry::*field, std::vector<std::string>& names) {
    // The list is cleared first, so any other status leaves the caller with no names.
    names.clear();
    // With ERROR_MORE_DATA, read counts only the entries in this buffer, and only those are
    // copied; the remaining entries are not fetched.
    if ((status == NERR_Success || status == ERROR_MORE_DATA) && buffer.entries<Entry>())
        for (DWORD i = 0; i < read; ++i)
            names.push_back(ansiText(buffer.entries<Entry>()[i].*field));
    return status;
}

// Turns an OsHandle, as handed out by logonUser, back into the platform handle.
HANDLE handleOf(OsHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

namespace {

using GroupListingCall = NET_API_STATUS (Win32AccountCalls::*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*,
                                                               DWORD, LPDWORD, LPDWORD, PDWORD_PTR);
using GroupAddCall = NET_API_STATUS (Win32AccountCalls::*)(LPCWSTR, DWORD, LPBYTE, LPDWORD);
using MembersCall = NET_API_STATUS (Win32AccountCalls::*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE, DWORD);

// Both group listings share this call's argument order; level and field pick the record type and
// the name inside it, for instance level 2 with lgrmi2_domainandname.
template <class Entry>
std::uint32_t groupListing(Win32AccountCalls& calls, GroupListingCall call, DWORD level,
                           LPWSTR Entry::*field, const std::string& machine,
                           const std::string& group, std::uint32_t preferredMaxLength,
                           std::vector<std::string>& names) {
    NetBuffer buffer(calls);
    DWORD read = 0;
    DWORD total = 0;
    // The resume point is passed but not used again, so each call returns one page.
    DWORD_PTR resume = 0;
    const NET_API_STATUS status =
        (calls.*call)(NameArgument(machine).get(), wideText(group).c_str(), level, buffer.out(),
                      preferredMaxLength, &read, &total, &resume);
    return listing(buffer, status, read, field, names);
}

// Level 1 of both kinds of group: name and comment.
template <class Record>
std::uint32_t groupAdd(Win32AccountCalls& calls, GroupAddCall call, const std::string& machine,
                       const std::string& group, const std::string& comment) {
    std::wstring name = wideText(group);
    std::wstring text = wideText(comment);
    // The record points into these locals, which stay alive until the call returns.
    Record record{name.data(), text.data()};
    DWORD parmError = 0;
    // parmError is handed to the call and not read afterwards.
    return (calls.*call)(NameArgument(machine).get(), 1, reinterpret_cast<LPBYTE>(&record),
                         &parmError);
}

// Level 3: one member named by domain and name.
std::uint32_t oneMember(Win32AccountCalls& calls, MembersCall call, const std::string& machine,
                        const std::string& group, const std::string& member) {
    std::wstring name = wideText(member);
    // One entry in domain\name form, which is why the count passed is 1.
    LOCALGROUP_MEMBERS_INFO_3 entry{name.data()};
    return (calls.*call)(NameArgument(machine).get(), wideText(group).c_str(), 3,
                         reinterpret_cast<LPBYTE>(&entry), 1);
}

} // namespace

// The system seam is created and owned here, and m_calls refers to it.
Win32UserManagement::Win32UserManagement()
    : m_own(std::make_unique<Win32SystemAccountCalls>()), m_calls(*m_own) {}

// The caller must keep the seam alive for this object's lifetime; m_own stays empty.
Win32UserManagement::Win32UserManagement(Win32AccountCalls& calls) : m_calls(calls) {}

Win32UserManagement::~Win32UserManagement() = default;

// The last error is recorded only on failure, so m_lastError keeps the code of the latest failing
// BOOL call and a later success does not overwrite it.
bool Win32UserManagement::noted(int result) {
    if (!result)
        m_lastError = m_calls.lastError();
    return result != FALSE;
}

std::uint32_t Win32UserManagement::netUserAdd(const std::string& machine, const UserInfo1& info) {
    // USER_INFO_1 takes writable pointers, so each field is held in a named wide string that
    // outlives the call.
    std::wstring name = wideText(info.name);
    std::wstring password = wideText(info.password);
    std::wstring homeDir = wideText(info.homeDir);
    std::wstring comment = wideText(info.comment);
    std::wstring scriptPath = wideText(info.scriptPath);
    USER_INFO_1 record{name.data(),    password.data(), info.passwordAge, info.privilege,
                       homeDir.data(), comment.data(),  info.flags,       scriptPath.data()};
    DWORD parmError = 0;
    // Level 1 adds the user with name, password, privilege, home folder, comment, flags and script
    // path; the status is returned as it is.
    return m_calls.netUserAdd(NameArgument(machine).get(), 1, reinterpret_cast<LPBYTE>(&record),
                              &parmError);
}

std::uint32_t Win32UserManagement::netUserDel(const std::string& machine, const std::string& user) {
    return m_calls.netUserDel(NameArgument(machine).get(), wideText(user).c_str());
}

std::uint32_t Win32UserManagement::netUserGetInfo3(const std::string& machine,
                                                   const std::string& user, UserInfo3& info) {
    NetBuffer buffer(m_calls);
    const NET_API_STATUS status = m_calls.netUserGetInfo(NameArgument(machine).get(),
                                                         wideText(user).c_str(), 3, buffer.out());
    // On failure the caller's info is left untouched.
    if (status != NERR_Success || !buffer.entries<USER_INFO_3>())
        return status;
    // Only these five fields are copied; the rest of info keeps its earlier values.
    const USER_INFO_3& record = *buffer.entries<USER_INFO_3>();
    info.accountExpires = static_cast<std::int32_t>(record.usri3_acct_expires); // never: -1
    info.badPasswordCount = record.usri3_bad_pw_count;
    info.countryCode = record.usri3_country_code;
    info.numLogons = record.usri3_num_logons;
    info.privilege = record.usri3_priv;
    return status;
}

std::uint32_t Win32UserManagement::netUserChangePassword(const std::string& domain,
                                                         const std::string& user,
                                                         const std::string& oldPassword,
                                                         const std::string& newPassword) {
    // An empty domain is passed to the call as a null pointer.
    return m_calls.netUserChangePassword(NameArgument(domain).get(), wideText(user).c_str(),
                                         wideText(oldPassword).c_str(),
                                         wideText(newPassword).c_str());
}

std::uint32_t Win32UserManagement::netUserSetPassword(const std::string& machine,
                                                      const std::string& user,
                                                      const std::string& newPassword) {
    std::wstring password = wideText(newPassword);
    // Level 1003 sets only the password, and the old password is not needed.
    USER_INFO_1003 record{password.data()};
    DWORD parmError = 0;
    return m_calls.netUserSetInfo(NameArgument(machine).get(), wideText(user).c_str(), 1003,
                                  reinterpret_cast<LPBYTE>(&record), &parmError);
}

std::uint32_t Win32UserManagement::netUserSetFlags(const std::string& machine,
                                                   const std::string& user, std::uint32_t flags) {
    // Level 1008 replaces the whole flag word with flags rather than adding to it.
    USER_INFO_1008 record{flags};
    DWORD parmError = 0;
    return m_calls.netUserSetInfo(NameArgument(machine).get(), wideText(user).c_str(), 1008,
                                  reinterpret_cast<LPBYTE>(&record), &parmError);
}

std::uint32_t Win32UserManagement::netUserEnum(const std::string& machine, std::uint32_t filter,
                                               std::uint32_t preferredMaxLength,
                                               std::vector<std::string>& names) {
    NetBuffer buffer(m_calls);
    DWORD read = 0;
    DWORD total = 0;
    // Here the resume handle is a plain DWORD, the type the enumeration call takes.
    DWORD resume = 0;
    const NET_API_STATUS status =
        m_calls.netUserEnum(NameArgument(machine).get(), 0, filter, buffer.out(),
                            preferredMaxLength, &read, &total, &resume);
    // Level 0 records hold only the user name.
    return listing(buffer, status, read, &USER_INFO_0::usri0_name, names);
}

std::uint32_t Win32UserManagement::netLocalGroupGetMembers(const std::string& machine,
                                                           const std::string& group,
                                                           std::uint32_t preferredMaxLength,
                                                           std::vector<std::string>& names) {
    // Level 2 names each member as domain\name.
    return groupListing(m_calls, &Win32AccountCalls::netLocalGroupGetMembers, 2,
                        &LOCALGROUP_MEMBERS_INFO_2::lgrmi2_domainandname, machine, group,
                        preferredMaxLength, names);
}

std::uint32_t Win32UserManagement::netGroupGetUsers(const std::string& machine,
                                                    const std::string& group,
                                                    std::uint32_t preferredMaxLength,
                                                    std::vector<std::string>& names) {
    // Level 0 names each user on its own.
    return groupListing(m_calls, &Win32AccountCalls::netGroupGetUsers, 0,
                        &GROUP_USERS_INFO_0::grui0_name, machine, group, preferredMaxLength, names);
}

std::uint32_t Win32UserManagement::netGroupAdd(const std::string& machine, const std::string& group,
                                               const std::string& comment) {
    // A global group, described by a level-1 GROUP_INFO_1 record.
    return groupAdd<GROUP_INFO_1>(m_calls, &Win32AccountCalls::netGroupAdd, machine, group,
                                  comment);
}

std::uint32_t Win32UserManagement::netLocalGroupAdd(const std::string& machine,
                                                    const std::string& group,
                                                    const std::string& comment) {
    // A local group, described by a level-1 LOCALGROUP_INFO_1 record.
    return groupAdd<LOCALGROUP_INFO_1>(m_calls, &Win32AccountCalls::netLocalGroupAdd, machine,
                                       group, comment);
}

std::uint32_t Win32UserManagement::netLocalGroupAddMembers(const std::string& machine,
                                                           const std::string& group,
                                                           const std::string& member) {
    // Adds one member, given as domain\name.
    return oneMember(m_calls, &Win32AccountCalls::netLocalGroupAddMembers, machine, group, member);
}

std::uint32_t Win32UserManagement::netLocalGroupDelMembers(const std::string& machine,
                                                           const std::string& group,
                                                           const std::string& member) {
    // Removes one member, given as domain\name.
    return oneMember(m_calls, &Win32AccountCalls::netLocalGroupDelMembers, machine, group, member);
}

std::uint32_t Win32UserManagement::netGroupDel(const std::string& machine,
                                               const std::string& group) {
    return m_calls.netGroupDel(NameArgument(machine).get(), wideText(group).c_str());
}

std::uint32_t Win32UserManagement::netLocalGroupDel(const std::string& machine,
                                                    const std::string& group) {
    return m_calls.netLocalGroupDel(NameArgument(machine).get(), wideText(group).c_str());
}

std::uint32_t Win32UserManagement::netGetDCName(const std::string& domain,
                                                std::string& controller) {
    NetBuffer buffer(m_calls);
    const NET_API_STATUS status =
        m_calls.netGetDCName(nullptr, NameArgument(domain).get(), buffer.out());
    // The buffer holds the controller's name as a NUL-terminated string; on failure controller
    // becomes "".
    controller = status == NERR_Success ? ansiText(buffer.entries<wchar_t>()) : std::string();
    return status;
}

std::int32_t Win32UserManagement::regLoadKey(std::uint32_t root, const std::string& key,
                                             const std::string& path) {
    // rootKeyOf maps the port's numeric root to a registry root, and the registry's status is
    // returned unchanged.
    return m_calls.regLoadKey(rootKeyOf(root), wideText(key).c_str(), wideText(path).c_str());
}

std::int32_t Win32UserManagement::regUnLoadKey(std::uint32_t root, const std::string& key) {
    return m_calls.regUnLoadKey(rootKeyOf(root), wideText(key).c_str());
}

bool Win32UserManagement::logonUser(const std::string& user, const std::string& domain,
                                    const std::string& password, std::uint32_t logonType,
                                    OsHandle& token) {
    HANDLE made = nullptr;
    const std::wstring wideDomain = wideText(domain);
    // Unlike the NameArgument calls, an empty domain is passed here as a non-null empty string,
    // and the temporaries for user and password last until the call returns.
    if (!noted(m_calls.logonUser(wideText(user).c_str(), wideDomain.c_str(),
                                 wideText(password).c_str(), logonType, LOGON32_PROVIDER_DEFAULT,
                                 &made)))
        return false;
    // token is written only on success; on failure it keeps its earlier value.
    token = reinterpret_cast<OsHandle>(made);
    return true;
}

bool Win32UserManagement::impersonateLoggedOnUser(OsHandle token) {
    return noted(m_calls.impersonateLoggedOnUser(handleOf(token)));
}

bool Win32UserManagement::closeHandle(OsHandle handle) {
    return noted(m_calls.closeHandle(handleOf(handle)));
}

bool Win32UserManagement::revertToSelf() {
    return noted(m_calls.revertToSelf());
}

bool Win32UserManagement::loadUserProfile(OsHandle token, const ProfileInfo& profile) {
    std::wstring userName = wideText(profile.userName);
    std::wstring defaultPath = wideText(profile.defaultPath);
    // Zeroed so that every field not set below, including hProfile, starts out null.
    PROFILEINFOW record{};
    // The record's size is this platform's own; the port's is the 32-bit one.
    record.dwSize = sizeof record;
    record.dwFlags = profile.flags;
    record.lpUserName = userName.data();
    record.lpDefaultPath = defaultPath.data();
    // The token is turned back into a platform handle, and a failure is noted.
    return noted(m_calls.loadUserProfile(handleOf(token), &record));
}

bool Win32UserManagement::unloadUserProfile(OsHandle token, OsHandle profile) {
    // Both handles are turned back from OsHandle, and a failure is noted like the other BOOL
    // calls.
    return noted(m_calls.unloadUserProfile(handleOf(token), handleOf(profile)));
}

bool Win32UserManagement::createProcessWithLogon(const std::string& user, const std::string& domain,
                                                 const std::string& password,
                                                 std::uint32_t logonFlags,
                                                 const std::string& commandLine,
                                                 std::uint32_t creationFlags) {
    std::wstring command = wideText(commandLine); // the call may write into it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No application name, environment or folder is given, so the program is taken from the
    // command line itself.
    if (!noted(m_calls.createProcessWithLogon(wideText(user).c_str(), wideText(domain).c_str(),
                                              wideText(password).c_str(), logonFlags, nullptr,
                                              command.data(), creationFlags, nullptr, nullptr,
                                              &startup, &process)))
        return false;
    // Both handles are closed at once and not passed to noted, so a close failure never reaches
    // m_lastError, and the caller gets no handle to the new process.
    m_calls.closeHandle(process.hThread);
    m_calls.closeHandle(process.hProcess);
    return true;
}

std::string Win32UserManagement::userName() {
    // UNLEN + 1 leaves room for the longest user name plus its NUL; on failure the result is ""
    // and the error is noted.
    wchar_t name[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    return noted(m_calls.getUserName(name, &size)) ? ansiText(name) : std::string();
}

std::string Win32UserManagement::computerName() {
    // The buffer is a fixed 256 units; if the call fails the result is "" and the error is noted.
    wchar_t name[256] = {};
    DWORD size = 256;
    return noted(m_calls.getComputerName(name, &size)) ? ansiText(name) : std::string();
}

} // namespace velmarin
