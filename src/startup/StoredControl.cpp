/*
 * Implements the screenless control. Each setter stores whatever a getter reads back, then hands
 * the property name and its value as text to the listener. The progress-bar setters also apply the
 * bar's clamping before storing.
 */
#include "startup/StoredControl.h"

namespace velmarin {
namespace {

// Visible and Enabled travel as the texts "True" and "False", which is what listeners compare
// against.
std::string boolText(bool value) {
    return value ? "True" : "False";
}

} // namespace

void StoredControl::report(const std::string& property, const std::string& value) {
    if (m_listener)
        m_listener(m_name, property, value);
}

void StoredControl::setCaption(const std::string& caption) {
    m_caption = caption;
    report("Caption", caption);
}

void StoredControl::setVisible(bool visible) {
    m_visible = visible;
    report("Visible", boolText(visible));
}

// Font, position and colour are only reported, never kept, since no getter reads them back.
void StoredControl::setFontBold(bool bold) {
    report("FontBold", boolText(bold));
}
void StoredControl::setFontSize(int points) {
    report("FontSize", std::to_string(points));
}
void StoredControl::setTop(int twips) {
    report("Top", std::to_string(twips));
}
void StoredControl::setLeft(int twips) {
    report("Left", std::to_string(twips));
}
void StoredControl::setForeColor(std::uint32_t colour) {
    report("ForeColor", std::to_string(colour));
}

// The progress bar's own rules, so that what a test reads back is what the bar would hold.
void StoredControl::setMax(long max) {
    // A Max of 0 or below becomes 1, and a current value above the new max is cut down to it. For
    // example, setMax(-5) with value 40 leaves max 1 and value 1, yet the report still carries -5.
    m_max = max > 0 ? max : 1;
    if (m_value > m_max)
        m_value = m_max;
    report("Max", std::to_string(max));
}

void StoredControl::setValue(long value) {
    // Only the top is clamped: setValue(150) with max 100 stores 100 but reports 150, and negative
    // values are stored as given.
    m_value = value > m_max ? m_max : value;
    report("Value", std::to_string(value));
}

void StoredControl::setPicture(int placeholderIndex) {
    report("Picture", std::to_string(placeholderIndex));
}

void StoredControl::setText(const std::string& text) {
    m_text = text;
    report("Text", text);
}

void StoredControl::setFocus() {
    report("SetFocus", "");
}
void StoredControl::navigate(const std::string& url) {
    report("Navigate", url);
}

void StoredControl::setInterval(int milliseconds) {
    m_interval = milliseconds;
    report("Interval", std::to_string(milliseconds));
}

void StoredControl::setEnabled(bool enabled) {
    m_enabled = enabled;
    report("Enabled", boolText(enabled));
}

} // namespace velmarin
