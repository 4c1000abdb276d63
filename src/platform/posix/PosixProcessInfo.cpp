/*
 * Reads this process's executable path from /proc/self/exe once, at construction, and derives from
 * it the install folder and the name without its extension. A failed or overlong read leaves the
 * path empty, which both methods handle.
 */
#include "platform/posix/PosixProcessInfo.h"

#include <unistd.h>

#include <climits>

namespace velmarin {
namespace {

std::string ownExecutable() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A link that fills the whole buffer may have been cut short, so it counts as a failure.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

} // namespace

PosixProcessInfo::PosixProcessInfo(OwnVersion version)
    : m_path(ownExecutable()), m_version(version) {}

std::string PosixProcessInfo::installPath() const {
    const std::size_t slash = m_path.rfind('/');
    if (slash == std::string::npos)
        return "."; // without /proc: the current folder, never the file-system root
    return slash == 0 ? "/" : m_path.substr(0, slash);
}

std::string PosixProcessInfo::baseName() const {
    // Without a slash, npos + 1 wraps to 0, so the whole path is kept.
    std::string name = m_path.substr(m_path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace velmarin
