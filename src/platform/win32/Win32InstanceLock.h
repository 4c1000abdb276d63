#pragma once

#include "platform/InstanceLock.h"

#include <string>

namespace velmarin {

// A named mutex keyed by the executable's path (case folded, as Windows compares paths). The
// system drops it when the process ends in any way, so a crashed launcher never blocks the
// next start. A claim that fails is asked again on the next call.
class Win32InstanceLock : public InstanceLock {
public:
    explicit Win32InstanceLock(std::string executablePath);
    ~Win32InstanceLock() override;
    Win32InstanceLock(const Win32InstanceLock&) = delete;
    Win32InstanceLock& operator=(const Win32InstanceLock&) = delete;

    bool anotherInstanceRunning() override;
    // The mutex's name: backslashes are not allowed in it.
    static std::string mutexName(const std::string& executablePath);

private:
    std::string m_executablePath;
    void* m_mutex = nullptr;
};

} // namespace velmarin
