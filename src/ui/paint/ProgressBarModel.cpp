#include "ui/paint/ProgressBarModel.h"

#include "ui/paint/Twips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velmarin {
namespace {

constexpr Colour kTrack = 0x282828;
constexpr Colour kBorder = 0x343434;
constexpr std::array<Colour, 7> kBarRows = {0xCBEDEA, 0xC8EAE7, 0xC3E5E3, 0xBCE0DE,
                                            0xB6DBD9, 0xB0D6D4, 0xABD2CF};
constexpr Colour kBlack = 0x000000;
constexpr Colour kWhite = 0xFFFFFF;

// Max stays above Min, so Min + 1 and Max - 1 cannot leave the range; saturate anyway.
std::int32_t saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

void ProgressBarModel::setValue(std::int32_t value) {
    m_value = std::min(value, m_max);
}

void ProgressBarModel::setMax(std::int32_t max) {
    m_max = max > m_min ? max : saturated(std::int64_t{m_min} + 1);
    m_value = std::min(m_value, m_max);
}

void ProgressBarModel::setMin(std::int32_t min) {
    m_min = min < m_max ? min : saturated(std::int64_t{m_max} - 1);
}

void ProgressBarModel::setSecondaryVal(std::int32_t value) {
    m_secondaryVal = std::min(value, m_max);
}

int ProgressBarModel::percent() const {
    if (m_max <= 0) {
        return 100;
    }
    // Value below zero (with a negative Min) would give a bar reaching out of the track to the
    // left; it is held at end 0.
    const double p = std::floor(double(m_value) / double(m_max) * 100.0 + 0.5);
    return static_cast<int>(std::clamp(p, 0.0, 100.0));
}

std::optional<int> ProgressBarModel::barEnd(int width) const {
    if (m_value < m_min) {
        return std::nullopt;
    }
    const int p = percent();
    const int end = roundHalfEven(double(width - 1) / 100.0 * p);
    // A 1 % bar would otherwise vanish on a narrow control.
    return end == 1 && p == 1 ? 2 : std::max(end, 0);
}

ProgressBarModel::Picture ProgressBarModel::picture(int width) const {
    Picture next;
    next.barEnd = barEnd(width);
    if (m_secondaryUse) {
        next.label = std::to_string(m_secondaryVal) + " %";
        next.labelBlack = m_secondaryVal > 50;
    }
    return next;
}

PaintPlan ProgressBarModel::plan(const Picture& picture, int width, int height,
                                 Colour background) {
    const int w = width;
    const int h = height;
    PaintPlan steps;
    steps.push_back(fillStep({0, 0, w, h}, background));
    // Lines include their start and leave out their end point, so a bar ending at e covers
    // columns 1 to e - 1 and a full bar meets the right border.
    steps.push_back(fillStep({1, 1, w - 1, 7}, kTrack));
    steps.push_back(fillStep({0, 0, w, 1}, kBorder));
    steps.push_back(fillStep({0, 0, 1, h}, kBorder));
    steps.push_back(fillStep({w - 1, 0, 1, h}, kBorder));
    steps.push_back(fillStep({0, h - 1, w, 1}, kBorder));
    if (picture.barEnd && *picture.barEnd != 1) {
        // A line from 1 to e: going right it leaves out e, going left to 0 it is column 1.
        const int columns = *picture.barEnd > 1 ? *picture.barEnd - 1 : 1;
        for (int row = 0; row < 7; ++row) {
            steps.push_back(fillStep({1, row + 1, columns, 1}, kBarRows[std::size_t(row)]));
        }
    }
    if (!picture.label.empty()) {
        PaintStep label;
        label.kind = PaintStep::Kind::TextCentred;
        label.rect = {0, 0, w, h};
        label.colour = picture.labelBlack ? kBlack : kWhite;
        label.text = picture.label;
        steps.push_back(label);
    }
    return steps;
}

} // namespace velmarin
