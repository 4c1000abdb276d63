#include "platform/win32/Win32Shell.h"

#include "platform/win32/Win32Text.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace velmarin {

bool Win32Shell::open(const std::string& file, const std::string& parameters,
                      const std::string& workingFolder) {
    const std::wstring wideFile = wideText(file);
    const std::wstring wideParameters = wideText(parameters);
    const std::wstring wideFolder = wideText(workingFolder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: the launcher may end right after the call, before an asynchronous start.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = wideFile.c_str();
    info.lpParameters = parameters.empty() ? nullptr : wideParameters.c_str();
    info.lpDirectory = workingFolder.empty() ? nullptr : wideFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) != FALSE;
}

} // namespace velmarin
