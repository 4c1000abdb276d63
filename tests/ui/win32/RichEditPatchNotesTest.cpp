// The patch notes in a real rich edit control (Wine's, under Wine), inside a parent window
// that is never shown.
#include "ui/win32/RichEditPatchNotes.h"

#include "codec/NumberedError.h"
#include "net/InternetTransfer.h"
#include "platform/Shell.h"
#include "support/StubTransfer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <richedit.h>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

class PageTransfer : public test::StubTransfer {
public:
    std::map<std::string, std::string> pages;
    // A page whose server is silent: the transfer waits, yielding, until cancelled or two
    // seconds have passed, then answers it.
    std::string silentUrl;

    void setYield(std::function<void()> yield) override { m_yield = std::move(yield); }
    void Cancel() override { m_cancelled = true; }
    std::string OpenURL(const std::string& url) override {
        setURL(url);
        m_cancelled = false;
        if (url == silentUrl) {
            for (int waited = 0; waited < 2000 && !m_cancelled; ++waited) {
                if (m_yield)
                    m_yield();
                Sleep(1);
            }
            if (m_cancelled)
                throw NumberedError(inet_err::TransferFailed, "OpenURL", "Cancelled");
        }
        const auto page = pages.find(url);
        if (page == pages.end())
            throw NumberedError(inet_err::ConnectFailed, "OpenURL", "Cannot connect");
        return page->second;
    }
    int ResponseCode() const override { return 200; }

private:
    std::function<void()> m_yield;
    bool m_cancelled = false;
};

class RecordingShell : public Shell {
public:
    std::vector<std::string> opened;
    bool open(const std::string& file, const std::string&, const std::string&) override {
        opened.push_back(file);
        return true;
    }
};

constexpr char kUrl[] = "http://web.example/client/patchnotes/patchnotes.xml";

class RichEditPatchNotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_parent, nullptr);
        ASSERT_TRUE(view.create(m_parent, RECT{15, 15, 485, 385}, 100));
        view.setNavigateComplete([this](const std::string& url) { completed.push_back(url); });
    }
    void TearDown() override { DestroyWindow(m_parent); }

    // Navigates and runs the message loop until the view says it is done (or 5 s pass).
    void navigate(const std::string& url) {
        view.navigate(url);
        EXPECT_TRUE(completed.empty()) << "navigate must return before the page loads";
        for (int i = 0; i < 5000 && completed.empty(); ++i) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            if (completed.empty())
                Sleep(1);
        }
    }

    std::wstring text() const {
        std::wstring buffer(65536, L'\0');
        GETTEXTEX request{};
        request.cb = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        request.flags = GT_DEFAULT;
        request.codepage = 1200; // UTF-16
        const auto length =
            SendMessageW(view.richEdit(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&request),
                         reinterpret_cast<LPARAM>(buffer.data()));
        buffer.resize(static_cast<std::size_t>(length));
        return buffer;
    }

    // The character format of `word`'s first occurrence.
    CHARFORMAT2W formatOf(const std::wstring& word) const {
        const std::size_t at = text().find(word);
        EXPECT_NE(at, std::wstring::npos) << "no " << std::string(word.begin(), word.end());
        CHARRANGE range{static_cast<LONG>(at), static_cast<LONG>(at + word.size())};
        SendMessageW(view.richEdit(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        SendMessageW(view.richEdit(), EM_GETCHARFORMAT, SCF_SELECTION,
                     reinterpret_cast<LPARAM>(&format));
        return format;
    }

    LRESULT lineOf(const std::wstring& word) const {
        std::wstring shown = text();
        std::replace(shown.begin(), shown.end(), L'\v', L' ');
        const std::size_t at = shown.find(word);
        EXPECT_NE(at, std::wstring::npos);
        return SendMessageW(view.richEdit(), EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(at));
    }

    // The Linux view's look: light text of its own colour (the automatic colour would be the
    // system's window text) on the dark background, 11 pixels high, inside its padding.
    void expectNotesColours(const std::wstring& word) const {
        const CHARFORMAT2W format = formatOf(word);
        EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR);
        EXPECT_EQ(format.crTextColor, RGB(0xE4, 0xE6, 0xE9));
        EXPECT_EQ(format.yHeight, 17 * 10);
        // Setting the background answers the one it had.
        const COLORREF background = RGB(0x1B, 0x1F, 0x25);
        EXPECT_EQ(SendMessageW(view.richEdit(), EM_SETBKGNDCOLOR, 0, background), background);
        RECT client{};
        RECT text{};
        GetClientRect(view.richEdit(), &client);
        SendMessageW(view.richEdit(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        EXPECT_EQ(text.left - client.left, 12);
        EXPECT_EQ(text.top - client.top, 10);
    }

    RECT textRect() const {
        RECT text{};
        SendMessageW(view.richEdit(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        return text;
    }

    int scrollPosition() const {
        POINT position{};
        SendMessageW(view.richEdit(), EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&position));
        return position.y;
    }

    void click(const std::wstring& word) {
        const std::size_t at = text().find(word);
        ASSERT_NE(at, std::wstring::npos);
        ENLINK link{};
        link.nmhdr.hwndFrom = view.richEdit();
        link.nmhdr.code = EN_LINK;
        link.msg = WM_LBUTTONUP;
        link.chrg = {static_cast<LONG>(at), static_cast<LONG>(at + word.size())};
        SendMessageW(view.window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link));
    }

    PageTransfer inet;
    RecordingShell shell;
    RichEditPatchNotes view{inet, shell};
    std::vector<std::string> completed;

private:
    HWND m_parent = nullptr;
};

TEST_F(RichEditPatchNotesTest, ShowsTheConvertedPageWithItsFormatsAndLinks) {
    inet.pages[kUrl] =
        "<html><head><meta charset=\"utf-8\"><title>x</title></head><body>"
        "<h1>Patch 1.2</h1><p>Fixed the <b>crash</b> and <font color=\"#ff0000\">red</font>"
        " text. \xC3\xA4\xE2\x82\xAC\xE2\x98\x83</p><ul><li>One<li>Two <a href=\"/forum\">forum</a>"
        "</ul><p>a<br>b <a href=\"file:///C:/x.exe\">bad</a></p></body></html>";
    navigate(kUrl);
    ASSERT_EQ(completed, std::vector<std::string>{kUrl});

    // A line break comes back as "\v" from Windows' control and as a space from Wine's; that
    // it is one character and breaks the line is what matters.
    std::wstring shown = text();
    std::replace(shown.begin(), shown.end(), L'\v', L' ');
    EXPECT_EQ(shown, L"Patch 1.2\rFixed the crash and red text. \u00E4\u20AC\u2603\r"
                     L"\u2022\tOne\r\u2022\tTwo forum\ra b bad");
    EXPECT_EQ(lineOf(L"a b") + 1, lineOf(L"b bad"));

    const CHARFORMAT2W heading = formatOf(L"Patch");
    EXPECT_TRUE(heading.dwEffects & CFE_BOLD);
    EXPECT_EQ(heading.yHeight, 34 * 10); // twice the text's
    const CHARFORMAT2W bold = formatOf(L"crash");
    EXPECT_TRUE((bold.dwMask & CFM_BOLD) && (bold.dwEffects & CFE_BOLD));
    EXPECT_FALSE(formatOf(L"Fixed").dwEffects & CFE_BOLD);
    const CHARFORMAT2W red = formatOf(L"red");
    EXPECT_TRUE(red.dwMask & CFM_COLOR);
    EXPECT_FALSE(red.dwEffects & CFE_AUTOCOLOR);
    EXPECT_EQ(red.crTextColor, RGB(255, 0, 0));
    EXPECT_TRUE(formatOf(L"forum").dwEffects & CFE_LINK);
    expectNotesColours(L"Fixed");
    EXPECT_FALSE(formatOf(L"Two").dwEffects & CFE_LINK);

    click(L"forum");
    click(L"bad"); // a program on the disk is not opened
    EXPECT_EQ(shell.opened, std::vector<std::string>{"http://web.example/forum"});
}

TEST_F(RichEditPatchNotesTest, APageThatCannotBeFetchedSaysWhyAndStillCompletes) {
    navigate(kUrl);
    ASSERT_EQ(completed, std::vector<std::string>{kUrl});
    EXPECT_EQ(text(), L"The page cannot be displayed.\r\r"
                      L"http://web.example/client/patchnotes/patchnotes.xml\rCannot connect");
    expectNotesColours(L"Cannot");
}

// The window's messages are handled while a page is fetched: a navigation meanwhile (here from
// a timer) ends that fetch, and only the page asked for last is shown and completes.
TEST_F(RichEditPatchNotesTest, ANavigationWhileAPageIsFetchedReplacesIt) {
    static RichEditPatchNotes* viewOfTimer = nullptr;
    viewOfTimer = &view;
    inet.silentUrl = "http://web.example/silent.html";
    inet.pages[inet.silentUrl] = "<p>Old notes</p>";
    inet.pages[kUrl] = "<p>New notes</p>";
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        viewOfTimer->navigate(kUrl);
    });
    ASSERT_NE(timer, 0u);
    navigate(inet.silentUrl);
    EXPECT_EQ(completed, std::vector<std::string>{kUrl});
    EXPECT_EQ(text(), L"New notes");
}

