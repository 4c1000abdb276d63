#pragma once

#include "platform/MessageBoxes.h"

#include <string>

namespace velmarin {

// The MessageBoxW call's flags for a classic message-box style: its buttons, its icon and its
// default button pass through unchanged (the classic values are Windows' own); the box comes
// to the foreground, as the launcher may have no window of its own yet.
unsigned messageBoxFlags(int style);
// The classic answer to MessageBoxW's result. A box that could not be shown (0) answers with
// the button that changes nothing: Cancel or No where the box has one, else Abort or OK.
MsgResult msgResultOfBox(int result, int style);

// Message boxes through MessageBoxW, texts crossing in code page 1252. An empty title is the
// program's name, as the classic box shows it.
class Win32MessageBoxes : public MessageBoxes {
public:
    // The MessageBoxW call itself (owner window, text, caption, flags); tests put their own.
    using ShowBox = int (*)(void* owner, const wchar_t* text, const wchar_t* caption,
                            unsigned flags);

    explicit Win32MessageBoxes(std::string programName, ShowBox show = nullptr);

    MsgResult MsgBox(const std::string& prompt, int style, const std::string& title) override;

private:
    std::string m_programName;
    ShowBox m_show;
};

} // namespace velmarin
