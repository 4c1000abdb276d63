/*
 * Bridges the port's security model and the Win32 structures through a replaceable set of system
 * calls. Reading a file's DACL copies each entry into the port's Acl, keeping its bytes from the
 * SID on whole; writing builds a fresh ACL from those entries in order. Account lookups and the
 * token's group list each size their buffer with a first call, then fill it with a second.
 * Failures show as an empty optional, false, or a lastError in the TokenGroups result.
 */
#include "platform/win32/Win32Security.h"

#include "platform/win32/Win32SecurityCalls.h"
#include "platform/win32/Win32Text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace velmarin {
namespace {

constexpr DWORD kTokenRead = STANDARD_RIGHTS_READ | TOKEN_QUERY; // 0x20008
constexpr std::size_t kAceSidOffset = 8;                         // header and mask
constexpr std::size_t kFirstNameBuffer = 256;

// A buffer that the platform's structures (ACL, SID, TOKEN_GROUPS) may be laid out in.
class AlignedBytes {
public:
    // The size is rounded up to whole 8-byte words: 13 bytes become 2 words, 16 bytes.
    explicit AlignedBytes(std::size_t size) : m_words((size + 7) / 8) {}
    void* data() { return m_words.data(); }

private:
    std::vector<std::uint64_t> m_words;
};

// Closes the token when it goes out of scope, on every return path.
class TokenHandle {
public:
    TokenHandle(Win32SecurityCalls& calls, HANDLE handle) : m_calls(calls), m_handle(handle) {}
    ~TokenHandle() { m_calls.closeHandle(m_handle); }
    TokenHandle(const TokenHandle&) = delete;
    TokenHandle& operator=(const TokenHandle&) = delete;

private:
    Win32SecurityCalls& m_calls;
    HANDLE m_handle;
};

// The DACL as the port's model: its capacity and each entry's header, mask and the bytes
// from the SID on (kept whole, so an entry of any type is copied back unchanged).
std::optional<Acl> aclModel(PACL acl) {
    ACL_SIZE_INFORMATION size{};
    if (!::GetAclInformation(acl, &size, sizeof size, AclSizeInformation))
        return std::nullopt;
    // The model's capacity is the whole ACL, bytes in use and bytes free, so writing it back keeps
    // the same room.
    std::optional<Acl> model = Acl::create(size.AclBytesInUse + size.AclBytesFree);
    if (!model)
        return std::nullopt;
    for (DWORD i = 0; i < size.AceCount; ++i) {
        LPVOID entry = nullptr;
        if (!::GetAce(acl, i, &entry))
            return std::nullopt;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        const auto* bytes = static_cast<const std::uint8_t*>(entry);
        // An entry shorter than its header and mask cannot hold a SID and rejects the whole ACL.
        if (header->AceSize < kAceSidOffset)
            return std::nullopt;
        Ace ace{header->AceType, header->AceFlags, 0,
                Sid(bytes + kAceSidOffset, bytes + header->AceSize)};
        // The mask sits right after the 4-byte header and is copied bytewise, needing no
        // alignment.
        std::memcpy(&ace.mask, bytes + sizeof(ACE_HEADER), sizeof ace.mask);
        if (!model->add(std::move(ace)))
            return std::nullopt;
    }
    return model;
}

// Lays out an entry as aclModel read it: header with the entry's size, mask at byte 4, SID bytes
// from byte 8.
std::vector<std::uint8_t> aceBytes(const Ace& entry) {
    std::vector<std::uint8_t> bytes(entry.size());
    ACE_HEADER header{entry.type, entry.flags, static_cast<WORD>(entry.size())};
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, &entry.mask, sizeof entry.mask);
    std::memcpy(bytes.data() + kAceSidOffset, entry.sid.data(), entry.sid.size());
    return bytes;
}

std::uint32_t lastSubAuthority(PSID sid) {
    if (!::IsValidSid(sid))
        return 0;
    const UCHAR count = *::GetSidSubAuthorityCount(sid);
    // Example: S-1-5-32-544 gives 544; an invalid SID, or one with no subauthorities, gives 0.
    return count == 0 ? 0 : *::GetSidSubAuthority(sid, count - 1u);
}

struct AccountName {
    std::string name;
    SID_NAME_USE use{};
};

// LookupAccountSidW into buffers grown to the sizes a first attempt reports.
std::optional<AccountName> accountNameOf(Win32SecurityCalls& calls, PSID sid) {
    std::vector<wchar_t> name(kFirstNameBuffer);
    std::vector<wchar_t> domain(kFirstNameBuffer);
    // A second attempt uses the reported sizes plus one, never shrinking a buffer; a failure other
    // than a too-small buffer, or a second failure, gives none. The domain is read but not
    // returned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD domainSize = static_cast<DWORD>(domain.size());
        SID_NAME_USE use{};
        if (calls.lookupAccountSid(sid, name.data(), &nameSize, domain.data(), &domainSize, &use)) {
            // The last slot is forced to NUL so the name is always terminated.
            name.back() = L'\0';
            return AccountName{ansiText(name.data()), use};
        }
        if (calls.lastError() != ERROR_INSUFFICIENT_BUFFER)
            return std::nullopt;
        name.assign(std::max<std::size_t>(nameSize + 1u, name.size()), L'\0');
        domain.assign(std::max<std::size_t>(domainSize + 1u, domain.size()), L'\0');
    }
    return std::nullopt;
}

} // namespace

// Uses the real system calls, owned by this object.
Win32Security::Win32Security()
    : m_own(std::make_unique<Win32SystemSecurityCalls>()), m_calls(*m_own) {}

