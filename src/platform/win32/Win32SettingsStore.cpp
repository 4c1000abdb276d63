/*
 * Stores launcher settings as REG_SZ values under HKEY_CURRENT_USER, in the key that keyPath
 * builds from the application and section names. saveSetting creates the key as needed and writes
 * the value with its terminating NUL. getSetting first asks for the value's size, then reads it,
 * and returns the caller's default on any failure.
 */
#include "platform/win32/Win32SettingsStore.h"

#include "platform/win32/Win32Text.h"

#include <vector>
#include <windows.h>

namespace velmarin {

std::string Win32SettingsStore::keyPath(const std::string& application,
                                        const std::string& section) {
    // If either name is empty the result is "", and both callers treat that as failure, so nothing
    // is read from or written to the shared parent key.
    if (application.empty() || section.empty())
        return {};
    // For example, application "Launcher" and section "Options" give Software\VB and VBA Program
    // Settings\Launcher\Options.
    return "Software\\VB and VBA Program Settings\\" + application + "\\" + section;
}

bool Win32SettingsStore::saveSetting(const std::string& application, const std::string& section,
                                     const std::string& key, const std::string& value) {
    const std::string path = keyPath(application, section);
    if (path.empty())
        return false;
    HKEY opened = nullptr;
    // Creates each missing key on the path and opens the key for setting values only; a key that
    // already exists is opened as it is.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, wideText(path).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened,
                          nullptr) != ERROR_SUCCESS)
        return false;
    const std::wstring data = wideText(value);
    // The size counts the terminating NUL, as REG_SZ expects: "abc" is 4 units of 2 bytes, so 8
    // bytes.
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    // The key is closed before the status is checked, so a failed write does not leave it open.
    const LSTATUS status = ::RegSetValueExW(opened, wideText(key).c_str(), 0, REG_SZ,
                                            reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    ::RegCloseKey(opened);
    return status == ERROR_SUCCESS;
}

std::string Win32SettingsStore::getSetting(const std::string& application,
                                           const std::string& section, const std::string& key,
                                           const std::string& defaultValue) const {
    const std::string path = keyPath(application, section);
    if (path.empty())
        return defaultValue;
    const std::wstring subKey = wideText(path);
    const std::wstring name = wideText(key);
    DWORD bytes = 0;
    // This first call passes no buffer and only learns the value's size in bytes, terminator
    // included. A missing key or value, or a value not of type REG_SZ, returns the default.
    if (::RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                       nullptr, &bytes) != ERROR_SUCCESS)
        return defaultValue;
    // The buffer is one unit longer than the reported size: 8 bytes become 5 wchar_t, so 10 bytes
    // are offered and the text ends in a NUL even if the stored one is missing.
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    // If the value changed size between the two calls, this read fails and the default is
    // returned.
    if (::RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                       data.data(), &bytes) != ERROR_SUCCESS)
        return defaultValue;
    return ansiText(data.data());
}

} // namespace velmarin
