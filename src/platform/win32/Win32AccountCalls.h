/*
 * Declares the account, logon, profile and registry calls that Win32UserManagement makes as one
 * abstract seam, with their platform signatures. Win32SystemAccountCalls forwards each call
 * unchanged to the wide-character system function. A test fake can stand in for it where a call
 * would misbehave. Calls returning NET_API_STATUS or LONG carry their error code in the result.
 * BOOL calls return only success or failure, and the caller reads the code through lastError().
 */
#pragma once

// clang-format off
#include <windows.h>
#include <lm.h>
#include <userenv.h>
// clang-format on

namespace velmarin {

// The calls of Win32UserManagement, with the platform's signatures. Wine fakes accounts in
// part, and some of these calls (NetGroupAdd, NetUserSetInfo) end the process there, so the
// adapter's logic is tested against a fake of this seam. Failing BOOL calls leave their code
// for lastError().
class Win32AccountCalls {
public:
    // Both the system seam and a fake are owned and deleted through this interface, so the
    // destructor is virtual.
    virtual ~Win32AccountCalls() = default;
    // `buffer` points to a level-specific structure, and `parmError` receives the index of a
    // rejected field, as in the platform call.
    virtual NET_API_STATUS netUserAdd(LPCWSTR server, DWORD level, LPBYTE buffer,
                                      LPDWORD parmError) = 0;
    virtual NET_API_STATUS netUserDel(LPCWSTR server, LPCWSTR user) = 0;
    // On success `*buffer` receives memory allocated by the platform, which the caller must
    // release with netApiBufferFree.
    virtual NET_API_STATUS netUserGetInfo(LPCWSTR server, LPCWSTR user, DWORD level,
                                          LPBYTE* buffer) = 0;
    virtual NET_API_STATUS netUserChangePassword(LPCWSTR domain, LPCWSTR user, LPCWSTR oldPassword,
                                                 LPCWSTR newPassword) = 0;
    virtual NET_API_STATUS netUserSetInfo(LPCWSTR server, LPCWSTR user, DWORD level, LPBYTE buffer,
                                          LPDWORD parmError) = 0;
    // The three listing calls hand back a platform-allocated array in `*buffer`, with `read`
    // entries returned out of `total`. `resume` continues a listing that preferredMaxLength cut
    // short. Its type is PDWORD here but PDWORD_PTR for the two group listings, matching the
    // platform signatures.
    virtual NET_API_STATUS netUserEnum(LPCWSTR server, DWORD level, DWORD filter, LPBYTE* buffer,
                                       DWORD preferredMaxLength, LPDWORD read, LPDWORD total,
                                       PDWORD resume) = 0;
    virtual NET_API_STATUS netLocalGroupGetMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                                   LPBYTE* buffer, DWORD preferredMaxLength,
                                                   LPDWORD read, LPDWORD total,
                                                   PDWORD_PTR resume) = 0;
    virtual NET_API_STATUS netGroupGetUsers(LPCWSTR server, LPCWSTR group, DWORD level,
                                            LPBYTE* buffer, DWORD preferredMaxLength, LPDWORD read,
                                            LPDWORD total, PDWORD_PTR resume) = 0;
    virtual NET_API_STATUS netGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer,
                                       LPDWORD parmError) = 0;
    virtual NET_API_STATUS netLocalGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer,
                                            LPDWORD parmError) = 0;
    virtual NET_API_STATUS netLocalGroupAddMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                                   LPBYTE buffer, DWORD count) = 0;
    virtual NET_API_STATUS netLocalGroupDelMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                                   LPBYTE buffer, DWORD count) = 0;
    virtual NET_API_STATUS netGroupDel(LPCWSTR server, LPCWSTR group) = 0;
    virtual NET_API_STATUS netLocalGroupDel(LPCWSTR server, LPCWSTR group) = 0;
    // `*buffer` receives the domain controller's name in platform-allocated memory, also released
    // with netApiBufferFree.
    virtual NET_API_STATUS netGetDCName(LPCWSTR server, LPCWSTR domain, LPBYTE* buffer) = 0;
    virtual NET_API_STATUS netApiBufferFree(LPVOID buffer) = 0;
    // Both registry calls return their error code directly, with ERROR_SUCCESS on success, and do
    // not use lastError().
    virtual LONG regLoadKey(HKEY root, LPCWSTR key, LPCWSTR file) = 0;
    virtual LONG regUnLoadKey(HKEY root, LPCWSTR key) = 0;
    // On success `*token` receives a handle to the logged-on user, which impersonateLoggedOnUser
    // and loadUserProfile take and closeHandle releases.
    virtual BOOL logonUser(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonType,
                           DWORD provider, PHANDLE token) = 0;
    // Impersonation stays in force on the calling thread until revertToSelf.
    virtual BOOL impersonateLoggedOnUser(HANDLE token) = 0;
    virtual BOOL closeHandle(HANDLE handle) = 0;
    virtual BOOL revertToSelf() = 0;
    // On success the platform stores the loaded profile's handle in the PROFILEINFOW, and that
    // handle is what unloadUserProfile expects as `profile`.
    virtual BOOL loadUserProfile(HANDLE token, LPPROFILEINFOW profile) = 0;
    virtual BOOL unloadUserProfile(HANDLE token, HANDLE profile) = 0;
    // `commandLine` is a writable buffer, as the platform signature requires. The new process's
    // handles arrive in `process`.
    virtual BOOL createProcessWithLogon(LPCWSTR user, LPCWSTR domain, LPCWSTR password,
                                        DWORD logonFlags, LPCWSTR application, LPWSTR commandLine,
                                        DWORD creationFlags, LPVOID environment, LPCWSTR folder,
                                        LPSTARTUPINFOW startup, LPPROCESS_INFORMATION process) = 0;
    // `size` carries the buffer's capacity in characters in and the name's length out, as the
    // platform calls do.
    virtual BOOL getUserName(LPWSTR buffer, LPDWORD size) = 0;
    virtual BOOL getComputerName(LPWSTR buffer, LPDWORD size) = 0;
    // The thread's last error is overwritten by later system calls, so this must be read right
    // after the failing BOOL call.
    virtual DWORD lastError() = 0;
};

