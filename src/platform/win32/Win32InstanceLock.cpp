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
    if (!m_mutex) {
        m_mutex = ::CreateMutexW(nullptr, FALSE, wideText(mutexName(m_executablePath)).c_str());
        m_another = m_mutex && ::GetLastError() == ERROR_ALREADY_EXISTS;
    }
    return m_another;
}

} // namespace velmarin
