/*
 * Turns classic message-box styles into MessageBoxW flags and MessageBoxW's result back into a
 * classic answer. The box is shown through a replaceable function, MessageBoxW unless another is
 * given, with no owner window.
 */
#include "platform/win32/Win32MessageBoxes.h"

#include "platform/win32/Win32Text.h"

#include <utility>
#include <windows.h>

namespace velmarin {

namespace {

constexpr int kDefaultButtonMask = 0x300; // the classic default-button bits, MB_DEFMASK

int showWithMessageBoxW(void* owner, const wchar_t* text, const wchar_t* caption, unsigned flags) {
    return ::MessageBoxW(static_cast<HWND>(owner), text, caption, flags);
}

} // namespace

unsigned messageBoxFlags(int style) {
    // Only the button, icon and default-button bits of the style survive; every other bit is
    // dropped.
    const int kept = style & (mb::ButtonMask | mb::IconMask | kDefaultButtonMask);
    return static_cast<unsigned>(kept) | MB_SETFOREGROUND;
}

// The classic results are Windows' own button numbers.
static_assert(static_cast<int>(MsgResult::OK) == IDOK && static_cast<int>(MsgResult::No) == IDNO &&
              IDNO - IDOK == 6);

MsgResult msgResultOfBox(int result, int style) {
    // IDOK (1) through IDNO (7) pass through as they are. Anything else, such as 0 for a box that
    // was not shown, falls to the style's button that changes nothing. Example: YesNo with a
    // result of 0 answers No.
    if (result >= IDOK && result <= IDNO)
        return static_cast<MsgResult>(result);
    switch (style & mb::ButtonMask) {
    case mb::OKCancel:
    case mb::YesNoCancel:
    case mb::RetryCancel:
        return MsgResult::Cancel;
    case mb::YesNo:
        return MsgResult::No;
    case mb::AbortRetryIgnore:
        return MsgResult::Abort;
    default:
        return MsgResult::OK;
    }
}

Win32MessageBoxes::Win32MessageBoxes(std::string programName, ShowBox show)
    : m_programName(std::move(programName)), m_show(show ? show : showWithMessageBoxW) {}

MsgResult Win32MessageBoxes::MsgBox(const std::string& prompt, int style,
                                    const std::string& title) {
    const std::wstring text = wideText(prompt);
    const std::wstring caption = wideText(title.empty() ? m_programName : title);
    return msgResultOfBox(m_show(nullptr, text.c_str(), caption.c_str(), messageBoxFlags(style)),
                          style);
}

} // namespace velmarin
