/*
 * Small platform services, each wrapping one or two calls: the user's local date and time, a
 * sleep, an immediate process exit, the common application-data folder and the free space on a
 * path's volume.
 */
#include "platform/win32/Win32SmallAdapters.h"

#include "platform/win32/Win32Text.h"

#include <cstdio>
// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace velmarin {

std::string Win32Clock::localDateTimeText() const {
    // Both buffers are zero-filled, so a failed format leaves that part empty rather than holding
    // garbage.
    wchar_t date[128] = {};
    wchar_t time[128] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, 128);
    return ansiText(date) + " " + ansiText(time);
}

// A negative duration becomes a sleep of 0 milliseconds.
void Win32Pause::pause(int milliseconds) {
    ::Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}

void Win32ProgramExit::endProgram(int status) {
    // Flushes every open C output stream so that buffered text is out before the process ends.
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(status));
}

std::string Win32Folders::commonAppData() const {
    PWSTR path = nullptr;
    std::string folder;
    // The path is freed whether or not the call succeeded; on failure the result stays "".
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        folder = ansiText(path);
    ::CoTaskMemFree(path);
    return folder;
}

double Win32DiskSpace::freeBytes(const std::string& path) const {
    ULARGE_INTEGER available{};
    // An empty path and a failed call both give 0, the same result as a full volume.
    if (path.empty() ||
        !::GetDiskFreeSpaceExW(wideText(path).c_str(), &available, nullptr, nullptr))
        return 0;
    return static_cast<double>(available.QuadPart);
}

} // namespace velmarin
