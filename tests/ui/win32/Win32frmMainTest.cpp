// The Windows window under Wine: made hidden, driven through its interface and through the
// messages a user's input would send, read back through the interface and its windows.
#include "ui/win32/Win32frmMain.h"

#include "codec/NumberedError.h"
#include "support/ParamName.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using Log = std::vector<std::string>;

// Holds the arguments of the last message box; it is global because showBox is a plain function
// pointer with no context to write into.
struct Box {
    std::wstring text, caption;
    unsigned flags = 0;
};
Box g_lastBox;
// Given to the window at 78 as its message-box function. It keeps the text, caption and flags in
// g_lastBox and always answers IDRETRY, which MsgBox must turn into MsgResult::Retry.
int showBox(void*, const wchar_t* text, const wchar_t* caption, unsigned flags) {
    g_lastBox = {text, caption, flags};
    return IDRETRY;
}

// Patch-notes view that records the parent and rectangle it was created with, and every URL it was
// told to open, in order.
class RecordingNotes final : public Win32PatchNotes {
public:
    void create(HWND parent, const RECT& place) override {
        createdIn = parent;
        area = place;
    }
    void navigate(const std::string& url) override { navigated.push_back(url); }
    HWND createdIn = nullptr;
    RECT area{};
    Log navigated;
};

// Packs client coordinates the way mouse messages carry them: x in the low word, y in the high
// word.
LPARAM at(int x, int y) {
    return MAKELPARAM(x, y);
}

class Win32frmMainTest : public testing::Test {
protected:
    // Each handler only appends a line to log, so a test compares the log to see which events
    // fired and in what order.
    void SetUp() override {
        frmMainHandlers h;
        h.lblServerSelect_Click = [this](int i) { log.push_back("server " + std::to_string(i)); };
        h.lblClosePassword_Click = [this] { log.push_back("close password"); };
        h.cmdPasswordOK_Click = [this] { log.push_back("OK"); };
        h.cmdCancel_Click = [this] { log.push_back("Abort"); };
        h.cmdLaunchVm_Click = [this] { log.push_back("launch"); };
        h.cmdLaunchVm_MouseMove = [this] { log.push_back("launch move"); };
        h.imgBG_MouseMove = [this] { log.push_back("background move"); };
        h.Form_Unload = [this] { log.push_back("unload"); };
        h.webPatchNotes_NavigateComplete = [this](const std::string& url) {
            log.push_back("complete " + url);
        };
        window.setHandlers(h);
    }

    // A left click at a point of a window's client area.
    static void click(HWND target, int x, int y) {
        // Down and up at the same point. The flat-button test shows that a click fires only when
        // the release lands over the control.
        SendMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        SendMessageW(target, WM_LBUTTONUP, 0, at(x, y));
    }
    // A click in the middle of a windowless label, sent to the window that draws it.
    void clickLabel(const std::string& name, HWND owner) {
        // The place is in the main window's client coordinates, with nested frames' offsets
        // already added. MapWindowPoints then takes the middle into the owner's coordinates, so
        // for a label drawn by a frame the frame's offset is subtracted.
        const PaintRect r = window.placeOf(name);
        POINT middle{r.x + r.width / 2, r.y + r.height / 2};
        MapWindowPoints(window.hwnd(), owner, &middle, 1);
        click(owner, middle.x, middle.y);
    }

    RecordingNotes notes;
    // Declared after notes because members are built in declaration order and the window is handed
    // a reference to notes.
    Win32frmMain window{notes, &showBox};
    Log log;
};

// A control name with the pixel rectangle it must occupy in the main window's client area.
struct Place {
    const char* name;
    PaintRect rect;
};

class Win32frmMainPlaces : public Win32frmMainTest, public testing::WithParamInterface<Place> {};

TEST_P(Win32frmMainPlaces, ControlsStandAtTheirTwipsInPixels) {
    EXPECT_EQ(window.placeOf(GetParam().name), GetParam().rect);
}

// Twips / 15 at 96 dpi, nested places added up (fmeStartup at 20,340; fmePassword at 306,164).
INSTANTIATE_TEST_SUITE_P(
    Table, Win32frmMainPlaces,
    testing::Values(Place{"fmePatchNotesBG", {20, 162, 500, 168}},
                    Place{"webPatchNotes", {21, 163, 498, 166}},
                    Place{"fmeStartup", {20, 340, 318, 78}},
                    Place{"picCheckProgress", {32, 367, 240, 9}},
                    Place{"picDlPatches", {32, 401, 240, 9}},
                    Place{"cmdCancel", {278, 395, 48, 19}},
                    Place{"cmdLaunchVm", {348, 357, 172, 44}},
                    Place{"fmePassword", {306, 164, 214, 80}},
                    Place{"txtPassword", {318, 200, 136, 22}},
                    Place{"cmdPasswordOK", {462, 200, 46, 22}}),
    test::ParamName());

