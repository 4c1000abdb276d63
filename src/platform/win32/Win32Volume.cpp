/*
 * Reads the first sector of the volume behind a path's drive letter by opening its raw device. It
 * gives nothing when the path has no drive letter or when the open or the read fails.
 */
#include "platform/win32/Win32Volume.h"

#include "platform/win32/Win32Text.h"

#include <cctype>
#include <windows.h>

namespace velmarin {

std::string Win32Volume::deviceOf(const std::string& path) {
    if (path.empty() || !std::isalpha(static_cast<unsigned char>(path[0])))
        return {};
    // For "C:\Games" this gives \\.\C:, and for "d" it gives \\.\d:; the letter keeps its case.
    return std::string("\\\\.\\") + path[0] + ':';
}

std::optional<std::string> Win32Volume::readBootSector(const std::string& path) {
    const std::string device = deviceOf(path);
    if (device.empty())
        return std::nullopt;
    // The volume stays usable by everyone else while we read.
    const HANDLE volume =
        ::CreateFileW(wideText(device).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Raw volume reads must be whole sectors.
    char sector[512];
    DWORD got = 0;
    const BOOL read = ::ReadFile(volume, sector, sizeof sector, &got, nullptr);
    ::CloseHandle(volume);
    if (!read)
        return std::nullopt;
    // `got` may be less than 512, so the string holds only the bytes actually read.
    return std::string(sector, got);
}

} // namespace velmarin
