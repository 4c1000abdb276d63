/*
 * Wraps a ProgressBarModel in a Qt widget. Setters pass values to the model, and changed() then
 * asks the model for the picture at the current width. It repaints only if that picture differs
 * from the one already scheduled. The picture is also rebuilt after every accepted resize, and
 * paintEvent turns it into a paint plan sized to the widget. The height is capped at a twip limit
 * converted with the widget's vertical DPI.
 */
#include "ui/VelmProgressBar.h"

#include "ui/Colour.h"
#include "ui/PropertyBag.h"
#include "ui/QtPaint.h"
#include "ui/paint/Twips.h"

#include <algorithm>

#include <QPainter>
#include <QResizeEvent>

namespace velmarin {

VelmProgressBar::VelmProgressBar(QWidget* parent) : QWidget(parent) {
    // Qt skips clearing the background before each paint, so every pixel has to come from the
    // plan.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMaximumHeight(maxHeightPixels());
    m_scheduled = m_model.picture(width());
}

void VelmProgressBar::setValue(std::int32_t value) {
    // A download sets the same value for every kilobyte until the percentage moves.
    if (std::min(value, m_model.max()) == m_model.value())
        return;
    m_model.setValue(value);
    changed();
}

void VelmProgressBar::setMax(std::int32_t max) {
    m_model.setMax(max);
    changed();
}

void VelmProgressBar::setMin(std::int32_t min) {
    m_model.setMin(min);
    changed();
}

void VelmProgressBar::setSecondaryUse(bool use) {
    m_model.setSecondaryUse(use);
    changed();
}

void VelmProgressBar::setSecondaryVal(std::int32_t value) {
    m_model.setSecondaryVal(value);
    changed();
}

void VelmProgressBar::readProperties(const PropertyBag& bag) {
    // The order matters: Value is applied while Max still holds its initial value.
    setValue(bag.readInt("Value", ProgressBarModel::kInitialValue));
    setMax(bag.readInt("Max", ProgressBarModel::kInitialMax));
    setMin(bag.readInt("Min", ProgressBarModel::kInitialMin));
    setSecondaryUse(bag.readBool("SecondaryUse", false));
    setSecondaryVal(bag.readInt("SecondaryVal", 0));
}

void VelmProgressBar::writeProperties(PropertyBag& bag) const {
    bag.writeInt("Value", Value(), ProgressBarModel::kInitialValue);
    bag.writeInt("Max", Max(), ProgressBarModel::kInitialMax);
    bag.writeInt("Min", Min(), ProgressBarModel::kInitialMin);
    bag.writeBool("SecondaryUse", SecondaryUse(), false);
    bag.writeInt("SecondaryVal", SecondaryVal(), 0);
}

void VelmProgressBar::changed() {
    // Comparing whole pictures rather than values means a change too small to alter the drawing,
    // such as one more kilobyte, schedules no repaint.
    ProgressBarModel::Picture next = m_model.picture(width());
    if (next == m_scheduled) {
        return;
    }
    m_scheduled = std::move(next);
    update();
}

int VelmProgressBar::maxHeightPixels() const {
    // The limit is recomputed from the widget's current vertical DPI on each call.
    return Twips(logicalDpiY()).toPixels(kMaxHeightTwips);
}

void VelmProgressBar::resizeEvent(QResizeEvent* event) {
    const int limit = maxHeightPixels();
    setMaximumHeight(limit);
    // A taller size is refused by resizing to the limit. The picture is then rebuilt by the resize
    // event that this smaller size brings.
    if (event->size().height() > limit) {
        resize(event->size().width(), limit);
        return;
    }
    // The picture depends on the width, so any width change has to refresh it before the next
    // paint.
    m_scheduled = m_model.picture(width());
}

void VelmProgressBar::paintEvent(QPaintEvent*) {
    // The plan receives the palette's background colour as RGB components.
    const QColor background = palette().color(backgroundRole());
    QPainter painter(this);
    drawPlan(painter, ProgressBarModel::plan(
                          m_scheduled, width(), height(),
                          rgbColour(static_cast<std::uint8_t>(background.red()),
                                    static_cast<std::uint8_t>(background.green()),
                                    static_cast<std::uint8_t>(background.blue()))));
}

} // namespace velmarin