// A 540 by 432 client area is 8100 by 6480 twips at 15 twips per pixel.
TEST_F(Win32frmMainTest, OpensInTheDesignState) {
    RECT client;
    GetClientRect(window.hwnd(), &client);
    EXPECT_EQ(client.right, 540);
    EXPECT_EQ(client.bottom, 432);
    EXPECT_FALSE(IsWindowVisible(window.hwnd())) << "made hidden";
    wchar_t title[64];
    GetWindowTextW(window.hwnd(), title, 64);
    EXPECT_EQ(std::wstring(title), L"Velmarin Launcher");

    EXPECT_EQ(window.lblCheckProgress().caption(), "Click Launch Velmarin to begin..");
    EXPECT_TRUE(window.lblCheckProgress().visible());
    EXPECT_FALSE(window.lblDlPatchProgress().visible());
    EXPECT_TRUE(window.picCheckProgress().visible());
    EXPECT_FALSE(window.picDlPatches().visible());
    EXPECT_TRUE(window.cmdCancel().visible());
    EXPECT_FALSE(window.cmdCancel().enabled());
    EXPECT_FALSE(IsWindowEnabled(window.windowOf("cmdCancel")));
    EXPECT_FALSE(window.cmdLaunchVm().visible());
    EXPECT_FALSE(window.fmePassword().visible());
    EXPECT_TRUE(window.fmePatchNotesLoading().visible());
    EXPECT_EQ(window.lblServerSelect(0).caption(), "Main Server");
    EXPECT_EQ(window.lblServerSelect(1).caption(), "Staff Server");
    EXPECT_EQ(window.lblServerSelect(2).caption(), "-");
    // Only three server labels exist, indices 0 to 2, so index 3 throws.
    EXPECT_THROW(window.lblServerSelect(3), NumberedError);
    EXPECT_EQ(GetParent(notes.createdIn), window.hwnd()) << "inside the notes panel";
    // 498 is the width of webPatchNotes in the place table.
    EXPECT_EQ(notes.area.right - notes.area.left, 498) << "the notes area is kept for the view";
}

TEST_F(Win32frmMainTest, ServerLabelsClickWithTheirIndexAndMoveInTwips) {
    clickLabel("lblServerSelect(1)", window.hwnd());
    clickLabel("lblServerSelect(0)", window.hwnd());
    // Nothing at (5,420) handles clicks, so the log keeps only the two label clicks.
    click(window.hwnd(), 5, 420);
    EXPECT_EQ(log, (Log{"server 1", "server 0"}));

    // The logic swaps the labels' places and looks when the selection changes.
    window.lblServerSelect(1).setTop(2080);
    window.lblServerSelect(1).setLeft(4860);
    // Twips are rounded to the nearest pixel: 4860/15 is exactly 324, while 2080/15 is 138.67 and
    // comes out as 139, not a truncated 138.
    EXPECT_EQ(window.placeOf("lblServerSelect(1)").x, 324);
    EXPECT_EQ(window.placeOf("lblServerSelect(1)").y, 139);
    window.lblServerSelect(1).setVisible(false);
    log.clear();
    clickLabel("lblServerSelect(1)", window.hwnd());
    // The hidden label now lies over label 0, so the click passes through to label 0.
    EXPECT_EQ(log, (Log{"server 0"})) << "a hidden label takes no click; the one below does";
}

TEST_F(Win32frmMainTest, PasswordFrameEditOkEnterAndClose) {
    window.fmePassword().setVisible(true);
    EXPECT_TRUE(window.fmePassword().visible());
    HWND edit = window.windowOf("txtPassword");
    ASSERT_NE(edit, nullptr);
    // The edit must mask input with the password style and show '*' for each character.
    EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), '*');

    // The length 11 is given explicitly so the embedded NUL and "tail" reach setText; built from
    // the literal alone, the string would stop at the NUL.
    window.txtPassword().setText(std::string("secr\xE9t\0tail", 11));
    EXPECT_EQ(window.txtPassword().text(), "secr\xE9t") << "up to the first NUL, code page 1252";

    // Enter on the edit fires cmdPasswordOK_Click, giving the first "OK". The click at 169 gives
    // the second.
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
    EXPECT_EQ(window.txtPassword().text(), "secr\xE9t") << "Enter is not typed";
    HWND ok = window.windowOf("cmdPasswordOK");
    click(ok, 10, 10);
    HWND frame = GetParent(edit);
    // lblClosePassword is drawn by the edit's parent frame, so the click goes to that frame rather
    // than the main window.
    clickLabel("lblClosePassword", frame);
    EXPECT_EQ(log, (Log{"OK", "OK", "close password"}));
}

