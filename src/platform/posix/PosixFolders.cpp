/*
 * Resolves the per-user data folder from an absolute XDG_DATA_HOME or HOME, trims trailing slashes
 * and creates it owner-only; empty when no absolute base exists or creation fails.
 */
#include "platform/posix/PosixFolders.h"

#include "platform/posix/PosixFiles.h"

namespace velmarin {

std::string PosixFolders::commonAppData() const {
    std::string folder = environmentValue("XDG_DATA_HOME");
    if (folder.empty() || folder.front() != '/') { // relative values are invalid by XDG rules
        const std::string home = environmentValue("HOME");
        if (home.empty() || home.front() != '/')
            return {};
        folder = home + "/.local/share";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return createFolders(folder, 0700) ? folder : std::string();
}

} // namespace velmarin
