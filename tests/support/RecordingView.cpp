/*
 * Implements the recording window. The constructor builds the stored controls in the order the
 * header's accessors index them, and each control reports its property sets into calls. Message
 * boxes are logged to both boxes and calls, then answered from the script.
 */
#include "RecordingView.h"

#include <stdexcept>

namespace velmarin::test {

RecordingView::RecordingView() {
    // Every stored control shares this callback, so a property set appears as
    // "control.Property=value".
    const auto record = [this](const std::string& control, const std::string& property,
                               const std::string& value) {
        calls.push_back(control + "." + property + "=" + value);
    };
    // The order is load-bearing: positions must match the fixed indices in the header, with the
    // three server labels at 8 to 10.
    for (const char* name :
         {"lblCheckProgress", "picCheckProgress", "lblDlPatchProgress", "picDlPatches", "cmdCancel",
          "cmdLaunchVm", "webPatchNotes", "fmePatchNotesLoading", "lblServerSelect(0)",
          "lblServerSelect(1)", "lblServerSelect(2)", "fmePassword", "txtPassword", "cmdPasswordOK",
          "lblClosePassword", "txtWtf", "txtDebug", "tmrConnect"})
        m_controls.emplace_back(name, record);
}

MsgResult RecordingView::MsgBox(const std::string& prompt, int style, const std::string& title) {
    boxes.push_back({prompt, style, title});
    calls.push_back("MsgBox[" + title + "] " + prompt);
    // When no answer is scripted, the button the style marks as default answers.
    if (answers.empty())
        return defaultButton(style);
    const MsgResult answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingView::setCaption(const std::string& title) {
    calls.push_back("frmMain.Caption=" + title);
}

LabelControl& RecordingView::lblServerSelect(int index) {
    if (index < 0 || index > 2)
        throw std::out_of_range("lblServerSelect index");
    // Maps index 0 to 2 onto positions 8 to 10.
    return m_controls[8 + static_cast<std::size_t>(index)];
}

} // namespace velmarin::test
