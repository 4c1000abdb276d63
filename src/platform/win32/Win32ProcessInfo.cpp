/*
 * Names the running executable from GetModuleFileNameW, read once at construction, and splits that
 * path into its folder and its bare name.
 */
#include "platform/win32/Win32ProcessInfo.h"

#include "platform/win32/Win32Text.h"

#include <vector>
#include <windows.h>

namespace velmarin {
namespace {

std::string moduleFileName() {
    // The call cuts a long path without saying so except through the length: grow until it
    // fits.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
        // Sizes tried run 260, 520 and onward up to 16640; a path longer than that, or a failing
        // call, gives an empty string.
        std::vector<wchar_t> buffer(size, L'\0');
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return {};
        // A length equal to the size means the path was cut, so the next, larger size is tried.
        if (length < size)
            return ansiText(std::wstring(buffer.data(), length));
    }
    return {};
}

} // namespace

Win32ProcessInfo::Win32ProcessInfo(OwnVersion version)
    : m_path(moduleFileName()), m_version(version) {}

std::string Win32ProcessInfo::installPath() const {
    // Example: "C:\App\run.exe" gives "C:\App" here and "run" from baseName; a path with no
    // separator gives an empty folder.
    const std::size_t cut = m_path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : m_path.substr(0, cut);
}

std::string Win32ProcessInfo::baseName() const {
    const std::size_t cut = m_path.find_last_of("\\/");
    std::string name = cut == std::string::npos ? m_path : m_path.substr(cut + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace velmarin
