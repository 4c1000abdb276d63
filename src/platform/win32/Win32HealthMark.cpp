/*
 * Writes this process's id to the file named by the kHealthMarkVariable environment variable,
 * through a sibling ".partial" file renamed over the mark, so the mark never holds a half-written
 * id. The variable is then removed from this process's environment.
 */
#include "platform/win32/Win32HealthMark.h"

#include "platform/win32/Win32Text.h"

#include <string>
#include <windows.h>

namespace velmarin {

void Win32HealthMark::markHealthy() {
    const std::wstring variable = wideText(kHealthMarkVariable);
    wchar_t named[MAX_PATH * 2] = {};
    const DWORD length = ::GetEnvironmentVariableW(variable.c_str(), named, MAX_PATH * 2);
    // Zero means the variable is unset or empty; a value too long for the buffer makes the call
    // report a size at least as large as the buffer.
    if (length == 0 || length >= MAX_PATH * 2)
        return;
    ::SetEnvironmentVariableW(variable.c_str(), nullptr);
    const std::wstring mark(named, length);
    const std::wstring partial = mark + L".partial";
    const HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string id = std::to_string(::GetCurrentProcessId());
    DWORD put = 0;
    const bool written =
        ::WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &put, nullptr) &&
        put == id.size();
    ::CloseHandle(file);
    // A short write or a failed rename deletes the partial file instead of leaving it beside the
    // mark.
    if (!written || !::MoveFileExW(partial.c_str(), mark.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ::DeleteFileW(partial.c_str());
}

} // namespace velmarin
