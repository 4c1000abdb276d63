/*
 * Decides whether the application-data volume is NTFS and, if so, gives the running user's local
 * groups full access to the launcher's folders. SetFolderPermissions takes the token groups from
 * clsUsrMgnt, keeps those of the local-group kind and calls GrantFolderAccess for each folder from
 * PermissionFolders. GrantFolderAccess rebuilds the DACL without the account's old entries and
 * writes it only if every step before succeeded.
 */
#include "system/modNTFSPermissions.h"

#include <exception>
#include <optional>

namespace velmarin {

namespace {

constexpr std::size_t kAllowedAceBase = 12; // header, mask and the first word of the SID
constexpr std::string_view kLocalGroupKind = "4";

// Every field is kept, empty ones included: "Users\x1F5\x1F4" gives three fields, and a text
// without the separator gives itself as the only field.
std::vector<std::string> splitFields(const std::string& entry) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = entry.find(clsUsrMgnt::kFieldSeparator, start);
        fields.push_back(entry.substr(start, end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

} // namespace

// A sector naming both NTFS and FAT32 counts as NTFS.
std::int32_t ClassifyBootSector(std::string_view sector) {
    if (sector.find("NTFS") != std::string_view::npos)
        return volumekind::NTFS;
    if (sector.find("FAT32") != std::string_view::npos)
        return volumekind::FAT32;
    if (sector.find("FAT16") != std::string_view::npos)
        return volumekind::FAT16;
    return volumekind::Unknown;
}

std::int32_t GetVolumeFileSystem(VolumePort& volume, const std::string& path) {
    if (path.empty())
        return volumekind::Unknown;
    try {
        std::optional<std::string> sector = volume.readBootSector(path);
        // A missing read, an empty read or a read that throws all report Unknown, so the caller
        // skips the grant.
        if (!sector || sector->empty())
            return volumekind::Unknown;
        return ClassifyBootSector(*sector);
    } catch (const std::exception&) {
        return volumekind::Unknown;
    }
}

void GrantFolderAccess(SecurityPort& security, const std::string& account, const std::string& path,
                       std::uint32_t mask) {
    std::optional<Sid> sid = security.lookupAccountName(account);
    if (!sid)
        return;
    std::optional<SecurityDescriptor> descriptor = security.readSecurity(path);
    if (!descriptor || !descriptor->dacl)
        return;
    const Acl& old = *descriptor->dacl;

    // With 100 bytes in use and a 16-byte SID, the new list gets 100 + 2 × (12 + 16) − 4 = 152
    // bytes.
    std::optional<Acl> fresh =
        Acl::create(old.bytesInUse() + 2 * (kAllowedAceBase + sid->size()) - 4);
    if (!fresh)
        return;
    // An empty DACL denies everyone; it is left as the owner set it.
    if (old.entries().empty())
        return;

    std::size_t copied = 0;
    for (const Ace& entry : old.entries()) {
        // Every existing entry for the same SID is dropped, so repeated runs do not pile up
        // entries for the account.
        if (entry.sid == *sid)
            continue;
        if (!fresh->add(entry))
            return;
        ++copied;
    }
    Ace allowed{ace::AccessAllowed, 0, mask, *sid};
    if (!fresh->add(allowed))
        return;
    // The entry at index copied is the grant just added. On a folder it becomes object-inherit and
    // inherit-only, which covers files created inside. A second, container-inherit copy then
    // covers the folder itself and its subfolders.
    if (security.isDirectory(path)) {
        fresh->setFlags(copied, ace::ObjectInherit | ace::InheritOnly);
        allowed.flags = ace::ContainerInherit;
        if (!fresh->add(allowed))
            return;
    }
    security.writeDacl(path, *fresh);
}

std::vector<std::string> PermissionFolders(const FolderLayout& layout) {
    return {layout.appDataFolder,
            layout.underAppData({"Profiles"}),
            layout.underAppData({"Temp Data"}),
            layout.underAppData({"Profiles", "Default"}),
            layout.underAppData({"Profiles", "Default", "Data"}),
            layout.underAppData({"Profiles", "Default", "History"}),
            layout.underAppData({"Profiles", "Default", "Notes"}),
            layout.installPath,
            layout.underInstall({"Data"}),
            layout.underInstall({"Screenshots"})};
}

void SetFolderPermissions(const FolderLayout& layout, const ProfileStrings& profiles, LogSink& log,
                          SecurityPort& security, clsUsrMgnt& cUser) {
    // Only the exact text "True" switches the grant off; "true" or "1" do not.
    if (ReadIniValue(profiles, "Startup Options", "DisableNTFSChanges",
                     layout.globalSettingsFile()) == "True") {
        log.WriteLog("Aborting NTFS Permission changes");
        return;
    }
    std::optional<clsUsrMgnt::List> groups = cUser.Groups_List();
    if (!groups)
        return; // no token groups: nothing to grant
    std::vector<std::string> folders = PermissionFolders(layout);
    for (const std::string& entry : *groups) {
        std::vector<std::string> fields = splitFields(entry);
        // Entries with fewer than three fields, no name, or a kind other than kLocalGroupKind are
        // skipped. Each remaining group is granted on all ten folders in turn.
        if (fields.size() < 3 || fields[0].empty() || fields[2] != kLocalGroupKind)
            continue;
        for (const std::string& folder : folders)
            GrantFolderAccess(security, fields[0], folder, kGenericAll);
    }
}

} // namespace velmarin
