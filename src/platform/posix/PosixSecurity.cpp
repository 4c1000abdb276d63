/*
 * Implements the security port without access-control lists. Looking up names, reading security
 * and writing a DACL all fail. Directories are recognised with stat. The token's groups come from
 * the group database, or else from the process's own group ids.
 */
#include "platform/posix/PosixSecurity.h"

#include "platform/posix/PosixAccounts.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarin {

namespace {
// Every group of the group database is local to the machine: the platform's "alias" kind.
constexpr std::int32_t kLocalGroup = 4;
} // namespace

std::optional<Sid> PosixSecurity::lookupAccountName(const std::string&) {
    return std::nullopt;
}

std::optional<SecurityDescriptor> PosixSecurity::readSecurity(const std::string&) {
    return std::nullopt;
}

bool PosixSecurity::writeDacl(const std::string&, const Acl&) {
    return false;
}

bool PosixSecurity::isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TokenGroups PosixSecurity::tokenGroups() {
    TokenGroups result;
    std::vector<gid_t> gids;
    if (std::optional<accounts::User> user = accounts::userById(::geteuid())) {
        gids = accounts::groupsOf(*user);
    } else {
        // An account missing from the database still has the groups of its process.
        gids.push_back(::getegid());
        // Called with 0, getgroups only returns the count; the second call may return fewer
        // groups, so its count is checked again.
        int count = ::getgroups(0, nullptr);
        if (count > 0) {
            std::vector<gid_t> more(static_cast<std::size_t>(count));
            count = ::getgroups(count, more.data());
            if (count > 0)
                gids.insert(gids.end(), more.begin(), more.begin() + count);
        }
    }
    for (gid_t gid : gids) {
        std::optional<accounts::Group> group = accounts::groupById(gid);
        // A gid that has no group entry is still listed, with an empty name.
        result.groups.push_back(TokenGroup{group ? group->name : std::string(),
                                           static_cast<std::uint32_t>(gid), kLocalGroup});
    }
    // An empty list reports the current errno as its error code.
    if (result.groups.empty())
        result.lastError = static_cast<std::uint32_t>(errno);
    return result;
}

} // namespace velmarin
