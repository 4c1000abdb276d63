/*
 * Runs the main window with no screen and no user. Every control reports its changes to changed(),
 * which turns the few that need an answer into queued events: timer switched on, page navigated,
 * launch button shown, password frame shown. run() drains that queue in order, and each event may
 * queue more. Once the queue is empty, the program ends. Message boxes are written as one line to
 * the error stream and answered without waiting.
 */
#include "startup/UnattendedView.h"

#include "codec/NumberedError.h"

namespace velmarin {

// Title "T" and text "a\r\nb\rc" give "[T] a\nb\nc", where each \n is a backslash and an n; a CR
// LF pair counts as one break.
std::string unattendedLine(const std::string& title, const std::string& text) {
    std::string line = "[" + title + "] ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            line += "\\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    return line;
}

// The listener captures `this`, so the control reports to this view and must not outlive it.
StoredControl UnattendedView::control(const std::string& name, bool visible) {
    return StoredControl(
        name,
        [this](const std::string& c, const std::string& p, const std::string& v) {
            changed(c, p, v);
        },
        visible);
}

UnattendedView::UnattendedView(std::ostream& errors, ProgramExit& exit, Pause& pause,
                               std::optional<std::string> staffPassword)
    : m_errors(errors), m_exit(exit), m_pause(pause), m_staffPassword(std::move(staffPassword)),
      m_lblCheckProgress(control("lblCheckProgress")),
      m_picCheckProgress(control("picCheckProgress")),
      m_lblDlPatchProgress(control("lblDlPatchProgress", false)),
      m_picDlPatches(control("picDlPatches", false)), m_cmdCancel(control("cmdCancel", false)),
      m_cmdLaunchVm(control("cmdLaunchVm", false)), m_webPatchNotes(control("webPatchNotes")),
      m_fmePatchNotesLoading(control("fmePatchNotesLoading")),
      m_lblServerSelect0(control("lblServerSelect(0)")),
      m_lblServerSelect1(control("lblServerSelect(1)")),
      m_lblServerSelect2(control("lblServerSelect(2)")),
      m_fmePassword(control("fmePassword", false)), m_txtPassword(control("txtPassword")),
      m_cmdPasswordOK(control("cmdPasswordOK")), m_lblClosePassword(control("lblClosePassword")),
      m_txtWtf(control("txtWtf", false)), m_txtDebug(control("txtDebug", false)),
      m_tmrConnect(control("tmrConnect")) {
    // These captions also pass through changed(), which ignores labels, so construction queues no
    // event.
    m_lblCheckProgress.setCaption("Click Launch Velmarin to begin..");
    m_lblDlPatchProgress.setCaption("Downloading - ...");
}

LabelControl& UnattendedView::lblServerSelect(int index) {
    switch (index) {
    case 0:
        return m_lblServerSelect0;
    case 1:
        return m_lblServerSelect1;
    case 2:
        return m_lblServerSelect2;
    default:
        // Any index other than 0, 1 or 2 raises the subscript-out-of-range error, as an array of
        // three would.
        throw NumberedError::runtime(err::SubscriptOutOfRange, "lblServerSelect");
    }
}

MsgResult UnattendedView::MsgBox(const std::string& prompt, int style, const std::string& title) {
    m_errors << unattendedLine(title, prompt) << std::endl;
    // Only Yes/No boxes are counted, keyed by title and prompt together; the NUL keeps "ab"+"c"
    // apart from "a"+"bc". The first five askings take the default button, and the sixth and later
    // get No.
    if ((style & mb::ButtonMask) == mb::YesNo &&
        ++m_questionsAsked[title + '\0' + prompt] > kYesAnswersPerQuestion)
        return MsgResult::No; // a retry question that keeps coming back: give up on it
    return defaultButton(style);
}

void UnattendedView::changed(const std::string& control, const std::string& property,
                             const std::string& value) {
    const bool shown = property == "Visible" && value == "True";
    // m_timerQueued keeps at most one tick in the queue, however often the timer is switched on.
    if (control == "tmrConnect" && property == "Enabled" && value == "True" && !m_timerQueued) {
        m_timerQueued = true;
        m_events.push_back([this] {
            // Cleared first, so that the re-arm below, or a handler switching the timer on again,
            // can queue the next tick.
            m_timerQueued = false;
            // A timer switched off while its tick waited in the queue does not fire.
            if (!m_tmrConnect.enabled())
                return;
            // Waits one interval before each tick, as the real timer would.
            m_pause.pause(m_tmrConnect.interval());
            if (m_handlers.tmrConnect_Timer)
                m_handlers.tmrConnect_Timer();
            if (m_tmrConnect.enabled()) // a timer fires until it is switched off
                changed("tmrConnect", "Enabled", "True");
        });
    } else if (control == "webPatchNotes" && property == "Navigate") {
        // The URL is copied into the event, because the reference parameter does not outlive this
        // call.
        m_events.push_back([this, value] {
            if (m_handlers.webPatchNotes_NavigateComplete)
                m_handlers.webPatchNotes_NavigateComplete(value);
        });
    } else if (control == "cmdLaunchVm" && shown && !m_launchPressed) {
        // The launch click is queued once for the whole run, even if the button is shown again.
        m_launchPressed = true;
        m_events.push_back([this] {
            // Skipped if the button was hidden again before the event ran.
            if (m_cmdLaunchVm.visible() && m_handlers.cmdLaunchVm_Click)
                m_handlers.cmdLaunchVm_Click();
        });
    } else if (control == "fmePassword" && shown && m_staffPassword) {
        // The password is taken and cleared, so it is typed only the first time the frame shows;
        // later showings queue nothing.
        const std::string password = *m_staffPassword;
        m_staffPassword.reset();
        m_events.push_back([this, password] {
            m_txtPassword.setText(password);
            if (m_handlers.cmdPasswordOK_Click)
                m_handlers.cmdPasswordOK_Click();
        });
    }
}

void UnattendedView::run() {
    while (!m_events.empty()) {
        // Moved out and popped before it runs, since the event may push new events onto the same
        // deque.
        auto event = std::move(m_events.front());
        m_events.pop_front();
        event();
    }
    m_errors << unattendedLine("Velmarin Launcher", "Nothing left to do without a user")
             << std::endl;
    m_exit.endProgram(kNothingLeftStatus);
}

} // namespace velmarin
