/*
 * Tests Win32UserManagement, the account adapter, and clsUsrMgnt above it, against
 * FakeAccountCalls. The fake writes one text line per call with its arguments, null strings as "-"
 * and handles in hex, returns the configured status or BOOL, and hands out heap buffers that it
 * tracks until netApiBufferFree. Parameterized rows each run one class operation and compare the
 * whole log; the listing, info and error tests set status, entries or failures and check the
 * names, messages and codes that come back. The fake's destructor fails any test that leaves a
 * handed-out buffer unfreed, and only the smoke test asks the real system.
 */
#include "platform/win32/Win32UserManagement.h"

#include "platform/win32/Win32AccountCalls.h"
#include "platform/win32/Win32Security.h"
#include "support/ParamName.h"
#include "system/clsUsrMgnt.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velmarin;
using testing::ElementsAre;

namespace {

// A null pointer logs as "-", which keeps it apart from an empty string, which logs as nothing
// between two blanks.
std::wstring arg(LPCWSTR text) {
    return text ? text : L"-";
}

// Lower-case hex without prefix or padding, so the handle 0x7c logs as "7c".
std::wstring hex(std::uintptr_t value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%llx", static_cast<unsigned long long>(value));
    return text;
}

// Handles and root keys are pointers, so they take this overload; a null environment logs as "0".
std::wstring hex(const void* value) {
    return hex(reinterpret_cast<std::uintptr_t>(value));
}

// The system as the seam sees it. Each call is logged with what it was given; the network
// calls answer `status`, the listings hand out `entries` (only `handedOut` of them with the
// more-data status), and every buffer handed out must come back through NetApiBufferFree.
// Nothing reaches the system: NetGroupAdd and NetUserSetInfo would end the process under Wine.
class FakeAccountCalls : public Win32AccountCalls {
public:
    // One line per call, the call's name followed by its arguments in order, compared whole by the
    // tests.
    std::vector<std::wstring> log;
    // What every network call answers; the registry calls answer it too, cast to LONG.
    NET_API_STATUS status = NERR_Success;
    // Names the listings hand out, in order; the records point into these strings, so they must
    // outlive the listing.
    std::vector<std::wstring> entries;
    // How many entries a listing hands out when status is ERROR_MORE_DATA; with any other status
    // it hands out all of them.
    DWORD handedOut = 0;
    bool bufferOnError = false; // some failures still hand out a buffer
    // What each BOOL call answers; error is then what lastError() reports.
    BOOL succeed = TRUE;
    DWORD error = 0;
    // Buffers handed out and not yet freed.
    std::set<void*> live;
    // The record netUserGetInfo copies out; its fields are set by the info test.
    USER_INFO_3 userInfo{};

    // Runs when the test's fake goes out of scope, so a missed netApiBufferFree fails that test.
    ~FakeAccountCalls() override { EXPECT_TRUE(live.empty()) << "a buffer was not freed"; }

