#pragma once

#include "platform/win32/Win32MessageBoxes.h"
#include "startup/frmMainHandlers.h"
#include "startup/frmMainView.h"
#include "ui/paint/PaintPlan.h"
#include "ui/win32/Win32PatchNotes.h"

#include <memory>
#include <string>

#include <windows.h>

namespace velmarin {

// The launcher's window on Windows: frmMain as a Win32 window. Labels are windowless and
// drawn by the panel they sit on; the progress bars, the flat buttons, the launch button and
// the panels are child windows, the password box an edit control. Positions come in twips.
// Its events reach the logic through one frmMainHandlers; the logic drives the controls
// through frmMainView.
class Win32frmMain final : public frmMainView {
public:
    // The window is made hidden; show() shows it. `showBox` replaces MessageBoxW (tests).
    explicit Win32frmMain(Win32PatchNotes& webPatchNotes,
                          Win32MessageBoxes::ShowBox showBox = nullptr);
    ~Win32frmMain() override;
    Win32frmMain(const Win32frmMain&) = delete;
    Win32frmMain& operator=(const Win32frmMain&) = delete;

    void setHandlers(frmMainHandlers handlers);
    HWND hwnd() const;
    void show();
    // Runs the message loop until the window is gone.
    static void runMessageLoop();
    // One pass over the waiting messages (a download's yield).
    static void pumpMessages();

    // A control by its name ("lblServerSelect(1)", "cmdCancel", "fmePassword", ...): its place
    // in pixels, relative to the window's client area, and the window that draws it.
    PaintRect placeOf(const std::string& name) const;
    HWND windowOf(const std::string& name) const;

    MsgResult MsgBox(const std::string& prompt, int style, const std::string& title) override;
    void setCaption(const std::string& title) override;

    LabelControl& lblCheckProgress() override;
    ProgressBarControl& picCheckProgress() override;
    LabelControl& lblDlPatchProgress() override;
    ProgressBarControl& picDlPatches() override;
    ButtonControl& cmdCancel() override;
    PictureButtonControl& cmdLaunchVm() override;
    WebViewControl& webPatchNotes() override;
    FrameControl& fmePatchNotesLoading() override;
    LabelControl& lblServerSelect(int index) override;
    FrameControl& fmePassword() override;
    TextBoxControl& txtPassword() override;
    ButtonControl& cmdPasswordOK() override;
    LabelControl& lblClosePassword() override;
    TextBoxControl& txtWtf() override;
    TextBoxControl& txtDebug() override;
    TimerControl& tmrConnect() override;

    struct Parts;

private:
    std::unique_ptr<Parts> m_parts;
};

} // namespace velmarin
