/*
 * Tests the Win32 security adapter against FakeSecurityCalls, an in-memory model of the system
 * that keeps each file's descriptor as SDDL text along with lists of accounts, folders and token
 * SIDs, and, in the smoke test, against the real calls. Win32Security is built over the fake by
 * reference; each test seeds accounts, files, folders or token SIDs, runs a grant, read, write or
 * token query, and then compares the stored SDDL, the written paths or the returned model. The
 * fake answers with the platform's two-call sizing protocol and keeps each failing code for
 * lastError(), so the adapter's buffer-growth and error paths both run.
 */
#include "platform/win32/Win32Security.h"

#include "platform/win32/Win32SecurityCalls.h"
#include "support/ScratchFolder.h"
#include "system/modNTFSPermissions.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>
// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

using namespace velmarin;

namespace {

// Descriptors and SIDs in the platform's own text form (SDDL), converted by its own calls.
Sid sidOf(const wchar_t* text) {
    // The system allocates the converted SID, so its bytes are copied into a Sid and the original
    // released with LocalFree; malformed text throws, so a typo in a test fails loudly.
    PSID sid = nullptr;
    if (!::ConvertStringSidToSidW(text, &sid))
        throw std::runtime_error("bad SID text");
    const auto* bytes = static_cast<const std::uint8_t*>(sid);
    // GetLengthSid reads the length from the SID's own header: 8 bytes plus 4 per subauthority, so
    // S-1-5-32-544 is 16 bytes.
    Sid copy(bytes, bytes + ::GetLengthSid(sid));
    ::LocalFree(sid);
    return copy;
}

std::wstring daclText(PSECURITY_DESCRIPTOR descriptor) {
    LPWSTR text = nullptr;
    // Only the DACL part is rendered, so stored texts and expectations start with D: and carry no
    // owner or group.
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        throw std::runtime_error("descriptor without a text form");
    std::wstring copy(text);
    ::LocalFree(text);
    return copy;
}

std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end()); // SDDL is ASCII
}

// A domain-style SID whose last subauthority, 1005, is the number tokenGroups reports for it.
const wchar_t* const kPlayers = L"S-1-5-21-1-2-3-1005";

// The system as the seam sees it: accounts, files with their descriptors (kept as SDDL), the
// token's groups. Calls answer with the platform's protocol (sizes first, ERROR_* codes).
class FakeSecurityCalls : public Win32SecurityCalls {
public:
    // One entry of the fake's account database: the name looked up, its SID bytes, and the kind
    // returned with either lookup.
    struct Account {
        std::wstring name;
        Sid sid;
        SID_NAME_USE use;
    };
    std::vector<Account> accounts;
    std::map<std::wstring, std::wstring> files; // path -> SDDL
    // Paths that getFileAttributes reports as directories; anything else found in files is a plain
    // file.
    std::vector<std::wstring> folders;
    std::vector<Sid> tokenSids;
    // Each nonzero code makes the matching call fail with it; zero lets the call succeed.
    DWORD openTokenError = 0;
    DWORD tokenInformationError = 0;
    DWORD setSecurityError = 0;
    // Raised on each open and lowered by closeHandle, so zero after a query means every token
    // opened was also closed.
    int openTokens = 0;
    std::vector<std::wstring> written; // paths whose DACL was set

