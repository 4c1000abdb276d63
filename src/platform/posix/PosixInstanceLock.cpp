#include "platform/posix/PosixInstanceLock.h"

#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace velmarin {
namespace {

std::string pathKey(const std::string& path) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string defaultLockFolder() {
    std::string folder = environmentValue("XDG_RUNTIME_DIR");
    if (!folder.empty())
        return folder;
    std::error_code ec;
    folder = std::filesystem::temp_directory_path(ec).string();
    return ec ? "/tmp" : folder;
}

} // namespace

PosixInstanceLock::PosixInstanceLock(std::string executablePath, std::string lockFolder)
    : m_executablePath(std::move(executablePath)),
      m_lockFolder(lockFolder.empty() ? defaultLockFolder() : std::move(lockFolder)) {}

PosixInstanceLock::~PosixInstanceLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string PosixInstanceLock::lockFilePath() const {
    // The user id keeps users of a shared temporary folder from blocking each other.
    return m_lockFolder + "/Velmarin-" + std::to_string(::getuid()) + "-" +
           pathKey(m_executablePath) + ".lock";
}

bool PosixInstanceLock::anotherInstanceRunning() {
    if (m_fd >= 0)
        return false;
    // O_CLOEXEC: the game client that the launcher starts must not inherit the lock, or the
    // next launcher would see the client as a running launcher. O_NOFOLLOW: a link planted in
    // a shared temporary folder is not followed.
    const int fd = ::open(lockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false; // an unusable lock folder must not keep the launcher from starting
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }
    m_fd = fd;
    return false;
}

} // namespace velmarin