    // Logs level, name, password, password age, privilege, home folder, comment, flags and script
    // in that order; the strings are appended directly, so the adapter must pass each as a
    // non-null pointer.
    NET_API_STATUS netUserAdd(LPCWSTR server, DWORD level, LPBYTE buffer, LPDWORD) override {
        const auto* info = reinterpret_cast<const USER_INFO_1*>(buffer);
        log.push_back(L"NetUserAdd " + arg(server) + L" " + std::to_wstring(level) + L" " +
                      info->usri1_name + L" " + info->usri1_password + L" " +
                      std::to_wstring(info->usri1_password_age) + L" " +
                      std::to_wstring(info->usri1_priv) + L" " + info->usri1_home_dir + L" " +
                      info->usri1_comment + L" " + std::to_wstring(info->usri1_flags) + L" " +
                      info->usri1_script_path);
        return status;
    }
    NET_API_STATUS netUserDel(LPCWSTR server, LPCWSTR user) override {
        log.push_back(L"NetUserDel " + arg(server) + L" " + user);
        return status;
    }
    NET_API_STATUS netUserGetInfo(LPCWSTR server, LPCWSTR user, DWORD level,
                                  LPBYTE* buffer) override {
        log.push_back(L"NetUserGetInfo " + arg(server) + L" " + user + L" " +
                      std::to_wstring(level));
        // A failed call hands out a buffer only with bufferOnError set, so the adapter must free
        // it on failure too.
        if (status == NERR_Success || bufferOnError)
            *buffer = handOut(&userInfo, sizeof userInfo);
        return status;
    }
    NET_API_STATUS netUserChangePassword(LPCWSTR domain, LPCWSTR user, LPCWSTR oldPassword,
                                         LPCWSTR newPassword) override {
        log.push_back(L"NetUserChangePassword " + arg(domain) + L" " + user + L" " + oldPassword +
                      L" " + newPassword);
        return status;
    }
    NET_API_STATUS netUserSetInfo(LPCWSTR server, LPCWSTR user, DWORD level, LPBYTE buffer,
                                  LPDWORD) override {
        // Level 1003 carries the new password; any other level is read as the 1008 flags record.
        std::wstring value =
            level == 1003
                ? std::wstring(reinterpret_cast<const USER_INFO_1003*>(buffer)->usri1003_password)
                : std::to_wstring(reinterpret_cast<const USER_INFO_1008*>(buffer)->usri1008_flags);
        log.push_back(L"NetUserSetInfo " + arg(server) + L" " + user + L" " +
                      std::to_wstring(level) + L" " + value);
        return status;
    }
    NET_API_STATUS netUserEnum(LPCWSTR server, DWORD level, DWORD filter, LPBYTE* buffer,
                               DWORD preferredMaxLength, LPDWORD read, LPDWORD total,
                               PDWORD) override {
        log.push_back(L"NetUserEnum " + arg(server) + L" " + std::to_wstring(level) + L" " +
                      std::to_wstring(filter) + L" " + std::to_wstring(preferredMaxLength));
        // The member pointer picks which field of the level's record receives each name.
        return list(&USER_INFO_0::usri0_name, buffer, read, total);
    }
    NET_API_STATUS netLocalGroupGetMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                           LPBYTE* buffer, DWORD preferredMaxLength, LPDWORD read,
                                           LPDWORD total, PDWORD_PTR) override {
        log.push_back(L"NetLocalGroupGetMembers " + arg(server) + L" " + group + L" " +
                      std::to_wstring(level) + L" " + std::to_wstring(preferredMaxLength));
        return list(&LOCALGROUP_MEMBERS_INFO_2::lgrmi2_domainandname, buffer, read, total);
    }
    NET_API_STATUS netGroupGetUsers(LPCWSTR server, LPCWSTR group, DWORD level, LPBYTE* buffer,
                                    DWORD preferredMaxLength, LPDWORD read, LPDWORD total,
                                    PDWORD_PTR) override {
        log.push_back(L"NetGroupGetUsers " + arg(server) + L" " + group + L" " +
                      std::to_wstring(level) + L" " + std::to_wstring(preferredMaxLength));
        return list(&GROUP_USERS_INFO_0::grui0_name, buffer, read, total);
    }
    NET_API_STATUS netGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer, LPDWORD) override {
        const auto* info = reinterpret_cast<const GROUP_INFO_1*>(buffer);
        log.push_back(L"NetGroupAdd " + arg(server) + L" " + std::to_wstring(level) + L" " +
                      info->grpi1_name + L" " + info->grpi1_comment);
        return status;
    }
    NET_API_STATUS netLocalGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer, LPDWORD) override {
        const auto* info = reinterpret_cast<const LOCALGROUP_INFO_1*>(buffer);
        log.push_back(L"NetLocalGroupAdd " + arg(server) + L" " + std::to_wstring(level) + L" " +
                      info->lgrpi1_name + L" " + info->lgrpi1_comment);
        return status;
    }
    NET_API_STATUS netLocalGroupAddMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                           LPBYTE buffer, DWORD count) override {
        // Only the first member record is logged, together with the count passed.
        log.push_back(L"NetLocalGroupAddMembers " + members(server, group, level, buffer, count));
        return status;
    }
    NET_API_STATUS netLocalGroupDelMembers(LPCWSTR server, LPCWSTR group, DWORD level,
                                           LPBYTE buffer, DWORD count) override {
        log.push_back(L"NetLocalGroupDelMembers " + members(server, group, level, buffer, count));
        return status;
    }
    NET_API_STATUS netGroupDel(LPCWSTR server, LPCWSTR group) override {
        log.push_back(L"NetGroupDel " + arg(server) + L" " + group);
        return status;
    }
    NET_API_STATUS netLocalGroupDel(LPCWSTR server, LPCWSTR group) override {
        log.push_back(L"NetLocalGroupDel " + arg(server) + L" " + group);
        return status;
    }
    NET_API_STATUS netGetDCName(LPCWSTR server, LPCWSTR domain, LPBYTE* buffer) override {
        log.push_back(L"NetGetDCName " + arg(server) + L" " + arg(domain));
        if (status == NERR_Success)
            *buffer = handOut(L"\\\\DC1", sizeof L"\\\\DC1");
        return status;
    }
    NET_API_STATUS netApiBufferFree(LPVOID buffer) override {
        // erase answers 1 only for a live buffer, so a double free or a foreign pointer fails the
        // test.
        EXPECT_EQ(live.erase(buffer), 1u) << "freed a buffer never handed out";
        std::free(buffer);
        return NERR_Success;
    }
    LONG regLoadKey(HKEY root, LPCWSTR key, LPCWSTR file) override {
        log.push_back(L"RegLoadKeyW " + hex(root) + L" " + key + L" " + file);
        return static_cast<LONG>(status);
    }
    LONG regUnLoadKey(HKEY root, LPCWSTR key) override {
        log.push_back(L"RegUnLoadKeyW " + hex(root) + L" " + key);
        return static_cast<LONG>(status);
    }
    BOOL logonUser(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonType, DWORD provider,
                   PHANDLE token) override {
        log.push_back(L"LogonUserW " + arg(user) + L" " + arg(domain) + L" " + arg(password) +
                      L" " + std::to_wstring(logonType) + L" " + std::to_wstring(provider));
        if (succeed)
            *token = reinterpret_cast<HANDLE>(std::uintptr_t{0x7c});
        return answer();
    }
    BOOL impersonateLoggedOnUser(HANDLE token) override {
        log.push_back(L"ImpersonateLoggedOnUser " + hex(token));
        return answer();
    }
    BOOL closeHandle(HANDLE handle) override {
        log.push_back(L"CloseHandle " + hex(handle));
        return answer();
    }
    BOOL revertToSelf() override {
        log.push_back(L"RevertToSelf");
        return answer();
    }
    BOOL loadUserProfile(HANDLE token, LPPROFILEINFOW profile) override {
        log.push_back(L"LoadUserProfileW " + hex(token) + L" " + std::to_wstring(profile->dwSize) +
                      L" " + std::to_wstring(profile->dwFlags) + L" " + arg(profile->lpUserName) +
                      L" " + arg(profile->lpDefaultPath) + L" " + arg(profile->lpProfilePath) +
                      L" " + arg(profile->lpServerName) + L" " + arg(profile->lpPolicyPath));
        return answer();
    }
    BOOL unloadUserProfile(HANDLE token, HANDLE profile) override {
        log.push_back(L"UnloadUserProfile " + hex(token) + L" " + hex(profile));
        return answer();
    }
    BOOL createProcessWithLogon(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonFlags,
                                LPCWSTR application, LPWSTR commandLine, DWORD creationFlags,
                                LPVOID environment, LPCWSTR folder, LPSTARTUPINFOW startup,
                                LPPROCESS_INFORMATION process) override {
        log.push_back(L"CreateProcessWithLogonW " + arg(user) + L" " + arg(domain) + L" " +
                      arg(password) + L" " + std::to_wstring(logonFlags) + L" " + arg(application) +
                      L" " + arg(commandLine) + L" " + hex(creationFlags) + L" " +
                      hex(environment) + L" " + arg(folder) + L" " + std::to_wstring(startup->cb));
        if (succeed) {
            // Distinct process and thread handles let the log show which one the class closes
            // first.
            process->hProcess = reinterpret_cast<HANDLE>(std::uintptr_t{0xa1});
            process->hThread = reinterpret_cast<HANDLE>(std::uintptr_t{0xa2});
        }
        return answer();
    }
    BOOL getUserName(LPWSTR buffer, LPDWORD size) override {
        // The 1252 letter in the user name checks the conversion back to narrow text.
        return name(L"Spieler\u00e4", buffer, size);
    }
    BOOL getComputerName(LPWSTR buffer, LPDWORD size) override {
        return name(L"GAMING-PC", buffer, size);
    }
    DWORD lastError() override { return error; }