    // Answers in two rounds: with buffers too small it reports both needed sizes and
    // ERROR_INSUFFICIENT_BUFFER, and on the retry it copies the SID and the domain.
    BOOL lookupAccountName(LPCWSTR account, PSID sid, LPDWORD sidSize, LPWSTR domain,
                           LPDWORD domainSize, PSID_NAME_USE use) override {
        for (const Account& known : accounts) {
            if (known.name != account)
                continue;
            // The domain needs one character more than its text for the terminator: BUILTIN needs
            // 8.
            const auto domainNeeded = static_cast<DWORD>(kDomain.size() + 1);
            if (*sidSize < known.sid.size() || *domainSize < domainNeeded) {
                *sidSize = static_cast<DWORD>(known.sid.size());
                *domainSize = domainNeeded;
                return fail(ERROR_INSUFFICIENT_BUFFER);
            }
            std::memcpy(sid, known.sid.data(), known.sid.size());
            kDomain.copy(domain, kDomain.size());
            domain[kDomain.size()] = L'\0';
            *sidSize = static_cast<DWORD>(known.sid.size());
            *domainSize = domainNeeded - 1;
            *use = known.use;
            return TRUE;
        }
        // An unknown name answers ERROR_NONE_MAPPED, which the adapter turns into nullopt.
        return fail(ERROR_NONE_MAPPED);
    }
    BOOL lookupAccountSid(PSID sid, LPWSTR name, LPDWORD nameSize, LPWSTR domain,
                          LPDWORD domainSize, PSID_NAME_USE use) override {
        const auto* bytes = static_cast<const std::uint8_t*>(sid);
        // The incoming SID is compared by its bytes, with its length taken from its own header.
        const Sid wanted(bytes, bytes + ::GetLengthSid(sid));
        for (const Account& known : accounts) {
            if (known.sid != wanted)
                continue;
            // The test uses <= because each buffer must also hold a terminator; the 300-character
            // name in the token test forces the retry.
            if (*nameSize <= known.name.size() || *domainSize <= kDomain.size()) {
                *nameSize = static_cast<DWORD>(known.name.size() + 1);
                *domainSize = static_cast<DWORD>(kDomain.size() + 1);
                return fail(ERROR_INSUFFICIENT_BUFFER);
            }
            known.name.copy(name, known.name.size());
            name[known.name.size()] = L'\0';
            kDomain.copy(domain, kDomain.size());
            domain[kDomain.size()] = L'\0';
            *use = known.use;
            return TRUE;
        }
        return fail(ERROR_NONE_MAPPED);
    }
    // Rebuilds a self-relative descriptor from the stored SDDL on every call and reports its size
    // before checking the buffer, so the adapter can ask once with no room and again with the
    // size.
    BOOL getFileSecurity(LPCWSTR path, SECURITY_INFORMATION requested,
                         PSECURITY_DESCRIPTOR descriptor, DWORD length, LPDWORD needed) override {
        // Any request other than the DACL alone fails the test, which pins what the adapter may
        // ask for.
        EXPECT_EQ(requested, static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION));
        auto file = files.find(path);
        // A path not in files answers ERROR_FILE_NOT_FOUND, which readSecurity maps to nullopt.
        if (file == files.end())
            return fail(ERROR_FILE_NOT_FOUND);
        const std::vector<std::uint8_t> made = selfRelative(file->second);
        *needed = static_cast<DWORD>(made.size());
        if (length < made.size())
            return fail(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(descriptor, made.data(), made.size());
        return TRUE;
    }
    BOOL setFileSecurity(LPCWSTR path, SECURITY_INFORMATION given,
                         PSECURITY_DESCRIPTOR descriptor) override {
        EXPECT_EQ(given, static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION));
        // With setSecurityError set the call fails before recording or storing anything, so the
        // file keeps its old DACL.
        if (setSecurityError != 0)
            return fail(setSecurityError);
        written.push_back(path);
        // The written descriptor is rendered back to SDDL, so later reads and the tests'
        // comparisons see exactly what the adapter wrote.
        files[path] = daclText(descriptor);
        return TRUE;
    }
    // Folders are checked before files; a path in neither answers INVALID_FILE_ATTRIBUTES, which
    // isDirectory treats as not a directory.
    DWORD getFileAttributes(LPCWSTR path) override {
        for (const std::wstring& folder : folders)
            if (folder == path)
                return FILE_ATTRIBUTE_DIRECTORY;
        return files.count(path) ? FILE_ATTRIBUTE_ARCHIVE : INVALID_FILE_ATTRIBUTES;
    }
    BOOL openProcessToken(DWORD access, PHANDLE token) override {
        // The adapter must open the token with exactly this access mask.
        EXPECT_EQ(access, 0x20008u);
        if (openTokenError != 0)
            return fail(openTokenError);
        ++openTokens;
        *token = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7e57));
        return TRUE;
    }
    // TOKEN_GROUPS as the platform lays it out: the count, the entries, then the SIDs.
    BOOL getTokenInformation(HANDLE, TOKEN_INFORMATION_CLASS requested, LPVOID buffer, DWORD length,
                             PDWORD needed) override {
        EXPECT_EQ(requested, ::TokenGroups);
        if (tokenInformationError != 0)
            return fail(tokenInformationError);
        // The fixed part ends where the SID_AND_ATTRIBUTES array ends, and the SIDs are packed
        // right after it; on a 64-bit build with two 16-byte SIDs that is 8 + 2 × 16 = 40 bytes of
        // entries and 72 in all.
        const std::size_t entries =
            offsetof(TOKEN_GROUPS, Groups) + tokenSids.size() * sizeof(SID_AND_ATTRIBUTES);
        std::size_t size = entries;
        for (const Sid& sid : tokenSids)
            size += sid.size();
        *needed = static_cast<DWORD>(size);
        if (length < size)
            return fail(ERROR_INSUFFICIENT_BUFFER);
        auto* groups = static_cast<TOKEN_GROUPS*>(buffer);
        groups->GroupCount = static_cast<DWORD>(tokenSids.size());
        auto* next = static_cast<std::uint8_t*>(buffer) + entries;
        for (std::size_t i = 0; i < tokenSids.size(); ++i) {
            std::memcpy(next, tokenSids[i].data(), tokenSids[i].size());
            // Each entry points at its SID inside the caller's own buffer, as the platform's
            // layout does.
            groups->Groups[i] = SID_AND_ATTRIBUTES{next, SE_GROUP_ENABLED};
            next += tokenSids[i].size();
        }
        return TRUE;
    }
    BOOL closeHandle(HANDLE) override {
        --openTokens;
        return TRUE;
    }
    // m_error changes only in fail(), so a later success leaves the previous code in place.
    DWORD lastError() override { return m_error; }

