/*
 * Declares the recording window used by startup tests. Public vectors let a test inspect every
 * call and every message box, and a deque scripts the message-box answers. Each control accessor
 * returns one StoredControl from a fixed position in m_controls, which the constructor fills.
 */
#pragma once

#include "startup/StoredControl.h"
#include "startup/frmMainView.h"

#include <deque>
#include <string>
#include <vector>

namespace velmarin::test {

// A window that records every call as "control.Property=value" (message boxes as
// "MsgBox[title] prompt") and answers message boxes from a script, else with their default
// button.
class RecordingView : public frmMainView {
public:
    // One message box as shown; style holds the combined mb flags.
    struct Box {
        std::string prompt;
        int style;
        std::string title;
    };

    RecordingView();

    // Every call in order, message boxes included, so tests can check the order across controls.
    std::vector<std::string> calls;
    std::vector<Box> boxes;
    // Consumed front first, one answer per MsgBox; when empty, the default button answers.
    std::deque<MsgResult> answers;

    MsgResult MsgBox(const std::string& prompt, int style, const std::string& title) override;
    void setCaption(const std::string& title) override;

    LabelControl& lblCheckProgress() override { return m_controls[0]; }
    ProgressBarControl& picCheckProgress() override { return m_controls[1]; }
    LabelControl& lblDlPatchProgress() override { return m_controls[2]; }
    ProgressBarControl& picDlPatches() override { return m_controls[3]; }
    ButtonControl& cmdCancel() override { return m_controls[4]; }
    PictureButtonControl& cmdLaunchVm() override { return m_controls[5]; }
    WebViewControl& webPatchNotes() override { return m_controls[6]; }
    FrameControl& fmePatchNotesLoading() override { return m_controls[7]; }
    // Only 0 to 2 are valid; any other index throws out_of_range.
    LabelControl& lblServerSelect(int index) override;
    FrameControl& fmePassword() override { return m_controls[11]; }
    TextBoxControl& txtPassword() override { return m_controls[12]; }
    ButtonControl& cmdPasswordOK() override { return m_controls[13]; }
    LabelControl& lblClosePassword() override { return m_controls[14]; }
    TextBoxControl& txtWtf() override { return m_controls[15]; }
    TextBoxControl& txtDebug() override { return m_controls[16]; }
    TimerControl& tmrConnect() override { return m_controls[17]; }

private:
    // Eighteen controls, one per name in the constructor, at indices 0 to 17. Only the constructor
    // adds to this vector.
    std::vector<StoredControl> m_controls;
};

} // namespace velmarin::test
