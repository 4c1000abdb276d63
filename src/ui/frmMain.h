#pragma once

#include "startup/frmMainHandlers.h"
#include "startup/frmMainView.h"

#include <array>
#include <memory>

#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;

namespace velmarin {

class FlatButton;
class PatchNotesView;
class VelmProgressBar;

// The launcher's window: every control of frmMain as a Qt widget named after it (objectName),
// laid out in twips. Its events reach the logic through one frmMainHandlers; the logic drives
// the controls through frmMainView.
class frmMain : public QWidget, public frmMainView {
    Q_OBJECT

public:
    // The window takes `webPatchNotes` as its child.
    explicit frmMain(PatchNotesView* webPatchNotes, QWidget* parent = nullptr);
    ~frmMain() override;

    void setHandlers(frmMainHandlers handlers) { m_handlers = std::move(handlers); }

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

    // The widget behind picDlPatches, for a caller that sets its value for every chunk.
    VelmProgressBar& picDlPatchesBar();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Controls;

    void build(PatchNotesView* webPatchNotes);
    void connectEvents();
    // A rectangle given in twips, in pixels.
    QRect twipsRect(int left, int top, int width, int height) const;

    frmMainHandlers m_handlers;
    std::unique_ptr<Controls> m_controls;
};

} // namespace velmarin