private:
    const std::wstring kDomain = L"BUILTIN";
    // Wine's SDDL reader makes an empty list of "NO_ACCESS_CONTROL", so the null DACL is
    // built by hand.
    static std::vector<std::uint8_t> selfRelative(const std::wstring& text) {
        // This marker text means a descriptor whose DACL is present but null, which the SDDL path
        // cannot produce.
        if (text == L"D:NO_ACCESS_CONTROL") {
            SECURITY_DESCRIPTOR absolute{};
            ::InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION);
            ::SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE);
            DWORD size = 0;
            ::MakeSelfRelativeSD(&absolute, nullptr, &size);
            std::vector<std::uint8_t> made(size);
            if (!::MakeSelfRelativeSD(&absolute, made.data(), &size))
                throw std::runtime_error("cannot make a null DACL");
            return made;
        }
        PSECURITY_DESCRIPTOR made = nullptr;
        ULONG size = 0;
        // The system allocates the descriptor, so it is copied into the vector and freed, leaving
        // the vector as sole owner of the bytes.
        if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                    &made, &size))
            throw std::runtime_error("bad descriptor text");
        const auto* bytes = static_cast<const std::uint8_t*>(made);
        std::vector<std::uint8_t> copy(bytes, bytes + size);
        ::LocalFree(made);
        return copy;
    }
    DWORD m_error = 0;
    // Records the code for lastError() and returns FALSE, the platform's BOOL-plus-last-error
    // convention.
    BOOL fail(DWORD code) {
        m_error = code;
        return FALSE;
    }
};

class Win32SecurityLogic : public testing::Test {
protected:
    Win32SecurityLogic() {
        // Three built-in or well-known groups plus a local alias whose name holds a non-ASCII
        // letter, which the tests reach from code page 1252 text.
        calls.accounts = {{L"Administrators", sidOf(L"S-1-5-32-544"), SidTypeAlias},
                          {L"Users", sidOf(L"S-1-5-32-545"), SidTypeAlias},
                          {L"Everyone", sidOf(L"S-1-1-0"), SidTypeWellKnownGroup},
                          {L"Velmarin Spieler \u00c4", sidOf(kPlayers), SidTypeAlias}};
    }
    FakeSecurityCalls calls;
    // Declared after calls, so the fake already exists when the adapter is built over it.
    Win32Security security{calls};
};

