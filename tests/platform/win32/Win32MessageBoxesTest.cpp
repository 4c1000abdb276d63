/*
 * Tests how classic message-box style numbers turn into Win32 MB_ flags, how button results turn
 * back into MsgResult, and what answer comes when no box could be shown. It also checks that
 * Win32MessageBoxes converts 1252 text to wide text and shows it through an injected function in
 * place of MessageBoxW. The global ShownBox records the last call and supplies the answer that the
 * function returns.
 */
#include "platform/win32/Win32MessageBoxes.h"

#include <string>
#include <windows.h>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

// A modal box cannot be clicked in a test: this stands in for MessageBoxW, records what it
// was handed and answers with `answer`.
struct ShownBox {
    std::wstring text;
    std::wstring caption;
    unsigned flags = 0;
    int answer = IDOK;
};
// Shared by every call of the fake; each test sets answer before it calls.
ShownBox shown;

// Has the parameter shape of MessageBoxW, with void* for the owner window, so it can be injected
// in its place.
int fakeMessageBoxW(void*, const wchar_t* text, const wchar_t* caption, unsigned flags) {
    shown.text = text;
    shown.caption = caption;
    shown.flags = flags;
    return shown.answer;
}

TEST(Win32MessageBoxes, ClassicStylesBecomeTheMessageBoxFlags) {
    struct Case {
        int style;
        unsigned flags;
    };
    const Case cases[] = {
        {mb::OKOnly, MB_OK},
        {mb::OKOnly | mb::Critical, MB_OK | MB_ICONERROR},
        {mb::OKCancel | mb::Exclamation, MB_OKCANCEL | MB_ICONWARNING},
        {mb::AbortRetryIgnore, MB_ABORTRETRYIGNORE},
        {mb::YesNoCancel | mb::Question, MB_YESNOCANCEL | MB_ICONQUESTION},
        {mb::YesNo | mb::Information, MB_YESNO | MB_ICONINFORMATION},
        {mb::RetryCancel | mb::Critical, MB_RETRYCANCEL | MB_ICONERROR},
        {mb::YesNo | mb::Question | 256, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
        // Bits the launcher never means (system modal, help button) are not passed on.
        {mb::OKOnly | 4096 | 16384, MB_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(messageBoxFlags(c.style), c.flags | MB_SETFOREGROUND) << "style " << c.style;
}

TEST(Win32MessageBoxes, EveryButtonAnswersAsItsClassicResult) {
    struct Case {
        int result;
        MsgResult answer;
    };
    const Case cases[] = {{IDOK, MsgResult::OK},         {IDCANCEL, MsgResult::Cancel},
                          {IDABORT, MsgResult::Abort},   {IDRETRY, MsgResult::Retry},
                          {IDIGNORE, MsgResult::Ignore}, {IDYES, MsgResult::Yes},
                          {IDNO, MsgResult::No}};
    for (const Case& c : cases)
        EXPECT_EQ(msgResultOfBox(c.result, mb::YesNoCancel), c.answer) << "result " << c.result;
}

// A box Windows could not show must not count as a Yes to a question such as "retry?".
TEST(Win32MessageBoxes, ABoxThatCouldNotBeShownChangesNothing) {
    struct Case {
        int style;
        MsgResult answer;
    };
    const Case cases[] = {{mb::OKOnly, MsgResult::OK},
                          {mb::OKCancel, MsgResult::Cancel},
                          {mb::AbortRetryIgnore, MsgResult::Abort},
                          {mb::YesNoCancel | mb::Question, MsgResult::Cancel},
                          {mb::YesNo | mb::Exclamation, MsgResult::No},
                          {mb::RetryCancel, MsgResult::Cancel}};
    for (const Case& c : cases)
        EXPECT_EQ(msgResultOfBox(0, c.style), c.answer) << "style " << c.style;
}

TEST(Win32MessageBoxes, TextsCrossInCodePage1252AndAnEmptyTitleIsTheProgramsName) {
    Win32MessageBoxes boxes("Velmarin", fakeMessageBoxW);
    shown.answer = IDNO;
    EXPECT_EQ(boxes.MsgBox("Caf\xE9 \x80 5\r\nRetry?", mb::YesNo | mb::Exclamation, "File in use"),
              MsgResult::No);
    // In code page 1252, byte 0xE9 becomes U+00E9 and byte 0x80 becomes U+20AC; CRLF passes
    // unchanged.
    EXPECT_EQ(shown.text, L"Caf\u00E9 \u20AC 5\r\nRetry?");
    EXPECT_EQ(shown.caption, L"File in use");
    // Exclamation becomes MB_ICONWARNING.
    EXPECT_EQ(shown.flags, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND));

    shown.answer = IDOK;
    EXPECT_EQ(boxes.MsgBox("Done", mb::OKOnly, ""), MsgResult::OK);
    // An empty title is replaced by the name given to the constructor.
    EXPECT_EQ(shown.caption, L"Velmarin");
}

} // namespace
} // namespace velmarin