private:
    // Copies the bytes into a fresh heap block and records it as live until freed.
    LPBYTE handOut(const void* bytes, std::size_t size) {
        void* buffer = std::malloc(size);
        std::memcpy(buffer, bytes, size);
        live.insert(buffer);
        return static_cast<LPBYTE>(buffer);
    }
    template <class Entry>
    NET_API_STATUS list(LPWSTR Entry::*name, LPBYTE* buffer, LPDWORD read, LPDWORD total) {
        *total = static_cast<DWORD>(entries.size());
        *read = status == ERROR_MORE_DATA ? handedOut : *total;
        // A plain failure hands out nothing unless bufferOnError is set; then all entries go out
        // along with the failing status.
        if (status != NERR_Success && status != ERROR_MORE_DATA && !bufferOnError) {
            *read = 0;
            return status;
        }
        std::vector<Entry> records;
        for (DWORD i = 0; i < *read; ++i) {
            records.emplace_back();
            records.back().*name = entries[i].data();
        }
        *buffer = handOut(records.data(), records.size() * sizeof(Entry) + 1);
        return status;
    }
    std::wstring members(LPCWSTR server, LPCWSTR group, DWORD level, LPBYTE buffer, DWORD count) {
        return arg(server) + L" " + group + L" " + std::to_wstring(level) + L" " +
               std::to_wstring(count) + L" " +
               reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_3*>(buffer)->lgrmi3_domainandname;
    }
    BOOL answer() { return succeed; }
    // On failure the buffer is left untouched; on success the size reported includes the
    // terminator.
    BOOL name(const std::wstring& text, LPWSTR buffer, LPDWORD size) {
        if (!succeed)
            return FALSE;
        text.copy(buffer, text.size());
        buffer[text.size()] = L'\0';
        *size = static_cast<DWORD>(text.size() + 1);
        return TRUE;
    }
};