// The grant of the permission step, through this adapter: the account's old entries (a
// denied one included) go, the others stay in their order, and the two new entries come last
// with the inheritance flags 9 and 2. A second grant gives the same list, not four entries.
TEST_F(Win32SecurityLogic, GrantOnAFolderReplacesTheAccountsEntriesWithTwoInheritableOnes) {
    const std::wstring folder = L"C:\\ProgramData\\Velmarin";
    calls.folders = {folder};
    // The players' SID has a denied entry and an allowed one; both must go, while the SY and BA
    // entries keep their order around them.
    calls.files[folder] = std::wstring(L"D:(A;OICI;FA;;;SY)(D;;FA;;;") + kPlayers +
                          L")(A;;0x1200a9;;;" + kPlayers + L")(A;OICI;FA;;;BA)";
    // In SDDL, OIIO is object-inherit with inherit-only, 1 | 8 = 9, and CI is container-inherit,
    // 2; GA is generic all.
    const std::string expected = "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OIIO;GA;;;" +
                                 narrow(kPlayers) + ")(A;CI;GA;;;" + narrow(kPlayers) + ")";

    GrantFolderAccess(security, "Velmarin Spieler \xc4", "C:\\ProgramData\\Velmarin", kGenericAll);
    EXPECT_EQ(narrow(calls.files[folder]), expected);
    GrantFolderAccess(security, "Velmarin Spieler \xc4", "C:\\ProgramData\\Velmarin", kGenericAll);
    EXPECT_EQ(narrow(calls.files[folder]), expected);
    // Each grant writes once, including the second, whose resulting list is unchanged.
    EXPECT_EQ(calls.written.size(), 2u);
}

TEST_F(Win32SecurityLogic, GrantOnAFileAddsOneEntryWithoutInheritance) {
    const std::wstring file = L"C:\\Games\\Velmarin\\Data\\GlobalSettings.ini";
    calls.files[file] = L"D:(A;;FA;;;BA)";
    // The path is in files but not in folders, so getFileAttributes reports a file and the grant
    // adds one entry with no inheritance flags; BU is the SDDL alias for Users.
    GrantFolderAccess(security, "Users", "C:\\Games\\Velmarin\\Data\\GlobalSettings.ini",
                      kGenericAll);
    EXPECT_EQ(narrow(calls.files[file]), "D:(A;;FA;;;BA)(A;;GA;;;BU)");
}

// What reads back as the port's model: the capacity and every entry's bytes, so that a list
// written back unchanged is the same list.
TEST_F(Win32SecurityLogic, ReadsTheDaclAsTheModelAndWritesItBackUnchanged) {
    // D:P marks the DACL protected; SY is S-1-5-18 and WD is Everyone, S-1-1-0.
    const std::wstring text = L"D:P(A;OICI;FA;;;SY)(D;NP;0x1f01ff;;;WD)(A;CIIO;GR;;;BU)";
    calls.files[L"C:\\x"] = text;
    std::optional<SecurityDescriptor> read = security.readSecurity("C:\\x");
    ASSERT_TRUE(read && read->dacl);
    const Acl& dacl = *read->dacl;
    ASSERT_EQ(dacl.entries().size(), 3u);
    // Flags 0x03 are object-inherit and container-inherit together, and FA reads back as the mask
    // 0x1f01ff.
    EXPECT_EQ(dacl.entries()[0], (Ace{ace::AccessAllowed, 0x03, 0x1f01ff, sidOf(L"S-1-5-18")}));
    EXPECT_EQ(dacl.entries()[1].type, ace::AccessDenied);
    EXPECT_EQ(dacl.entries()[1].flags, 0x04); // no-propagate
    EXPECT_EQ(dacl.entries()[1].sid, sidOf(L"S-1-1-0"));
    EXPECT_EQ(dacl.entries()[2].flags, ace::ContainerInherit | ace::InheritOnly);
    EXPECT_EQ(dacl.entries()[2].mask, 0x80000000u); // generic read
    // The ACL read back has exactly the room its entries take, with no free bytes.
    EXPECT_EQ(dacl.bytesFree(), 0u);

    // A second path is written so that the stored text comes only from what the adapter wrote.
    ASSERT_TRUE(security.writeDacl("C:\\y", dacl));
    // The protection flag belongs to the descriptor, which a DACL-only write leaves alone.
    EXPECT_EQ(calls.files[L"C:\\y"], L"D:(A;OICI;FA;;;SY)(D;NP;FA;;;WD)(A;CIIO;GR;;;BU)");
}