// The seam over the system itself.
class Win32SystemAccountCalls : public Win32AccountCalls {
public:
    // Every override here is a plain forward with the same arguments. The Net calls take wide
    // strings, and the other calls use their W forms.
    NET_API_STATUS netUserAdd(LPCWSTR server, DWORD level, LPBYTE buffer,
                              LPDWORD parmError) override {
        return ::NetUserAdd(server, level, buffer, parmError);
    }
    NET_API_STATUS netUserDel(LPCWSTR server, LPCWSTR user) override {
        return ::NetUserDel(server, user);
    }
    NET_API_STATUS netUserGetInfo(LPCWSTR server, LPCWSTR user, DWORD level,
                                  LPBYTE* buffer) override {
        return ::NetUserGetInfo(server, user, level, buffer);
    }
    NET_API_STATUS netUserChangePassword(LPCWSTR domain, LPCWSTR user, LPCWSTR oldPassword,
                                         LPCWSTR newPassword) override {
        return ::NetUserChangePassword(domain, user, oldPassword, newPassword);
    }
    NET_API_STATUS netUserSetInfo(LPCWSTR server, LPCWSTR user, DWORD level, LPBYTE buffer,
                                  LPDWORD parmError) override {
        return ::NetUserSetInfo(server, user, level, buffer, parmError);
    }
    NET_API_STATUS netUserEnum(LPCWSTR server, DWORD level, DWORD filter, LPBYTE* buffer,
                               DWORD preferredMaxLength, LPDWORD read, LPDWORD total,
                               PDWORD resume) override {
        return ::NetUserEnum(server, level, filter, buffer, preferredMaxLength, read, total,
                             resume);
    }
    NET_API_STATUS netLocalGroupGetMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                           LPBYTE* buffer, DWORD preferredMaxLength, LPDWORD read,
                                           LPDWORD total, PDWORD_PTR resume) override {
        return ::NetLocalGroupGetMembers(server, group, level, buffer, preferredMaxLength, read,
                                         total, resume);
    }
    NET_API_STATUS netGroupGetUsers(LPCWSTR server, LPCWSTR group, DWORD level, LPBYTE* buffer,
                                    DWORD preferredMaxLength, LPDWORD read, LPDWORD total,
                                    PDWORD_PTR resume) override {
        return ::NetGroupGetUsers(server, group, level, buffer, preferredMaxLength, read, total,
                                  resume);
    }
    NET_API_STATUS netGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer,
                               LPDWORD parmError) override {
        return ::NetGroupAdd(server, level, buffer, parmError);
    }
    NET_API_STATUS netLocalGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer,
                                    LPDWORD parmError) override {
        return ::NetLocalGroupAdd(server, level, buffer, parmError);
    }
    NET_API_STATUS netLocalGroupAddMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                           LPBYTE buffer, DWORD count) override {
        return ::NetLocalGroupAddMembers(server, group, level, buffer, count);
    }
    NET_API_STATUS netLocalGroupDelMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                           LPBYTE buffer, DWORD count) override {
        return ::NetLocalGroupDelMembers(server, group, level, buffer, count);
    }
    NET_API_STATUS netGroupDel(LPCWSTR server, LPCWSTR group) override {
        return ::NetGroupDel(server, group);
    }
    NET_API_STATUS netLocalGroupDel(LPCWSTR server, LPCWSTR group) override {
        return ::NetLocalGroupDel(server, group);
    }
    NET_API_STATUS netGetDCName(LPCWSTR server, LPCWSTR domain, LPBYTE* buffer) override {
        return ::NetGetDCName(server, domain, buffer);
    }
    // Releases the memory the Net calls returned through their LPBYTE* out-parameters.
    NET_API_STATUS netApiBufferFree(LPVOID buffer) override { return ::NetApiBufferFree(buffer); }
    LONG regLoadKey(HKEY root, LPCWSTR key, LPCWSTR file) override {
        return ::RegLoadKeyW(root, key, file);
    }
    LONG regUnLoadKey(HKEY root, LPCWSTR key) override { return ::RegUnLoadKeyW(root, key); }
    BOOL logonUser(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonType, DWORD provider,
                   PHANDLE token) override {
        return ::LogonUserW(user, domain, password, logonType, provider, token);
    }
    BOOL impersonateLoggedOnUser(HANDLE token) override { return ::ImpersonateLoggedOnUser(token); }
    BOOL closeHandle(HANDLE handle) override { return ::CloseHandle(handle); }
    BOOL revertToSelf() override { return ::RevertToSelf(); }
    BOOL loadUserProfile(HANDLE token, LPPROFILEINFOW profile) override {
        return ::LoadUserProfileW(token, profile);
    }
    BOOL unloadUserProfile(HANDLE token, HANDLE profile) override {
        return ::UnloadUserProfile(token, profile);
    }
    BOOL createProcessWithLogon(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonFlags,
                                LPCWSTR application, LPWSTR commandLine, DWORD creationFlags,
                                LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup,
                                LPPROCESS_INFORMATION process) override {
        return ::CreateProcessWithLogonW(user, domain, password, logonFlags, application,
                                         commandLine, creationFlags, environment, folder, startup,
                                         process);
    }
    BOOL getUserName(LPWSTR buffer, LPDWORD size) override { return ::GetUserNameW(buffer, size); }
    BOOL getComputerName(LPWSTR buffer, LPDWORD size) override {
        return ::GetComputerNameW(buffer, size);
    }
    // Reads the calling thread's last error. This is meaningful only right after a failing BOOL
    // call above.
    DWORD lastError() override { return ::GetLastError(); }
};

} // namespace velmarin
