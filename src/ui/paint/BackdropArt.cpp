/*
 * Renders the launcher backdrop into a pixel image at a device scale. The layers are a vertical
 * sky gradient, a glow, faint diagonal hatching, a shield emblem with outline and a V stroke, and
 * a fading rule. Each shaped layer is first rasterised into a Coverage of horizontal spans, then
 * painted onto the Canvas in turn. Geometry is given in window pixels and multiplied by scale.
 * BackdropArt::step keeps the last image and renders again only when width, height or scale
 * change.
 */
#include "ui/paint/BackdropArt.h"

#include "ui/paint/Raster.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace velmarin {

using namespace raster;

namespace {

constexpr Rgba kAccent{0x80, 0xFF, 0x80};

} // namespace

PixelImage renderBackdrop(int width, int height, double scale) {
    // The canvas is the window size times scale, rounded and never negative. For example, 540 by
    // 432 at scale 1.5 gives 810 by 648.
    Canvas canvas(std::max(0, static_cast<int>(std::lround(width * scale))),
                  std::max(0, static_cast<int>(std::lround(height * scale))));
    // Returning here keeps a zero size from reaching the later divisions by height and width.
    if (canvas.width() == 0 || canvas.height() == 0)
        return canvas.image();
    // Geometry is in the window's pixels; a device pixel is sampled at its centre.
    const auto centre = [scale](int device) {
        // Maps a device index back to window pixels. At scale 2, device row 3 is 1.75.
        return (device + 0.5) / scale;
    };
    const auto device = [scale](Point p) {
        return Point{p.x * scale, p.y * scale};
    };

    const std::vector<Stop> sky = {
        {0.0, {0x22, 0x27, 0x2F}}, {0.35, {0x16, 0x19, 0x1F}}, {1.0, {0x0E, 0x10, 0x13}}};
    // t runs from 0 at the top to 1 at the bottom, with a darker stop at 0.35.
    canvas.paint(nullptr, [&](int, int y) { return gradientAt(sky, centre(y) / height); });

    // A soft green light behind the emblem.
    const Point glow{58, 58};
    constexpr double kGlowRadius = 150;
    canvas.paint(nullptr, [&](int x, int y) {
        const double t = std::hypot(centre(x) - glow.x, centre(y) - glow.y) / kGlowRadius;
        // Alpha falls linearly from 46 at the glow centre to 0 at 150 pixels. A point 75 pixels
        // away gets 23.
        return withAlpha(kAccent, 46 * std::max(0.0, 1 - t));
    });

    // Fine diagonal lines across the header, a pixel wide. Qt draws a pen no wider than a
    // device pixel as a cosmetic line: a pixel of ink per row, half a pixel up and left of the
    // geometric line. A wider pen covers its band.
    const bool cosmetic = scale <= 1;
    // A 45-degree band one window pixel thick is sqrt(2) wide along a row. At scale 2 that is
    // about 2.83 device pixels.
    const double across = cosmetic ? 1.0 : scale * std::sqrt(2.0);
    const double shift = cosmetic ? 0.5 : 0.0;
    Coverage hatch(canvas.width(), canvas.height());
    hatch.rasterise(0, 130 * scale, [&](double y, Spans& spans) {
        // Lines start every 9 pixels from mid-width to 130 pixels past the right edge. Since at =
        // x·scale − y, each line runs down and to the left, so the farther starts reach into the
        // header's top-right corner.
        for (int x = width / 2; x < width + 130; x += 9) {
            const double at = x * scale - y - shift;
            spans.emplace_back(at - across / 2, at + across / 2);
        }
    });
    canvas.paint(&hatch, [](int, int) { return Rgba{255, 255, 255, 9}; });

    // The emblem: a shield with a gradient fill and a dark outline, and a V across it.
    const double left = 26, top = 28, w = 46, h = 54, right = left + w, bottom = top + h;
    std::vector<Point> shield = {
        {left + w / 2, top}, {right, top + h * 0.18}, {right, top + h * 0.52}};
    cubicTo(shield, {right, top + h * 0.80}, {left + w * 0.70, top + h * 0.93},
            {left + w / 2, bottom});
    cubicTo(shield, {left + w * 0.30, top + h * 0.93}, {left, top + h * 0.80},
            {left, top + h * 0.52});
    shield.push_back({left, top + h * 0.18});
    // Converted to device pixels in place once the outline is complete, so every later coverage
    // uses device coordinates.
    for (Point& p : shield)
        p = device(p);

    Coverage fill(canvas.width(), canvas.height());
    fill.rasterise(yRange(shield, true), yRange(shield, false),
                   [&](double y, Spans& spans) { polygonSpans(shield, y, spans); });
    const std::vector<Stop> shieldFill = {{0.0, {0x9C, 0xFF, 0xA8}}, {1.0, {0x2F, 0xA3, 0x58}}};
    // t is 0 at the shield's top (28) and 1 at its bottom (82).
    canvas.paint(&fill, [&](int, int y) { return gradientAt(shieldFill, (centre(y) - top) / h); });

    const double outlineRadius = 0.75 * scale;
    Coverage edge(canvas.width(), canvas.height());
    // Rows are widened by the outline radius so the band above the top and below the bottom is
    // rasterised too.
    edge.rasterise(
        yRange(shield, true) - outlineRadius, yRange(shield, false) + outlineRadius,
        [&](double y, Spans& spans) { bevelOutlineSpans(shield, outlineRadius, y, spans); });
    canvas.paint(&edge, [](int, int) { return Rgba{0x12, 0x3D, 0x22}; });

    const std::vector<Point> vee = {device({left + w * 0.24, top + h * 0.27}),
                                    device({left + w * 0.50, top + h * 0.78}),
                                    device({left + w * 0.76, top + h * 0.27})};
    // 0.13 of 46 halved is 2.99 window pixels, so the stroke is about 6 pixels wide at scale 1.
    const double veeRadius = w * 0.13 / 2 * scale;
    Coverage stroke(canvas.width(), canvas.height());
    stroke.rasterise(yRange(vee, true) - veeRadius, yRange(vee, false) + veeRadius,
                     [&](double y, Spans& spans) { roundStrokeSpans(vee, veeRadius, y, spans); });
    canvas.paint(&stroke, [](int, int) { return Rgba{0x10, 0x14, 0x18}; });

    // The rule under the header, fading out at both ends.
    const std::vector<Stop> rule = {{0.0, withAlpha(kAccent, 0)},
                                    {0.2, withAlpha(kAccent, 110)},
                                    {0.8, withAlpha(kAccent, 110)},
                                    {1.0, withAlpha(kAccent, 0)}};
    const std::vector<Point> ruleBox = {device({20, 118}), device({width - 20.0, 118}),
                                        device({width - 20.0, 119}), device({20, 119})};
    Coverage ruleCover(canvas.width(), canvas.height());
    ruleCover.rasterise(118 * scale, 119 * scale,
                        [&](double y, Spans& spans) { polygonSpans(ruleBox, y, spans); });
    canvas.paint(&ruleCover,
                 [&](int x, int) { return gradientAt(rule, (centre(x) - 20) / (width - 40.0)); });
    return canvas.image();
}

PaintStep BackdropArt::step(int width, int height, double scale) {
    // Scale is compared exactly, so any change at all renders again.
    if (!m_image || width != m_width || height != m_height || scale != m_scale) {
        m_image = std::make_shared<const PixelImage>(renderBackdrop(width, height, scale));
        m_width = width;
        m_height = height;
        m_scale = scale;
    }
    PaintStep step;
    step.kind = PaintStep::Kind::Image;
    step.rect = {0, 0, width, height};
    // The image is shared through the pointer to const, so repeated steps reuse the same pixels.
    step.image = m_image;
    return step;
}

} // namespace velmarin