TEST_F(RichEditPatchNotesTest, TextPageKeepsItsLinesAndOpensItsAddresses) {
    inet.pages[kUrl] = "Notes {1}\r\nsee http://web.example/x\n\xE4";
    navigate(kUrl);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(text(), L"Notes {1}\rsee http://web.example/x\r\u00E4");
    click(L"http://web.example/x");
    EXPECT_EQ(shell.opened, std::vector<std::string>{"http://web.example/x"});
    // A page that fits has no bar, and its text has the whole width.
    EXPECT_FALSE(view.scrollBar().visible());
    EXPECT_EQ(textRect().right, 470 - 12);
}

TEST_F(RichEditPatchNotesTest, ALongPageHasTheSlimBarWhichFollowsAndScrollsTheControl) {
    std::string page = "<html><body>";
    for (int i = 0; i < 80; ++i)
        page += "<p>Line " + std::to_string(i) + " of the notes</p>";
    inet.pages[kUrl] = page + "</body></html>";
    navigate(kUrl);
    ASSERT_EQ(completed.size(), 1u);
    const ScrollBarModel& bar = view.scrollBar();
    ASSERT_TRUE(bar.visible());
    // Inside the view's padding at its right; the text stops 4 pixels short of it.
    EXPECT_EQ(bar.bounds(), (PaintRect{470 - 8 - 10, 6, 10, 370 - 12}));
    EXPECT_EQ(textRect().right, bar.bounds().x - 4);
    EXPECT_EQ(bar.position(), 0);
    EXPECT_EQ(bar.handle().y, bar.groove().y);

    // The wheel over the text scrolls the control, and the handle follows.
    SendMessageW(view.richEdit(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_GT(scrollPosition(), 0);
    EXPECT_EQ(bar.position(), scrollPosition());

    // Dragging the handle scrolls the control to where the handle is.
    const PaintRect before = bar.handle();
    const int x = before.x + 2;
    const int y = before.y + 5;
    SendMessageW(view.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(view.window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y + 100));
    SendMessageW(view.window(), WM_LBUTTONUP, 0, MAKELPARAM(x, y + 100));
    EXPECT_EQ(bar.position(), scrollPosition());
    EXPECT_NEAR(bar.handle().y, before.y + 100, 2);

    // A press on the track below the handle pages down; the control's bottom puts the handle
    // at the groove's end.
    const int dragged = scrollPosition();
    const PaintRect knob = bar.handle();
    SendMessageW(view.window(), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(knob.x, knob.y + knob.height + 1));
    SendMessageW(view.window(), WM_LBUTTONUP, 0, MAKELPARAM(knob.x, knob.y + knob.height + 1));
    EXPECT_GT(scrollPosition(), dragged);
    EXPECT_LE(scrollPosition(), dragged + bar.page());
    EXPECT_EQ(bar.position(), scrollPosition());
    SendMessageW(view.richEdit(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(bar.position(), bar.maximum());
    EXPECT_EQ(bar.handle().y + bar.handle().height, bar.groove().y + bar.groove().height);

    // Held on the track, the press pages on until the handle reaches the pointer, and stops
    // when let go.
    SendMessageW(view.richEdit(), WM_VSCROLL, SB_TOP, 0);
    const int middle = bar.groove().y + bar.groove().height / 2;
    SendMessageW(view.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(knob.x, middle));
    for (int tick = 0; tick < 20; ++tick)
        SendMessageW(view.window(), WM_TIMER, 1, 0);
    EXPECT_LE(bar.handle().y, middle);
    EXPECT_GT(bar.handle().y + bar.handle().height, middle);
    EXPECT_LT(scrollPosition(), bar.maximum());
    SendMessageW(view.window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(knob.x, middle + 200));
    SendMessageW(view.window(), WM_LBUTTONUP, 0, MAKELPARAM(knob.x, middle + 200));
    const int released = scrollPosition();
    SendMessageW(view.window(), WM_TIMER, 1, 0);
    EXPECT_EQ(scrollPosition(), released);

    // So do the keys inside the control.
    SendMessageW(view.richEdit(), WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_LT(scrollPosition(), bar.maximum());
    EXPECT_EQ(bar.position(), scrollPosition());

    // A new page starts at the top.
    completed.clear();
    navigate(kUrl);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(scrollPosition(), 0);
    EXPECT_EQ(bar.position(), 0);

    // Made tall enough for the whole page, the view drops the bar and widens the text.
    MoveWindow(view.window(), 15, 15, 470, 4000, FALSE);
    EXPECT_FALSE(bar.visible());
    EXPECT_EQ(textRect().right, 470 - 12);
}

} // namespace
} // namespace velmarin
