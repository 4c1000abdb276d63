#pragma once

#include "platform/MessageBoxes.h"

#include <cstdint>
#include <string>

namespace velmarin {

// The controls of the launcher window as its logic sees them. Positions are in twips, font
// sizes in points, colours as &HBBGGRR values.

class LabelControl {
public:
    virtual ~LabelControl() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual std::string caption() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
    virtual void setFontBold(bool bold) = 0;
    virtual void setFontSize(int points) = 0;
    virtual void setTop(int twips) = 0;
    virtual void setLeft(int twips) = 0;
    virtual void setForeColor(std::uint32_t colour) = 0;
};

// VelmProgressBar: Min is 0; a Max of 0 or less becomes 1; Value is lowered to Max.
class ProgressBarControl {
public:
    virtual ~ProgressBarControl() = default;
    virtual void setMax(long max) = 0;
    virtual long max() const = 0;
    virtual void setValue(long value) = 0;
    virtual long value() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
};

// A picture box used as a button (cmdLaunchVm); its picture is one of the window's
// placeholder images.
class PictureButtonControl {
public:
    virtual ~PictureButtonControl() = default;
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
    virtual void setPicture(int placeholderIndex) = 0;
};

// FlatButton.
class ButtonControl {
public:
    virtual ~ButtonControl() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
};

class FrameControl {
public:
    virtual ~FrameControl() = default;
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
};

class TextBoxControl {
public:
    virtual ~TextBoxControl() = default;
    virtual void setText(const std::string& text) = 0;
    virtual std::string text() const = 0;
    virtual void setFocus() = 0;
};

class WebViewControl {
public:
    virtual ~WebViewControl() = default;
    // Starts a navigation; the window reports its completion to the logic.
    virtual void navigate(const std::string& url) = 0;
};

class TimerControl {
public:
    virtual ~TimerControl() = default;
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
};

// frmMain as its logic talks to it: the controls by their names, and the message box.
class frmMainView : public MessageBoxes {
public:
    virtual void setCaption(const std::string& title) = 0;

    virtual LabelControl& lblCheckProgress() = 0;
    virtual ProgressBarControl& picCheckProgress() = 0;
    virtual LabelControl& lblDlPatchProgress() = 0;
    virtual ProgressBarControl& picDlPatches() = 0;
    virtual ButtonControl& cmdCancel() = 0;
    virtual PictureButtonControl& cmdLaunchVm() = 0;
    virtual WebViewControl& webPatchNotes() = 0;
    virtual FrameControl& fmePatchNotesLoading() = 0;
    // Index 0 "Main Server", 1 "Staff Server", 2 the separator.
    virtual LabelControl& lblServerSelect(int index) = 0;
    virtual FrameControl& fmePassword() = 0;
    virtual TextBoxControl& txtPassword() = 0;
    virtual ButtonControl& cmdPasswordOK() = 0;
    virtual LabelControl& lblClosePassword() = 0;
    virtual TextBoxControl& txtWtf() = 0;
    virtual TextBoxControl& txtDebug() = 0;
    virtual TimerControl& tmrConnect() = 0;
};

// The button a message box of this style answers with when nobody presses one: its first.
inline MsgResult defaultButton(int style) {
    switch (style & mb::ButtonMask) {
    case mb::AbortRetryIgnore:
        return MsgResult::Abort;
    case mb::YesNoCancel:
    case mb::YesNo:
        return MsgResult::Yes;
    case mb::RetryCancel:
        return MsgResult::Retry;
    default:
        return MsgResult::OK;
    }
}

} // namespace velmarin
