#include "platform/win32/Win32InstanceLock.h"

#include "codec/TextCompare.h"
#include "platform/win32/Win32Text.h"

#include <algorithm>
#include <utility>
#include <windows.h>

namespace velmarin {

Win32InstanceLock::Win32InstanceLock(std::string executablePath)
    : m_executablePath(std::move(executablePath)) {}

Win32InstanceLock::~Win32InstanceLock() {
    if (m_mutex)
        ::CloseHandle(m_mutex);
}

std::string Win32InstanceLock::mutexName(const std::string& executablePath) {
    std::string name = "Local\\Velmarin " + lowerCase(executablePath);
    std::replace(name.begin() + 6, name.end(), '\\', '/');
    return name;
}

bool Win32InstanceLock::anotherInstanceRunning() {
    if (m_mutex)
        return false; // claimed by this process
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, wideText(mutexName(m_executablePath)).c_str());
    if (!mutex)
        return false; // an unusable name must not keep the launcher from starting
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        // Not ours: holding the handle would keep the name alive after the other one ends.
        ::CloseHandle(mutex);
        return true;
    }
    m_mutex = mutex;
    return false;
}

} // namespace velmarin