// Everything that leaves the object as it was, and what the port answers then.
TEST_F(Win32SecurityLogic, FailuresAnswerNothingAndWriteNothing) {
    // O:BA sets an owner but has no D: part, so this descriptor carries no DACL at all.
    calls.files[L"C:\\nodacl"] = L"O:BA";
    calls.files[L"C:\\nulldacl"] = L"D:NO_ACCESS_CONTROL";
    calls.files[L"C:\\emptydacl"] = L"D:";
    calls.files[L"C:\\denied"] = L"D:(A;;FA;;;BA)";

    EXPECT_EQ(security.lookupAccountName("Nobody"), std::nullopt);
    EXPECT_EQ(security.readSecurity("C:\\missing"), std::nullopt);
    std::optional<SecurityDescriptor> none = security.readSecurity("C:\\nodacl");
    ASSERT_TRUE(none);
    // A descriptor without a DACL is still an answer, just with its dacl left empty.
    EXPECT_FALSE(none->dacl);
    none = security.readSecurity("C:\\nulldacl");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->dacl) << "a null DACL is no list to add to";
    std::optional<SecurityDescriptor> empty = security.readSecurity("C:\\emptydacl");
    ASSERT_TRUE(empty && empty->dacl);
    // An empty DACL, unlike a null one, is a real list with zero entries.
    EXPECT_TRUE(empty->dacl->entries().empty());

    // None of these receives a grant: the missing file, the absent DACL, the null DACL, and also
    // the empty list.
    for (const char* path : {"C:\\missing", "C:\\nodacl", "C:\\nulldacl", "C:\\emptydacl"})
        GrantFolderAccess(security, "Users", path, kGenericAll);
    // An account the lookup cannot name leaves the file untouched.
    GrantFolderAccess(security, "Nobody", "C:\\denied", kGenericAll);
    EXPECT_TRUE(calls.written.empty());

    calls.setSecurityError = ERROR_ACCESS_DENIED;
    std::optional<SecurityDescriptor> read = security.readSecurity("C:\\denied");
    ASSERT_TRUE(read && read->dacl);
    // writeDacl answers false when the set call fails, and the fake stored nothing, so the old
    // text is still there.
    EXPECT_FALSE(security.writeDacl("C:\\denied", *read->dacl));
    EXPECT_EQ(calls.files[L"C:\\denied"], L"D:(A;;FA;;;BA)");
}

TEST_F(Win32SecurityLogic, IsDirectoryAsTheAttributesSay) {
    calls.folders = {L"C:\\Games"};
    calls.files[L"C:\\Games\\a.txt"] = L"D:";
    // isDirectory follows the attributes alone: the folder answers true, the file and the missing
    // path false.
    EXPECT_TRUE(security.isDirectory("C:\\Games"));
    EXPECT_FALSE(security.isDirectory("C:\\Games\\a.txt"));
    EXPECT_FALSE(security.isDirectory("C:\\missing"));
}

