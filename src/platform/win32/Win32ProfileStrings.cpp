/*
 * Reads and writes profile strings through the wide calls, converting every text at the boundary
 * in both directions.
 */
#include "platform/win32/Win32ProfileStrings.h"

#include "platform/win32/Win32Text.h"

#include <vector>
#include <windows.h>

namespace velmarin {

std::string Win32ProfileStrings::getString(const std::string& section, const std::string& key,
                                           const std::string& defaultValue, const std::string& file,
                                           std::size_t bufferSize) const {
    // A zero size returns empty text without calling the system.
    if (bufferSize == 0)
        return {};
    std::vector<wchar_t> buffer(bufferSize, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(
        wideText(section).c_str(), wideText(key).c_str(), wideText(defaultValue).c_str(),
        buffer.data(), static_cast<DWORD>(bufferSize), wideText(file).c_str());
    // The length excludes the terminating NUL; a value longer than the buffer comes back cut to
    // fit.
    return ansiText(std::wstring(buffer.data(), length));
}

bool Win32ProfileStrings::writeString(const std::string& section, const std::string& key,
                                      const std::string& value, const std::string& file) {
    return ::WritePrivateProfileStringW(wideText(section).c_str(), wideText(key).c_str(),
                                        wideText(value).c_str(), wideText(file).c_str()) != FALSE;
}

} // namespace velmarin
