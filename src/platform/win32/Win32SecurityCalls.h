#pragma once

#include <windows.h>

namespace velmarin {

// The calls of Win32Security that reach the system's accounts, files and token, with the
// platform's signatures. Wine answers some of them without doing the work (a DACL it is
// given is not kept), so the adapter's logic is tested against a fake of this seam; what it
// builds in memory (SIDs, lists, descriptors) goes through the platform's own calls
// everywhere. Failing calls leave their code for lastError().
class Win32SecurityCalls {
public:
    virtual ~Win32SecurityCalls() = default;
    virtual BOOL lookupAccountName(LPCWSTR account, PSID sid, LPDWORD sidSize, LPWSTR domain,
                                   LPDWORD domainSize, PSID_NAME_USE use) = 0;
    virtual BOOL lookupAccountSid(PSID sid, LPWSTR name, LPDWORD nameSize, LPWSTR domain,
                                  LPDWORD domainSize, PSID_NAME_USE use) = 0;
    virtual BOOL getFileSecurity(LPCWSTR path, SECURITY_INFORMATION requested,
                                 PSECURITY_DESCRIPTOR descriptor, DWORD length, LPDWORD needed) = 0;
    virtual BOOL setFileSecurity(LPCWSTR path, SECURITY_INFORMATION given,
                                 PSECURITY_DESCRIPTOR descriptor) = 0;
    virtual DWORD getFileAttributes(LPCWSTR path) = 0;
    // The running process's token.
    virtual BOOL openProcessToken(DWORD access, PHANDLE token) = 0;
    virtual BOOL getTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS requested, LPVOID buffer,
                                     DWORD length, PDWORD needed) = 0;
    virtual BOOL closeHandle(HANDLE handle) = 0;
    virtual DWORD lastError() = 0;
};

// The seam over the system itself.
class Win32SystemSecurityCalls : public Win32SecurityCalls {
public:
    BOOL lookupAccountName(LPCWSTR account, PSID sid, LPDWORD sidSize, LPWSTR domain,
                           LPDWORD domainSize, PSID_NAME_USE use) override {
        return ::LookupAccountNameW(nullptr, account, sid, sidSize, domain, domainSize, use);
    }
    BOOL lookupAccountSid(PSID sid, LPWSTR name, LPDWORD nameSize, LPWSTR domain,
                          LPDWORD domainSize, PSID_NAME_USE use) override {
        return ::LookupAccountSidW(nullptr, sid, name, nameSize, domain, domainSize, use);
    }
    BOOL getFileSecurity(LPCWSTR path, SECURITY_INFORMATION requested,
                         PSECURITY_DESCRIPTOR descriptor, DWORD length, LPDWORD needed) override {
        return ::GetFileSecurityW(path, requested, descriptor, length, needed);
    }
    BOOL setFileSecurity(LPCWSTR path, SECURITY_INFORMATION given,
                         PSECURITY_DESCRIPTOR descriptor) override {
        return ::SetFileSecurityW(path, given, descriptor);
    }
    DWORD getFileAttributes(LPCWSTR path) override { return ::GetFileAttributesW(path); }
    BOOL openProcessToken(DWORD access, PHANDLE token) override {
        return ::OpenProcessToken(::GetCurrentProcess(), access, token);
    }
    BOOL getTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS requested, LPVOID buffer,
                             DWORD length, PDWORD needed) override {
        return ::GetTokenInformation(token, requested, buffer, length, needed);
    }
    BOOL closeHandle(HANDLE handle) override { return ::CloseHandle(handle); }
    DWORD lastError() override { return ::GetLastError(); }
};

} // namespace velmarin