// Borrows the caller's calls, which must outlive this object.
Win32Security::Win32Security(Win32SecurityCalls& calls) : m_calls(calls) {}

Win32Security::~Win32Security() = default;

std::optional<Sid> Win32Security::lookupAccountName(const std::string& account) {
    const std::wstring name = wideText(account);
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use{};
    // The first call learns the sizes only.
    if (!m_calls.lookupAccountName(name.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use) &&
        m_calls.lastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    // A first call that reports no SID size names no account.
    if (sidSize == 0)
        return std::nullopt;
    AlignedBytes sid(sidSize);
    std::vector<wchar_t> domain(domainSize + 1u);
    if (!m_calls.lookupAccountName(name.c_str(), sid.data(), &sidSize, domain.data(), &domainSize,
                                   &use) ||
        !::IsValidSid(sid.data()))
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(sid.data());
    // The result holds exactly the SID's own length, not the buffer's rounded size.
    return Sid(bytes, bytes + ::GetLengthSid(sid.data()));
}

std::optional<SecurityDescriptor> Win32Security::readSecurity(const std::string& path) {
    const std::wstring file = wideText(path);
    DWORD needed = 0;
    // This first call only learns the needed size; its own result is not checked.
    m_calls.getFileSecurity(file.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0)
        return std::nullopt;
    AlignedBytes descriptor(needed);
    if (!m_calls.getFileSecurity(file.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                                 &needed) ||
        !::IsValidSecurityDescriptor(descriptor.data()))
        return std::nullopt;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted))
        return std::nullopt;
    // A null DACL (everyone may do anything) counts as none, as a missing one does.
    if (!present || !dacl)
        return SecurityDescriptor{};
    std::optional<Acl> model = aclModel(dacl);
    if (!model)
        return std::nullopt;
    return SecurityDescriptor{std::move(model)};
}

bool Win32Security::writeDacl(const std::string& path, const Acl& dacl) {
    // The ACL is built in a buffer of the model's capacity, so the entries must fit in it or
    // AddAce fails.
    AlignedBytes buffer(dacl.capacity());
    auto* acl = static_cast<PACL>(buffer.data());
    if (!::InitializeAcl(acl, static_cast<DWORD>(dacl.capacity()), ACL_REVISION))
        return false;
    for (const Ace& entry : dacl.entries()) {
        if (entry.size() > Acl::kMaxSize)
            return false;
        std::vector<std::uint8_t> bytes = aceBytes(entry);
        // MAXDWORD appends each entry at the end, keeping the model's order.
        if (!::AddAce(acl, ACL_REVISION, MAXDWORD, bytes.data(), static_cast<DWORD>(bytes.size())))
            return false;
    }
    // The descriptor carries only the DACL, and only the DACL is written, so the owner and other
    // parts of the file's security stay as they are.
    SECURITY_DESCRIPTOR descriptor{};
    if (!::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE))
        return false;
    return m_calls.setFileSecurity(wideText(path).c_str(), DACL_SECURITY_INFORMATION,
                                   &descriptor) != FALSE;
}

bool Win32Security::isDirectory(const std::string& path) {
    const DWORD attributes = m_calls.getFileAttributes(wideText(path).c_str());
    // A path whose attributes cannot be read counts as not a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

TokenGroups Win32Security::tokenGroups() {
    TokenGroups result;
    HANDLE token = nullptr;
    if (!m_calls.openProcessToken(kTokenRead, &token)) {
        result.lastError = m_calls.lastError();
        return result;
    }
    const TokenHandle closer(m_calls, token);
    // Asked for the size first; the buffer is as large as the token needs, however many
    // groups it holds.
    DWORD needed = 0;
    // With no buffer, the call must fail for lack of room; succeeding, failing otherwise, or
    // reporting less than a TOKEN_GROUPS is an error.
    if (m_calls.getTokenInformation(token, ::TokenGroups, nullptr, 0, &needed) ||
        m_calls.lastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(TOKEN_GROUPS)) {
        result.lastError = m_calls.lastError();
        return result;
    }
    AlignedBytes buffer(needed);
    if (!m_calls.getTokenInformation(token, ::TokenGroups, buffer.data(), needed, &needed)) {
        result.lastError = m_calls.lastError();
        return result;
    }
    // A system that cannot name its own Administrators group names nothing reliably.
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD administratorsSize = sizeof administrators;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators,
                              &administratorsSize) ||
        !accountNameOf(m_calls, administrators)) {
        result.lastError = m_calls.lastError();
        return result;
    }
    const auto* groups = static_cast<const TOKEN_GROUPS*>(buffer.data());
    // The count is also bounded by what the buffer can hold. Example with 64-bit layout: 200 bytes
    // give (200 - 8) / 16 = 12 entries at most.
    const std::size_t room = (needed - offsetof(TOKEN_GROUPS, Groups)) / sizeof(SID_AND_ATTRIBUTES);
    for (DWORD i = 0; i < groups->GroupCount && i < room; ++i) {
        PSID sid = groups->Groups[i].Sid;
        std::optional<AccountName> named = accountNameOf(m_calls, sid);
        // A group whose name cannot be looked up is kept with an empty name and a use of 0.
        result.groups.push_back(TokenGroup{named ? named->name : std::string(),
                                           lastSubAuthority(sid),
                                           named ? static_cast<std::int32_t>(named->use) : 0});
    }
    // An empty list carries the last error, so the caller can tell why.
    if (result.groups.empty())
        result.lastError = m_calls.lastError();
    return result;
}

} // namespace velmarin