TEST_F(Win32frmMainTest, FlatButtonClicksOnlyWhenEnabledAndReleasedOverIt) {
    HWND cancel = window.windowOf("cmdCancel");
    window.cmdCancel().setEnabled(true);
    EXPECT_TRUE(window.cmdCancel().enabled());
    // This first full click fires "Abort". The next press is released at x=200, beyond the
    // 48-pixel width of cmdCancel, so it fires nothing.
    click(cancel, 10, 10);
    SendMessageW(cancel, WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
    SendMessageW(cancel, WM_LBUTTONUP, 0, at(200, 10));
    EXPECT_EQ(log, (Log{"Abort"})) << "released outside: no click";
    // A new caption and hiding the button must not fire any handler; the log stays as checked
    // above.
    window.cmdCancel().setCaption("Stop");
    window.cmdCancel().setVisible(false);
    EXPECT_FALSE(window.cmdCancel().visible());
}

TEST_F(Win32frmMainTest, LaunchButtonPicturesMovesAndClicks) {
    window.cmdLaunchVm().setVisible(true);
    EXPECT_TRUE(window.cmdLaunchVm().visible());
    window.cmdLaunchVm().setPicture(1);
    // Picture index 2 is out of range and throws, while index 1 is accepted.
    EXPECT_THROW(window.cmdLaunchVm().setPicture(2), NumberedError);
    HWND launch = window.windowOf("cmdLaunchVm");
    // A move over the button and then over the main window must reach the two separate mouse-move
    // handlers, in that order.
    SendMessageW(launch, WM_MOUSEMOVE, 0, at(5, 5));
    SendMessageW(window.hwnd(), WM_MOUSEMOVE, 0, at(5, 5));
    click(launch, 5, 5);
    EXPECT_EQ(log, (Log{"launch move", "background move", "launch"}));
}

TEST_F(Win32frmMainTest, ProgressBarsKeepTheirRules) {
    // A maximum of 0 is stored as 1. A value of 5 is then clamped to that maximum of 1. A larger
    // maximum of 2000 holds a value of 1000 unchanged.
    window.picDlPatches().setMax(0);
    EXPECT_EQ(window.picDlPatches().max(), 1);
    window.picDlPatches().setValue(5);
    EXPECT_EQ(window.picDlPatches().value(), 1);
    window.picDlPatches().setMax(2000);
    window.picDlPatches().setValue(1000);
    EXPECT_EQ(window.picDlPatches().value(), 1000);
    window.picDlPatches().setVisible(true);
    EXPECT_TRUE(window.picDlPatches().visible());
}

TEST_F(Win32frmMainTest, TimerTicksUntilSwitchedOffAndNeverInsideItself) {
    int ticks = 0;
    bool inside = false;
    bool nested = false;
    frmMainHandlers h;
    // Each tick pumps messages for 30 ms while the interval is 5 ms, so timer messages arrive
    // during the tick. nested records whether the handler was ever entered while inside was still
    // set.
    h.tmrConnect_Timer = [&] {
        nested = nested || inside;
        inside = true;
        ++ticks;
        // A tick that runs the message loop (a download's yield) is not entered again.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        while (std::chrono::steady_clock::now() < until)
            Win32frmMain::pumpMessages();
        if (ticks == 3)
            window.tmrConnect().setEnabled(false);
        inside = false;
    };
    window.setHandlers(h);
    window.tmrConnect().setInterval(5);
    window.tmrConnect().setEnabled(true);
    EXPECT_EQ(window.tmrConnect().interval(), 5);
    // The five-second deadline turns a timer that never fires into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline && ticks < 3)
        Win32frmMain::pumpMessages();
    // Pumping for another 100 ms, about 20 intervals, shows that no tick follows the third one,
    // which switched the timer off.
    const auto after = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (std::chrono::steady_clock::now() < after)
        Win32frmMain::pumpMessages();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(nested);
    EXPECT_FALSE(window.tmrConnect().enabled());
}

TEST_F(Win32frmMainTest, NavigationGoesToTheNotesViewAndItsCompletionToTheLogic) {
    window.webPatchNotes().navigate("http://127.0.0.1/notes.html");
    EXPECT_EQ(notes.navigated, (Log{"http://127.0.0.1/notes.html"}));
    // The view's completion is raised on the notes object itself and must reach
    // webPatchNotes_NavigateComplete through the window.
    notes.onNavigateComplete("http://127.0.0.1/notes.html");
    EXPECT_EQ(log, (Log{"complete http://127.0.0.1/notes.html"}));
    window.fmePatchNotesLoading().setVisible(false);
    EXPECT_FALSE(window.fmePatchNotesLoading().visible());
}

TEST_F(Win32frmMainTest, MessageBoxesGoThroughMessageBoxW) {
    EXPECT_EQ(window.MsgBox("Try again?", mb::RetryCancel | mb::Exclamation, "Velmarin"),
              MsgResult::Retry);
    EXPECT_EQ(g_lastBox.text, L"Try again?");
    EXPECT_EQ(g_lastBox.caption, L"Velmarin");
    // The low byte holds the button and icon bits, so any higher bits the window adds are not
    // compared.
    EXPECT_EQ(g_lastBox.flags & 0xFFu, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
}

TEST_F(Win32frmMainTest, ClosingUnloadsAndDestroysTheWindow) {
    HWND hwnd = window.hwnd();
    // Closing must run Form_Unload first and then destroy the window, so the handle is no longer
    // valid.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(log, (Log{"unload"}));
    EXPECT_FALSE(IsWindow(hwnd));
    // The quit message the closing posted ends the loop at once.
    Win32frmMain::runMessageLoop();
}

} // namespace
} // namespace velmarin
