/*
 * Declares one control that can serve as every kind of window control, so a single object can fill
 * any of the view's control slots. All changes flow through one listener, tagged with the
 * control's name. A fresh control starts visible unless told otherwise, disabled, with max 100,
 * value -1 and interval 0.
 */
#pragma once

#include "startup/frmMainView.h"

#include <functional>
#include <string>

namespace velmarin {

// A window control without a screen: it keeps its properties and reports every change as
// (control name, property, value as text). The unattended window and the tests' recorder are
// made of these.
class StoredControl : public LabelControl,
                      public ProgressBarControl,
                      public PictureButtonControl,
                      public ButtonControl,
                      public FrameControl,
                      public TextBoxControl,
                      public WebViewControl,
                      public TimerControl {
public:
    using Listener = std::function<void(const std::string& control, const std::string& property,
                                        const std::string& value)>;

    // The visible flag only sets the starting state and is not reported; the first report comes
    // with the first setter call.
    StoredControl(std::string name, Listener listener, bool visible = true)
        : m_name(std::move(name)), m_listener(std::move(listener)), m_visible(visible) {}

    const std::string& name() const { return m_name; }

    void setCaption(const std::string& caption) override;
    std::string caption() const override { return m_caption; }
    void setVisible(bool visible) override;
    bool visible() const override { return m_visible; }
    void setFontBold(bool bold) override;
    void setFontSize(int points) override;
    void setTop(int twips) override;
    void setLeft(int twips) override;
    void setForeColor(std::uint32_t colour) override;
    void setMax(long max) override;
    long max() const override { return m_max; }
    void setValue(long value) override;
    long value() const override { return m_value; }
    void setPicture(int placeholderIndex) override;
    void setText(const std::string& text) override;
    std::string text() const override { return m_text; }
    void setFocus() override;
    void navigate(const std::string& url) override;
    void setInterval(int milliseconds) override;
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return m_enabled; }

private:
    void report(const std::string& property, const std::string& value);

    std::string m_name;
    // May be empty; report() then does nothing, while the setters still store their values.
    Listener m_listener;
    std::string m_caption;
    std::string m_text;
    bool m_visible;
    // A fresh control reads as disabled, so a timer built from it does nothing until
    // setEnabled(true).
    bool m_enabled = false;
    long m_max = 100;
    // value() reads -1 until setValue is called, or until setMax lowers a value above the new max;
    // -1 is never raised by setMax.
    long m_value = -1; // VelmProgressBar's initial value
    int m_interval = 0;
};

} // namespace velmarin
