#pragma once

#include <string>

namespace velmarin {

// Style bits of a message box, as the classic message-box call takes them: one button set
// plus one icon.
namespace mb {
constexpr int OKOnly = 0;
constexpr int OKCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int ButtonMask = 0x0F;
constexpr int IconMask = 0xF0;
} // namespace mb

// The button a message box was closed with.
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Asks the user: shows a prompt with a style (buttons and icon) and a title, and returns the
// pressed button. The window shows a dialog; unattended mode and tests answer on their own.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual MsgResult MsgBox(const std::string& prompt, int style, const std::string& title) = 0;
};

} // namespace velmarin
