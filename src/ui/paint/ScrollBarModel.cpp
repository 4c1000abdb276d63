/*
 * Turns a scroll range, page and position into the geometry of a vertical bar, and turns presses
 * back into positions. setRange and setPosition keep the position within 0..maximum. groove insets
 * the bounds by the margin, and handleLength sizes the handle by the visible share. handle places
 * it along the remaining travel with offsetOf, and positionForHandleTop uses its inverse, valueAt,
 * for drags. plan draws the groove as a fill and the handle as an antialiased image.
 */
#include "ui/paint/ScrollBarModel.h"

#include "ui/paint/Raster.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace velmarin {
namespace {

// Where value (0..maximum) puts a handle that can travel span pixels; Qt's rounding.
int offsetOf(int value, int maximum, int span) {
    if (span <= 0 || value <= 0 || maximum <= 0)
        return 0;
    if (value >= maximum)
        return span;
    // Rounds value * span / maximum to the nearest integer in 64 bits, so large products cannot
    // overflow: value 2, maximum 3 and span 10 give 43 / 6 = 7, the nearest integer to 6.67.
    return static_cast<int>((2 * std::int64_t(value) * span + maximum) /
                            (2 * std::int64_t(maximum)));
}

// The inverse: the value for a handle offset pixels down its travel.
int valueAt(int offset, int maximum, int span) {
    if (span <= 0 || offset <= 0)
        return 0;
    if (offset >= span)
        return maximum;
    return static_cast<int>((2 * std::int64_t(offset) * maximum + span) / (2 * std::int64_t(span)));
}

} // namespace

void ScrollBarModel::setRange(int maximum, int page) {
    m_maximum = std::max(0, maximum);
    m_page = std::max(0, page);
    // Re-clamps the kept position to the new maximum.
    setPosition(m_position);
}

void ScrollBarModel::setPosition(int position) {
    m_position = std::clamp(position, 0, m_maximum);
}

PaintRect ScrollBarModel::groove() const {
    return {m_bounds.x + kMargin, m_bounds.y + kMargin, std::max(0, m_bounds.width - 2 * kMargin),
            std::max(0, m_bounds.height - 2 * kMargin)};
}

int ScrollBarModel::handleLength() const {
    const int length = groove().height;
    if (m_maximum <= 0)
        return length;
    // The handle is the page's share of maximum plus page: page 300, maximum 900 and a 400-pixel
    // groove give 100 pixels. That is then raised to kMinHandle but never past the groove.
    const auto share =
        static_cast<int>(std::int64_t(m_page) * length / (std::int64_t(m_maximum) + m_page));
    return std::min(std::max(share, kMinHandle), length);
}

PaintRect ScrollBarModel::handle() const {
    const PaintRect track = groove();
    const int length = handleLength();
    return {track.x, track.y + offsetOf(m_position, m_maximum, track.height - length), track.width,
            length};
}

int ScrollBarModel::pagedTowards(int y) const {
    const PaintRect knob = handle();
    if (y < knob.y)
        return std::max(0, m_position - m_page);
    if (y >= knob.y + knob.height)
        return std::min(m_maximum, m_position + m_page);
    return m_position;
}

int ScrollBarModel::positionForHandleTop(int top) const {
    const PaintRect track = groove();
    // The travel is the groove less the handle, the same span handle() uses, so a handle dragged
    // to the groove's end gives maximum.
    return valueAt(top - track.y, m_maximum, track.height - handleLength());
}

PaintPlan ScrollBarModel::plan(bool hover) const {
    if (!visible())
        return {};
    const PaintRect knob = handle();
    const Colour colour = hover ? kHandleHover : kHandle;
    // The handle's corners fade into the track as Qt's antialiased ones do.
    raster::Canvas canvas(knob.width, knob.height);
    // The canvas starts as opaque track colour, so partly covered corner pixels blend into the
    // track.
    canvas.paint(nullptr, [](int, int) { return raster::rgba(kTrack); });
    const std::vector<raster::Point> shape =
        raster::roundedRectangle(0, 0, knob.width, knob.height, kRadius);
    raster::Coverage cover(knob.width, knob.height);
    cover.rasterise(0, knob.height,
                    [&](double y, raster::Spans& spans) { raster::polygonSpans(shape, y, spans); });
    canvas.paint(&cover, [colour](int, int) { return raster::rgba(colour); });
    PaintStep handleStep;
    handleStep.kind = PaintStep::Kind::Image;
    handleStep.rect = knob;
    handleStep.image = std::make_shared<const PixelImage>(canvas.image());
    // The groove fill comes first so that the handle image, drawn at the knob's own size, lies
    // over it.
    return {fillStep(groove(), kTrack), std::move(handleStep)};
}

} // namespace velmarin