// One parameter row: a name for the test, the class operation to run, and the exact log it must
// produce.
struct CallRow {
    std::string name;
    std::function<void(clsUsrMgnt&)> operation;
    std::vector<std::wstring> calls;
};

// Lets gtest print a failing row by its name instead of its bytes.
void PrintTo(const CallRow& row, std::ostream* out) {
    *out << row.name;
}

class Win32UserManagementPasses : public testing::TestWithParam<CallRow> {};

// What each operation of the class hands the platform through this adapter: levels, flags,
// names (code page 1252 to UTF-16), no machine name for this computer, root keys widened as
// 64-bit Windows widens them, the profile record of this platform's size, the run-as process's
// handles closed.
TEST_P(Win32UserManagementPasses, TheCallsArguments) {
    FakeAccountCalls calls;
    Win32UserManagement users(calls);
    Win32Security security;
    clsUsrMgnt cUser(users, security);
    // Each row runs on a fresh fake, so its log holds only that operation's calls.
    GetParam().operation(cUser);
    EXPECT_EQ(calls.log, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Win32UserManagementPasses,
    testing::Values(
        CallRow{"UserCreate",
                [](clsUsrMgnt& c) { c.User_Create("", "Spieler\xe4", "pw", "C:\\Home", "c", "s"); },
                {L"NetUserAdd - 1 Spieler\u00e4 pw 3 1 C:\\Home c 577 s"}},
        CallRow{"UserCreateOnAMachine",
                [](clsUsrMgnt& c) { c.User_Create("\\\\PC", "u", "pw", "C:\\H", "", ""); },
                {L"NetUserAdd \\\\PC 1 u pw 3 1 C:\\H  577 "}},
        CallRow{"UserDelete", [](clsUsrMgnt& c) { c.User_Delete("", "u"); }, {L"NetUserDel - u"}},
        CallRow{"UserPasswordReset",
                [](clsUsrMgnt& c) { c.User_Password("", "u", "", "new"); },
                {L"NetUserSetInfo - u 1003 new"}},
        CallRow{"UserPasswordChange",
                [](clsUsrMgnt& c) { c.User_Password("DOM", "u", "old", "new"); },
                {L"NetUserChangePassword DOM u old new"}},
        CallRow{"UserSetData",
                [](clsUsrMgnt& c) {
                    // 0x200 is 512, yet the log shows 513, so the flags reach the system with bit
                    // 0 set as well.
                    std::uint32_t flags = 0x200;
                    c.User_SetData("", "u", flags);
                },
                {L"NetUserSetInfo - u 1008 513"}},
        CallRow{"GroupCreateRemote",
                [](clsUsrMgnt& c) { c.Group_Create("", "g", "c", true); },
                {L"NetGroupAdd - 1 g c"}},
        CallRow{"GroupCreateLocal",
                [](clsUsrMgnt& c) { c.Group_Create("", "g", "c", false); },
                {L"NetLocalGroupAdd - 1 g c"}},
        CallRow{"GroupAdd",
                [](clsUsrMgnt& c) { c.Group_Add("", "u", "Users"); },
                {L"NetLocalGroupAddMembers - Users 3 1 \\u"}},
        CallRow{"GroupRemove",
                [](clsUsrMgnt& c) { c.Group_Remove("", "u", "Users"); },
                {L"NetLocalGroupDelMembers - Users 3 1 \\u"}},
        CallRow{"GroupDeleteBoth",
                [](clsUsrMgnt& c) {
                    // The flag chooses the call: true deletes a global group, false a local one,
                    // as it does for Group_Create.
                    c.Group_Delete("", "g", true);
                    c.Group_Delete("", "g", false);
                },
                {L"NetGroupDel - g", L"NetLocalGroupDel - g"}},
        CallRow{"Hive",
                [](clsUsrMgnt& c) {
                    // The root is passed as a 32-bit number and logged with sixteen hex digits,
                    // ffffffff80000003, so this row holds only where handles are 64 bits wide.
                    c.User_LoadHive(0x80000003, "Temp", "C:\\Users\\u\\NTUSER.DAT");
                    c.User_UnloadHive(0x80000003, "Temp");
                },
                {L"RegLoadKeyW ffffffff80000003 Temp C:\\Users\\u\\NTUSER.DAT",
                 L"RegUnLoadKeyW ffffffff80000003 Temp"}},
        CallRow{"ImpersonateAndRevert",
                [](clsUsrMgnt& c) {
                    // The log shows the class closing the logon token right after impersonating,
                    // before the revert.
                    c.User_Impersonate("u", "pw", "DOM");
                    c.User_Revert();
                },
                {L"LogonUserW u DOM pw 2 0", L"ImpersonateLoggedOnUser 7c", L"CloseHandle 7c",
                 L"RevertToSelf"}},
        CallRow{"Profile",
                [](clsUsrMgnt& c) {
                    // The fourth argument, "ignored", appears nowhere in the log, and 0x99 reaches
                    // only the unload.
                    c.User_LoadProfile("u", 0x7c, 0x99, "ignored");
                    c.User_UnloadProfile(0x7c, 0x99);
                },
                {L"LoadUserProfileW 7c " + std::to_wstring(sizeof(PROFILEINFOW)) + L" 3 u 0 - - -",
                 L"UnloadUserProfile 7c 99"}},
        CallRow{"RunAs",
                [](clsUsrMgnt& c) { c.User_RunAs("u", "pw", "DOM", "cmd /c x"); },
                {L"CreateProcessWithLogonW u DOM pw 1 - cmd /c x 4000210 0 - " +
                     std::to_wstring(sizeof(STARTUPINFOW)),
                 L"CloseHandle a2", L"CloseHandle a1"}},
        CallRow{"DomainController",
                [](clsUsrMgnt& c) { c.Get_Domain("CORP"); },
                {L"NetGetDCName - CORP"}}),
    test::ParamName());

// What one Users_List call produced: its names, or empty, and every message the class reported.
struct Listing {
    clsUsrMgnt::List names;
    std::vector<std::string> errors;
};

Listing usersList(FakeAccountCalls& calls, const std::string& group, bool local) {
    Win32UserManagement users(calls);
    Win32Security security;
    clsUsrMgnt cUser(users, security);
    Listing result;
    // Collects each error message the class reports, dropping the operation's name.
    cUser.eNErrorCond = [&](const std::string& message, const std::string&) {
        result.errors.push_back(message);
    };
    // A listing that answers nullopt reads as an empty list.
    result.names = cUser.Users_List("", group, local).value_or(clsUsrMgnt::List{});
    return result;
}

// A listing is one call with a preferred length of 255 bytes. The names it hands out come
// back with its status, the more-data one included, and its buffer is freed either way (the
// fake checks that at its end).
TEST(Win32UserManagementListings, NamesStatusAndTheBufferFreed) {
    FakeAccountCalls calls;
    calls.entries = {L"Administrator", L"Spieler\u00e4", L"Guest"};
    Win32UserManagement users(calls);
    // Starts non-empty so the check below proves the listing replaces the names rather than
    // appending.
    std::vector<std::string> names{"stale"};
    // The second argument reaches the system as the filter, 2, while the level stays 0, as the
    // logged line shows.
    EXPECT_EQ(users.netUserEnum("", 2, 255, names), 0u);
    EXPECT_THAT(names, ElementsAre("Administrator", "Spieler\xe4", "Guest"));

    calls.status = ERROR_MORE_DATA;
    calls.handedOut = 2;
    // Under more-data the adapter still returns the names that were handed out, here the first
    // two.
    EXPECT_EQ(users.netUserEnum("", 2, 255, names), netstatus::MoreData);
    EXPECT_THAT(names, ElementsAre("Administrator", "Spieler\xe4"));
    EXPECT_EQ(calls.log.back(), L"NetUserEnum - 0 2 255");

    calls.status = ERROR_ACCESS_DENIED;
    // ERROR_ACCESS_DENIED is 5; on a plain failure the names are cleared.
    EXPECT_EQ(users.netUserEnum("", 2, 255, names), 5u);
    EXPECT_TRUE(names.empty());
    // Even when a failing call hands out a buffer, no names are taken from it and the buffer is
    // freed.
    calls.bufferOnError = true;
    EXPECT_EQ(users.netGroupGetUsers("", "Domain Users", 255, names), 5u);
    EXPECT_TRUE(names.empty());
}

TEST(Win32UserManagementListings, TheClassReportsMoreDataAsAnErrorWithoutAList) {
    FakeAccountCalls calls;
    calls.entries = {L"PC\\Administrator", L"PC\\Spieler"};
    // A local group with a name reads its members at level 2, names prefixed with the machine.
    Listing members = usersList(calls, "Administrators", true);
    EXPECT_THAT(members.names, ElementsAre("PC\\Administrator", "PC\\Spieler"));
    EXPECT_EQ(calls.log.back(), L"NetLocalGroupGetMembers - Administrators 2 255");

    calls.status = ERROR_MORE_DATA;
    calls.handedOut = 1;
    // The class drops the partial list and reports 234, ERROR_MORE_DATA, as an unknown error.
    Listing cut = usersList(calls, "", true);
    EXPECT_TRUE(cut.names.empty());
    EXPECT_THAT(cut.errors, ElementsAre("An unknown error has occured. Error# 234"));

    calls.status = NERR_Success;
    // A global group reads its users at level 0 through NetGroupGetUsers.
    EXPECT_THAT(usersList(calls, "Domain Users", false).names,
                ElementsAre("PC\\Administrator", "PC\\Spieler"));
    EXPECT_EQ(calls.log.back(), L"NetGroupGetUsers - Domain Users 0 255");
}

TEST(Win32UserManagementInfo, LevelThreeFieldsAndTheBufferFreedOnEveryAnswer) {
    FakeAccountCalls calls;
    // TIMEQ_FOREVER comes back as -1 below, and USER_PRIV_ADMIN as privilege level 2.
    calls.userInfo.usri3_acct_expires = TIMEQ_FOREVER;
    calls.userInfo.usri3_bad_pw_count = 2;
    calls.userInfo.usri3_country_code = 49;
    calls.userInfo.usri3_num_logons = 17;
    calls.userInfo.usri3_priv = USER_PRIV_ADMIN;
    Win32UserManagement users(calls);
    Win32Security security;
    clsUsrMgnt cUser(users, security);
    EXPECT_THAT(cUser.User_Data("", "u").value_or(clsUsrMgnt::List{}),
                ElementsAre("Account Expires in: -1", "Bad Password Count: 2", "Country Code: 49",
                            "Number of Logons: 17", "Privilege Level: 2"));
    EXPECT_EQ(calls.log.back(), L"NetUserGetInfo - u 3");

    calls.status = NERR_UserNotFound;
    // The failing call still hands out a buffer, which must be freed without being read.
    calls.bufferOnError = true;
    UserInfo3 info;
    EXPECT_EQ(users.netUserGetInfo3("", "nobody", info), netstatus::UserNotFound);
    EXPECT_EQ(info.numLogons, 0u) << "nothing read from a failed call";
    // User_Exist goes through the same info call, so a user that is not found answers false.
    EXPECT_FALSE(cUser.User_Exist("", "nobody"));
}

// A failed BOOL call keeps its code for lastError(), which the class reports.
TEST(Win32UserManagementErrors, FailedCallsKeepTheirCode) {
    FakeAccountCalls calls;
    Win32UserManagement users(calls);
    Win32Security security;
    clsUsrMgnt cUser(users, security);
    std::vector<std::string> errors;
    cUser.eNErrorCond = [&](const std::string& message, const std::string& operation) {
        errors.push_back(operation + ": " + message);
    };
    calls.succeed = FALSE;
    calls.error = ERROR_LOGON_FAILURE;
    OsHandle token = 0;
    // The adapter's lastError() passes on the fake's code unchanged.
    EXPECT_FALSE(users.logonUser("u", "", "bad", 2, token));
    EXPECT_EQ(users.lastError(), static_cast<std::uint32_t>(ERROR_LOGON_FAILURE));
    calls.error = ERROR_FILE_NOT_FOUND;
    // With error set to ERROR_FILE_NOT_FOUND, the class reports Error# 2 under the operation's
    // name.
    EXPECT_FALSE(cUser.User_LoadProfile("u", 0x7c, 0, ""));
    // RunAs fails too, yet adds no message: the list below has only the profile's.
    EXPECT_FALSE(cUser.User_RunAs("u", "pw", "", "x.exe"));
    EXPECT_THAT(errors, ElementsAre("User_LoadProfile: An unknown error has occured. Error# 2"));
    EXPECT_EQ(cUser.User_Name(), "");
    // The computer name gets the two leading backslashes even when the name lookup fails.
    EXPECT_EQ(cUser.Computer_Name(), "\\\\");

    calls.succeed = TRUE;
    EXPECT_EQ(cUser.User_Name(), "Spieler\xe4");
    EXPECT_EQ(cUser.Computer_Name(), "\\\\GAMING-PC");
    // The controller name comes from the buffer netGetDCName hands out, which is then freed.
    EXPECT_EQ(cUser.Get_Domain(""), "\\\\DC1");
    calls.status = NERR_DCNotFound;
    // A failing lookup answers an empty name; an empty domain goes to the system as null, as the
    // logged line shows.
    EXPECT_EQ(cUser.Get_Domain(""), "");
    EXPECT_EQ(calls.log.back(), L"NetGetDCName - -");
}

// Under Wine only the names are asked of the system: its account calls are partly faked, and
// NetGroupAdd and NetUserSetInfo end the process.
TEST(Win32UserManagementSmoke, NamesTheUserAndTheComputer) {
    Win32UserManagement users;
    // The process's USERNAME variable is the reference for the system's answer.
    const char* user = std::getenv("USERNAME");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(users.userName(), user);
    EXPECT_FALSE(users.computerName().empty());
}

} // namespace
