/*
 * Opens, writes and closes registry keys through the wide calls, passing each key around as the
 * port's RegKey number and returning the system's own status codes.
 */
#include "platform/win32/Win32Registry.h"

#include "platform/win32/Win32RootKey.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>

namespace velmarin {
namespace {

HKEY handleOf(RegKey key) {
    return reinterpret_cast<HKEY>(key);
}

} // namespace

std::int32_t Win32Registry::openKey(std::uint32_t root, const std::string& subKey, RegKey& key) {
    // A failed open leaves key at 0, so the caller never keeps a stale handle.
    key = 0;
    HKEY opened = nullptr;
    const LSTATUS status = ::RegOpenKeyExW(rootKeyOf(root), wideText(subKey).c_str(), 0,
                                           KEY_QUERY_VALUE | KEY_SET_VALUE, &opened);
    if (status == ERROR_SUCCESS)
        key = reinterpret_cast<RegKey>(opened);
    return status;
}

std::int32_t Win32Registry::setValue(RegKey key, const std::string& name, std::uint32_t type,
                                     const std::string& data) {
    // Example: "ab" is stored as three wide characters, 6 bytes, counting the NUL.
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Text values are stored wide, with their terminating NUL.
        const std::wstring text = wideText(data);
        return ::RegSetValueExW(handleOf(key), wideText(name).c_str(), 0, type,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // Every other type is stored byte for byte as given.
    return ::RegSetValueExW(handleOf(key), wideText(name).c_str(), 0, type,
                            reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size()));
}

std::int32_t Win32Registry::closeKey(RegKey key) {
    return ::RegCloseKey(handleOf(key));
}

} // namespace velmarin
