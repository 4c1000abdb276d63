#pragma once

#include "platform/LogSink.h"
#include "platform/ProfileStrings.h"
#include "platform/SecurityPort.h"
#include "platform/VolumePort.h"
#include "system/FolderLayout.h"
#include "system/clsUsrMgnt.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// File-system kinds of a volume.
namespace volumekind {
constexpr std::int32_t Unknown = 0;
constexpr std::int32_t NTFS = 1;
constexpr std::int32_t FAT32 = 2;
constexpr std::int32_t FAT16 = 3;
} // namespace volumekind

// Generic-all: full access to the object.
constexpr std::uint32_t kGenericAll = 0x10000000;

// The kind named anywhere in a boot sector, looked for in the order NTFS, FAT32, FAT16.
std::int32_t ClassifyBootSector(std::string_view sector);

// The file-system kind of the volume that holds `path`; Unknown when it cannot be read.
std::int32_t GetVolumeFileSystem(VolumePort& volume, const std::string& path);

// Gives `account` `mask` on one object, replacing the account's earlier entries; on a folder
// also for the folders and files created in it later. Every failure leaves the object as it
// was, silently.
void GrantFolderAccess(SecurityPort& security, const std::string& account, const std::string& path,
                       std::uint32_t mask);

// The ten folders the grant opens, in the order it walks them.
std::vector<std::string> PermissionFolders(const FolderLayout& layout);

// Gives every local group of the running user full access to the launcher's folders, unless
// the global settings switch it off.
void SetFolderPermissions(const FolderLayout& layout, const ProfileStrings& profiles, LogSink& log,
                          SecurityPort& security, clsUsrMgnt& cUser);

} // namespace velmarin
