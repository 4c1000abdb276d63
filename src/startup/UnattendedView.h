#pragma once

#include "platform/Pause.h"
#include "platform/ProgramExit.h"
#include "startup/StoredControl.h"
#include "startup/frmMainHandlers.h"
#include "startup/frmMainView.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

namespace velmarin {

// "[<title>] <text>" with every line break of the text (CR LF, lone CR or LF) shown as "\n".
std::string unattendedLine(const std::string& title, const std::string& text);

// frmMain without a screen and without a user: message boxes go to standard error and take
// their default answer, the window's events run from a queue, and where the window would wait
// for a user the program ends with status 2.
class UnattendedView : public frmMainView {
public:
    // Unattended mode raises the timer, navigate-complete, launch and password OK events itself.
    using Handlers = frmMainHandlers;

    static constexpr int kNothingLeftStatus = exit_status::NothingLeftToDo;
    // How often the same Yes/No question is answered Yes before it is answered No.
    static constexpr int kYesAnswersPerQuestion = 5;

    // `staffPassword` is typed into the password frame once, the first time it is shown.
    UnattendedView(std::ostream& errors, ProgramExit& exit, Pause& pause,
                   std::optional<std::string> staffPassword);

    void setHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    // Runs the queued events until none is left, then ends the program; does not return.
    void run();

    MsgResult MsgBox(const std::string& prompt, int style, const std::string& title) override;
    void setCaption(const std::string& title) override { m_caption = title; }
    const std::string& caption() const { return m_caption; }

    LabelControl& lblCheckProgress() override { return m_lblCheckProgress; }
    ProgressBarControl& picCheckProgress() override { return m_picCheckProgress; }
    LabelControl& lblDlPatchProgress() override { return m_lblDlPatchProgress; }
    ProgressBarControl& picDlPatches() override { return m_picDlPatches; }
    ButtonControl& cmdCancel() override { return m_cmdCancel; }
    PictureButtonControl& cmdLaunchVm() override { return m_cmdLaunchVm; }
    WebViewControl& webPatchNotes() override { return m_webPatchNotes; }
    FrameControl& fmePatchNotesLoading() override { return m_fmePatchNotesLoading; }
    LabelControl& lblServerSelect(int index) override;
    FrameControl& fmePassword() override { return m_fmePassword; }
    TextBoxControl& txtPassword() override { return m_txtPassword; }
    ButtonControl& cmdPasswordOK() override { return m_cmdPasswordOK; }
    LabelControl& lblClosePassword() override { return m_lblClosePassword; }
    TextBoxControl& txtWtf() override { return m_txtWtf; }
    TextBoxControl& txtDebug() override { return m_txtDebug; }
    TimerControl& tmrConnect() override { return m_tmrConnect; }

private:
    void changed(const std::string& control, const std::string& property, const std::string& value);
    StoredControl control(const std::string& name, bool visible = true);

    std::ostream& m_errors;
    ProgramExit& m_exit;
    Pause& m_pause;
    std::optional<std::string> m_staffPassword;
    Handlers m_handlers;
    std::deque<std::function<void()>> m_events;
    std::map<std::string, int> m_questionsAsked;
    bool m_launchPressed = false;
    bool m_timerQueued = false;
    std::string m_caption;

    StoredControl m_lblCheckProgress, m_picCheckProgress, m_lblDlPatchProgress, m_picDlPatches,
        m_cmdCancel, m_cmdLaunchVm, m_webPatchNotes, m_fmePatchNotesLoading, m_lblServerSelect0,
        m_lblServerSelect1, m_lblServerSelect2, m_fmePassword, m_txtPassword, m_cmdPasswordOK,
        m_lblClosePassword, m_txtWtf, m_txtDebug, m_tmrConnect;
};

} // namespace velmarin
