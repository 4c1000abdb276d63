#pragma once

#include "platform/InstanceLock.h"

#include <string>

namespace velmarin {

// flock on a lock file named after the executable's path. The kernel drops the lock when the
// process ends in any way, so a crashed launcher never blocks the next start.
class PosixInstanceLock : public InstanceLock {
public:
    // The lock files live in `lockFolder`; by default $XDG_RUNTIME_DIR, else the temporary
    // folder.
    explicit PosixInstanceLock(std::string executablePath, std::string lockFolder = {});
    ~PosixInstanceLock() override;
    PosixInstanceLock(const PosixInstanceLock&) = delete;
    PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

    bool anotherInstanceRunning() override;
    std::string lockFilePath() const;

private:
    std::string m_executablePath;
    std::string m_lockFolder;
    int m_fd = -1;
};

} // namespace velmarin