// Each group named by the lookup, with its kind; one that no lookup names has an empty name
// and kind 0, and a name longer than the first buffer is read whole.
TEST_F(Win32SecurityLogic, TokenGroupsAreNamedWithTheirKinds) {
    const std::wstring longName(300, L'g');
    calls.accounts.push_back({longName, sidOf(L"S-1-5-21-1-2-3-1010"), SidTypeGroup});
    // S-1-5-21-9-9-9-513 belongs to no account, so it gets the empty name and kind 0 instead of
    // failing the whole query.
    calls.tokenSids = {sidOf(L"S-1-1-0"), sidOf(L"S-1-5-32-545"), sidOf(L"S-1-5-21-9-9-9-513"),
                       sidOf(L"S-1-5-21-1-2-3-1010"), sidOf(kPlayers)};
    velmarin::TokenGroups token = security.tokenGroups();
    ASSERT_EQ(token.groups.size(), 5u);
    // Each number is the SID's last subauthority: 0, 545, 513, 1010 and 1005; the kinds are
    // SID_NAME_USE values, 5 well-known group, 4 alias, 2 group.
    const std::vector<std::tuple<std::string, std::uint32_t, std::int32_t>> expected{
        {"Everyone", 0, 5},
        {"Users", 545, 4},
        {"", 513, 0},
        {std::string(300, 'g'), 1010, 2},
        {"Velmarin Spieler \xc4", 1005, 4}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TokenGroup& group = token.groups[i];
        EXPECT_EQ(std::tie(group.name, group.number, group.sidUse), expected[i]) << i;
    }
    EXPECT_EQ(calls.openTokens, 0) << "the token is closed";
}

// More groups than the classic fixed buffer (4,012 bytes) holds are all read.
TEST_F(Win32SecurityLogic, TokenWithManyGroupsIsReadWhole) {
    // Each of these SIDs is 16 bytes, so the SIDs alone take 600 × 16 = 9,600 bytes, more than
    // twice the fixed size.
    calls.tokenSids.assign(600, sidOf(L"S-1-5-32-545"));
    EXPECT_EQ(security.tokenGroups().groups.size(), 600u);
}

TEST_F(Win32SecurityLogic, TokenFailuresGiveNoGroupsAndTheErrorCode) {
    calls.tokenSids = {sidOf(L"S-1-5-32-545")};
    // A failed open returns its code and leaves no token open.
    calls.openTokenError = ERROR_ACCESS_DENIED;
    velmarin::TokenGroups token = security.tokenGroups();
    EXPECT_TRUE(token.groups.empty());
    EXPECT_EQ(token.lastError, static_cast<std::uint32_t>(ERROR_ACCESS_DENIED));

    calls.openTokenError = 0;
    // A failed query after a successful open must still close the token, which the last check of
    // this test confirms.
    calls.tokenInformationError = ERROR_INVALID_HANDLE;
    token = security.tokenGroups();
    EXPECT_TRUE(token.groups.empty());
    EXPECT_EQ(token.lastError, static_cast<std::uint32_t>(ERROR_INVALID_HANDLE));

    calls.tokenInformationError = 0;
    calls.accounts.erase(calls.accounts.begin()); // Administrators cannot be named
    token = security.tokenGroups();
    EXPECT_TRUE(token.groups.empty());
    // With the Administrators account gone, tokenGroups fails with ERROR_NONE_MAPPED even though
    // the token's one SID can still be named.
    EXPECT_EQ(token.lastError, static_cast<std::uint32_t>(ERROR_NONE_MAPPED));
    // Every path above, failing or not, closed whatever token it opened.
    EXPECT_EQ(calls.openTokens, 0);
}

// Under Wine: the real calls are made and answer. Wine keeps no DACL it is given and fakes
// the token's groups, so this proves the calls, not the grant.
TEST(Win32SecuritySmoke, TheSystemsCallsAnswer) {
    test::ScratchFolder folder;
    const std::string file = folder.write("a.txt", "x");
    Win32Security security;
    // On the real system Administrators resolves to its well-known SID, S-1-5-32-544.
    EXPECT_EQ(security.lookupAccountName("Administrators"), sidOf(L"S-1-5-32-544"));
    EXPECT_TRUE(security.isDirectory(folder.path()));
    EXPECT_FALSE(security.isDirectory(file));
    EXPECT_FALSE(security.isDirectory(folder.path("missing")));
    EXPECT_EQ(security.readSecurity(folder.path("missing")), std::nullopt);
    std::optional<SecurityDescriptor> read = security.readSecurity(folder.path());
    ASSERT_TRUE(read && read->dacl);
    // Only the call's answer is checked, not whether the DACL was kept.
    EXPECT_TRUE(security.writeDacl(folder.path(), *read->dacl));
    EXPECT_FALSE(security.tokenGroups().groups.empty());
}

} // namespace
