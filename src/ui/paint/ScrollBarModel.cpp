#include "ui/paint/ScrollBarModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace velmarin {
namespace {

// Samples per pixel side for the handle's antialiased corners.
constexpr int kSamples = 16;

// How much of pixel (x, y) a width x height rectangle with corners of the given radius covers.
double roundedCover(int x, int y, int width, int height, int radius) {
    const bool cornerColumn = x < radius || x >= width - radius;
    const bool cornerRow = y < radius || y >= height - radius;
    if (!cornerColumn || !cornerRow)
        return 1.0;
    const double cx = x < radius ? radius : width - radius;
    const double cy = y < radius ? radius : height - radius;
    int inside = 0;
    for (int i = 0; i < kSamples; ++i) {
        for (int j = 0; j < kSamples; ++j) {
            const double dx = x + (i + 0.5) / kSamples - cx;
            const double dy = y + (j + 0.5) / kSamples - cy;
            inside += dx * dx + dy * dy <= double(radius) * radius ? 1 : 0;
        }
    }
    return double(inside) / (kSamples * kSamples);
}

std::uint32_t blendPixel(Colour under, Colour over, double cover) {
    const auto channel = [cover](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint32_t>(std::lround(a + (b - a) * cover));
    };
    return 0xFF000000u | channel(redOf(under), redOf(over)) << 16 |
           channel(greenOf(under), greenOf(over)) << 8 | channel(blueOf(under), blueOf(over));
}

// Where value (0..maximum) puts a handle that can travel span pixels; Qt's rounding.
int offsetOf(int value, int maximum, int span) {
    if (span <= 0 || value <= 0 || maximum <= 0)
        return 0;
    if (value >= maximum)
        return span;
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
    return valueAt(top - track.y, m_maximum, track.height - handleLength());
}

PaintPlan ScrollBarModel::plan(bool hover) const {
    if (!visible())
        return {};
    const PaintRect knob = handle();
    const Colour colour = hover ? kHandleHover : kHandle;
    auto image = std::make_shared<PixelImage>();
    image->width = knob.width;
    image->height = knob.height;
    image->pixels.reserve(std::size_t(knob.width) * std::size_t(knob.height));
    for (int y = 0; y < knob.height; ++y) {
        for (int x = 0; x < knob.width; ++x) {
            image->pixels.push_back(
                blendPixel(kTrack, colour, roundedCover(x, y, knob.width, knob.height, kRadius)));
        }
    }
    PaintStep handleStep;
    handleStep.kind = PaintStep::Kind::Image;
    handleStep.rect = knob;
    handleStep.image = std::move(image);
    return {fillStep(groove(), kTrack), std::move(handleStep)};
}

} // namespace velmarin
