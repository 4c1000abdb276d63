/*
 * Converts between the launcher's single-byte text and UTF-16 through the fixed code page 1252,
 * whatever the system's ANSI code page is.
 */
#include "platform/win32/Win32Text.h"

#include <cwchar>
#include <windows.h>

namespace velmarin {

namespace {
constexpr UINT kAnsiCodePage = 1252;
}

std::wstring wideText(const std::string& ansi) {
    if (ansi.empty())
        return {};
    const int length = static_cast<int>(ansi.size());
    // The result is sized to the input because each byte yields one unit; a failed conversion
    // returns 0, which gives an empty result.
    std::wstring wide(ansi.size(), L'\0');
    // Every byte maps to exactly one UTF-16 unit in 1252 (the five unassigned bytes too).
    const int made = ::MultiByteToWideChar(kAnsiCodePage, 0, ansi.data(), length, wide.data(),
                                           static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(made > 0 ? made : 0));
    return wide;
}

std::string ansiText(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    // The length is measured first, then the text is converted into a string of exactly that size;
    // a failed measurement gives "".
    const int needed =
        ::WideCharToMultiByte(kAnsiCodePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string ansi(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(kAnsiCodePage, 0, wide.data(), length, ansi.data(), needed, nullptr,
                          nullptr);
    return ansi;
}

std::string ansiText(const wchar_t* wide) {
    // A null pointer gives "" instead of reaching wcslen.
    return wide ? ansiText(std::wstring(wide, std::wcslen(wide))) : std::string();
}

} // namespace velmarin
