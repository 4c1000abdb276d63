#include "ui/VelmProgressBar.h"

#include "ui/Colour.h"
#include "ui/PropertyBag.h"
#include "ui/Twips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <QPainter>
#include <QResizeEvent>

namespace velmarin {
namespace {

constexpr Colour kTrack = 0x282828;
constexpr Colour kBorder = 0x343434;
constexpr std::array<Colour, 7> kBarRows = {0xCBEDEA, 0xC8EAE7, 0xC3E5E3, 0xBCE0DE,
                                            0xB6DBD9, 0xB0D6D4, 0xABD2CF};

constexpr std::int32_t kInitialValue = -1;
constexpr std::int32_t kInitialMax = 100;
constexpr std::int32_t kInitialMin = 0;

// Max stays above Min, so Min + 1 and Max - 1 cannot leave the range; saturate anyway.
std::int32_t saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

VelmProgressBar::VelmProgressBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMaximumHeight(maxHeightPixels());
    m_scheduled = picture();
}

void VelmProgressBar::setValue(std::int32_t value) {
    // A download sets the same value for every kilobyte until the percentage moves.
    if (std::min(value, m_max) == m_value)
        return;
    m_value = std::min(value, m_max);
    changed();
}

void VelmProgressBar::setMax(std::int32_t max) {
    m_max = max > m_min ? max : saturated(std::int64_t{m_min} + 1);
    m_value = std::min(m_value, m_max);
    changed();
}

void VelmProgressBar::setMin(std::int32_t min) {
    m_min = min < m_max ? min : saturated(std::int64_t{m_max} - 1);
    changed();
}

void VelmProgressBar::setSecondaryUse(bool use) {
    m_secondaryUse = use;
    changed();
}

void VelmProgressBar::setSecondaryVal(std::int32_t value) {
    m_secondaryVal = std::min(value, m_max);
    changed();
}

void VelmProgressBar::readProperties(const PropertyBag& bag) {
    // The order matters: Value is applied while Max still holds its initial value.
    setValue(bag.readInt("Value", kInitialValue));
    setMax(bag.readInt("Max", kInitialMax));
    setMin(bag.readInt("Min", kInitialMin));
    setSecondaryUse(bag.readBool("SecondaryUse", false));
    setSecondaryVal(bag.readInt("SecondaryVal", 0));
}

void VelmProgressBar::writeProperties(PropertyBag& bag) const {
    bag.writeInt("Value", m_value, kInitialValue);
    bag.writeInt("Max", m_max, kInitialMax);
    bag.writeInt("Min", m_min, kInitialMin);
    bag.writeBool("SecondaryUse", m_secondaryUse, false);
    bag.writeInt("SecondaryVal", m_secondaryVal, 0);
}

int VelmProgressBar::percent() const {
    if (m_max <= 0) {
        return 100;
    }
    // Value below zero (with a negative Min) would give a bar reaching out of the track to the
    // left; it is held at end 0.
    const double p = std::floor(double(m_value) / double(m_max) * 100.0 + 0.5);
    return static_cast<int>(std::clamp(p, 0.0, 100.0));
}

std::optional<int> VelmProgressBar::barEnd() const {
    if (m_value < m_min) {
        return std::nullopt;
    }
    const int p = percent();
    const int end = roundHalfEven(double(width() - 1) / 100.0 * p);
    // A 1 % bar would otherwise vanish on a narrow control.
    return end == 1 && p == 1 ? 2 : std::max(end, 0);
}

VelmProgressBar::Picture VelmProgressBar::picture() const {
    Picture next;
    next.barEnd = barEnd();
    if (m_secondaryUse) {
        next.label = QString::number(m_secondaryVal) + QStringLiteral(" %");
        next.labelBlack = m_secondaryVal > 50;
    }
    return next;
}

void VelmProgressBar::changed() {
    Picture next = picture();
    if (next == m_scheduled) {
        return;
    }
    m_scheduled = std::move(next);
    update();
}

int VelmProgressBar::maxHeightPixels() const {
    return Twips(logicalDpiY()).toPixels(kMaxHeightTwips);
}

void VelmProgressBar::resizeEvent(QResizeEvent* event) {
    const int limit = maxHeightPixels();
    setMaximumHeight(limit);
    if (event->size().height() > limit) {
        resize(event->size().width(), limit);
        return;
    }
    m_scheduled = picture();
}

void VelmProgressBar::paintEvent(QPaintEvent*) {
    const Picture& shown = m_scheduled;
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
    // Lines include their start and leave out their end point, so a bar ending at e covers
    // columns 1 to e - 1 and a full bar meets the right border.
    for (int y = 1; y <= 7; ++y) {
        painter.fillRect(1, y, w - 1, 1, toQColor(kTrack));
    }
    const QColor border = toQColor(kBorder);
    painter.fillRect(0, 0, w, 1, border);
    painter.fillRect(0, 0, 1, h, border);
    painter.fillRect(w - 1, 0, 1, h, border);
    painter.fillRect(0, h - 1, w, 1, border);
    if (shown.barEnd && *shown.barEnd != 1) {
        // A line from 1 to e: going right it leaves out e, going left to 0 it is column 1.
        const int columns = *shown.barEnd > 1 ? *shown.barEnd - 1 : 1;
        for (int row = 0; row < 7; ++row) {
            painter.fillRect(1, row + 1, columns, 1,
                             toQColor(kBarRows[static_cast<std::size_t>(row)]));
        }
    }
    if (!shown.label.isEmpty()) {
        painter.setPen(shown.labelBlack ? Qt::black : Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, shown.label);
    }
}

} // namespace velmarin
