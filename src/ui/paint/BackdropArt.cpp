#include "ui/paint/BackdropArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace velmarin {
namespace {

struct Point {
    double x;
    double y;
};

// A colour with straight alpha, channels 0 to 255.
struct Rgba {
    double r;
    double g;
    double b;
    double a = 255;
};

Rgba mix(const Rgba& from, const Rgba& to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

struct Stop {
    double at;
    Rgba colour;
};

// A gradient's colour at t, padded beyond its ends.
Rgba gradientAt(const std::vector<Stop>& stops, double t) {
    if (t <= stops.front().at)
        return stops.front().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const Stop& a = stops[i - 1];
            const Stop& b = stops[i];
            return mix(a.colour, b.colour, (t - a.at) / (b.at - a.at));
        }
    }
    return stops.back().colour;
}

using Spans = std::vector<std::pair<double, double>>;

// Vertical samples per pixel row; across a row a span's coverage is exact.
constexpr int kSubRows = 16;

// How much of each pixel a shape covers, 0 to 1, from the shape's spans on sub-rows.
class Coverage {
public:
    Coverage(int width, int height)
        : m_width(width), m_height(height),
          m_cover(std::size_t(width) * std::size_t(height), 0.0f) {}

    // spansAt(y): where the horizontal line y crosses the shape; spans may overlap.
    void rasterise(double top, double bottom, const std::function<void(double, Spans&)>& spansAt) {
        const int first = std::max(0, static_cast<int>(std::floor(top)));
        const int last = std::min(m_height, static_cast<int>(std::ceil(bottom)));
        Spans spans;
        for (int row = first; row < last; ++row) {
            for (int i = 0; i < kSubRows; ++i) {
                spans.clear();
                spansAt(row + (i + 0.5) / kSubRows, spans);
                std::sort(spans.begin(), spans.end());
                // Overlapping spans (a stroke's joints) count once.
                double from = 0, to = -1;
                for (const auto& [a, b] : spans) {
                    if (a > to) {
                        add(row, from, to);
                        from = a;
                    }
                    to = std::max(to, b);
                }
                add(row, from, to);
            }
        }
    }
    float at(int x, int y) const {
        return m_cover[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
    }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    void add(int row, double a, double b) {
        a = std::max(a, 0.0);
        b = std::min(b, double(m_width));
        if (a >= b)
            return;
        float* line = &m_cover[std::size_t(row) * std::size_t(m_width)];
        for (int x = static_cast<int>(a); x < b; ++x)
            line[x] +=
                static_cast<float>((std::min(b, x + 1.0) - std::max(a, double(x))) / kSubRows);
    }

    int m_width;
    int m_height;
    std::vector<float> m_cover;
};

// The crossings of a closed polygon's edges with line y, paired even-odd.
void polygonSpans(const std::vector<Point>& polygon, double y, Spans& spans) {
    std::vector<double> xs;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& p = polygon[i];
        const Point& q = polygon[(i + 1) % polygon.size()];
        if ((p.y <= y) != (q.y <= y))
            xs.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
        spans.emplace_back(xs[i], xs[i + 1]);
}

// Where line y crosses the points within radius of segment a-b, with round or flat ends. The
// shape is convex, so that is one span.
void segmentSpan(Point a, Point b, double radius, bool round, double y, Spans& spans) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    double low = INFINITY, high = -INFINITY;
    const auto take = [&](double x) {
        low = std::min(low, x);
        high = std::max(high, x);
    };
    if (length > 0) {
        const Point normal{-(b.y - a.y) / length * radius, (b.x - a.x) / length * radius};
        const std::vector<Point> band = {{a.x + normal.x, a.y + normal.y},
                                         {b.x + normal.x, b.y + normal.y},
                                         {b.x - normal.x, b.y - normal.y},
                                         {a.x - normal.x, a.y - normal.y}};
        for (std::size_t i = 0; i < band.size(); ++i) {
            const Point& p = band[i];
            const Point& q = band[(i + 1) % band.size()];
            if (p.y == q.y) {
                if (p.y == y) {
                    take(p.x);
                    take(q.x);
                }
            } else if (std::min(p.y, q.y) <= y && y <= std::max(p.y, q.y)) {
                take(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
            }
        }
    }
    if (round) {
        for (const Point& end : {a, b}) {
            const double dy = y - end.y;
            if (std::abs(dy) <= radius) {
                const double half = std::sqrt(radius * radius - dy * dy);
                take(end.x - half);
                take(end.x + half);
            }
        }
    }
    if (low <= high)
        spans.emplace_back(low, high);
}

// A stroke along an open path, radius either side, with round caps and joins.
void roundStrokeSpans(const std::vector<Point>& path, double radius, double y, Spans& spans) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        segmentSpan(path[i], path[i + 1], radius, true, y, spans);
}

// A stroke around a closed polygon with bevelled joins, as Qt strokes it: flat-ended bands,
// and at each corner a triangle closing the outer gap and, inside, the bands' overlap filled up
// to where their inner edges meet.
void bevelOutlineSpans(const std::vector<Point>& polygon, double radius, double y, Spans& spans) {
    const std::size_t n = polygon.size();
    const auto direction = [](const Point& from, const Point& to) {
        const double length = std::max(std::hypot(to.x - from.x, to.y - from.y), 1e-9);
        return Point{(to.x - from.x) / length, (to.y - from.y) / length};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Point& corner = polygon[i];
        const Point& after = polygon[(i + 1) % n];
        segmentSpan(corner, after, radius, false, y, spans);

        const Point d1 = direction(polygon[(i + n - 1) % n], corner);
        const Point d2 = direction(corner, after);
        const double turn = d1.x * d2.y - d1.y * d2.x;
        if (std::abs(turn) < 1e-6)
            continue;
        for (const double side : {1.0, -1.0}) {
            const Point o1{corner.x - d1.y * radius * side, corner.y + d1.x * radius * side};
            const Point o2{corner.x - d2.y * radius * side, corner.y + d2.x * radius * side};
            if ((turn > 0) != (side > 0)) {
                polygonSpans({corner, o1, o2}, y, spans);
                continue;
            }
            const double t = ((o2.x - o1.x) * d2.y - (o2.y - o1.y) * d2.x) / turn;
            polygonSpans({corner, o1, {o1.x + d1.x * t, o1.y + d1.y * t}, o2}, y, spans);
        }
    }
}

void cubicTo(std::vector<Point>& path, Point c1, Point c2, Point end) {
    // Enough pieces that the chords stay well under a tenth of a pixel off the emblem's curves.
    constexpr int kPieces = 24;
    const Point start = path.back();
    for (int i = 1; i <= kPieces; ++i) {
        const double t = double(i) / kPieces;
        const double u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        path.push_back({a * start.x + b * c1.x + c * c2.x + d * end.x,
                        a * start.y + b * c1.y + c * c2.y + d * end.y});
    }
}

double yRange(const std::vector<Point>& path, bool top) {
    double v = top ? INFINITY : -INFINITY;
    for (const Point& p : path)
        v = top ? std::min(v, p.y) : std::max(v, p.y);
    return v;
}

class Canvas {
public:
    Canvas(int width, int height)
        : m_width(width), m_height(height), m_pixels(std::size_t(width) * std::size_t(height)) {}
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Draws colourAt(x, y) over every pixel, weighted by its alpha and the pixel's coverage.
    void paint(const Coverage* coverage, const std::function<Rgba(int, int)>& colourAt) {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const double cover = coverage != nullptr ? coverage->at(x, y) : 1.0;
                if (cover <= 0)
                    continue;
                const Rgba c = colourAt(x, y);
                const double alpha = std::min(cover, 1.0) * c.a / 255;
                Rgba& p = m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
                p = mix(p, {c.r, c.g, c.b, 255}, alpha);
            }
        }
    }

    PixelImage image() const {
        PixelImage out{m_width, m_height, {}};
        out.pixels.reserve(m_pixels.size());
        const auto channel = [](double v) {
            return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
        };
        for (const Rgba& p : m_pixels)
            out.pixels.push_back(0xFF000000u | channel(p.r) << 16 | channel(p.g) << 8 |
                                 channel(p.b));
        return out;
    }

private:
    int m_width;
    int m_height;
    std::vector<Rgba> m_pixels;
};

constexpr Rgba kAccent{0x80, 0xFF, 0x80};

Rgba withAlpha(Rgba c, double alpha) {
    c.a = alpha;
    return c;
}

} // namespace

PixelImage renderBackdrop(int width, int height, double scale) {
    Canvas canvas(std::max(0, static_cast<int>(std::lround(width * scale))),
                  std::max(0, static_cast<int>(std::lround(height * scale))));
    if (canvas.width() == 0 || canvas.height() == 0)
        return canvas.image();
    // Geometry is in the window's pixels; a device pixel is sampled at its centre.
    const auto centre = [scale](int device) {
        return (device + 0.5) / scale;
    };
    const auto device = [scale](Point p) {
        return Point{p.x * scale, p.y * scale};
    };

    const std::vector<Stop> sky = {
        {0.0, {0x22, 0x27, 0x2F}}, {0.35, {0x16, 0x19, 0x1F}}, {1.0, {0x0E, 0x10, 0x13}}};
    canvas.paint(nullptr, [&](int, int y) { return gradientAt(sky, centre(y) / height); });

    // A soft green light behind the emblem.
    const Point glow{58, 58};
    constexpr double kGlowRadius = 150;
    canvas.paint(nullptr, [&](int x, int y) {
        const double t = std::hypot(centre(x) - glow.x, centre(y) - glow.y) / kGlowRadius;
        return withAlpha(kAccent, 46 * std::max(0.0, 1 - t));
    });

    // Fine diagonal lines across the header, a pixel wide. Qt draws a pen no wider than a
    // device pixel as a cosmetic line: a pixel of ink per row, half a pixel up and left of the
    // geometric line. A wider pen covers its band.
    const bool cosmetic = scale <= 1;
    const double across = cosmetic ? 1.0 : scale * std::sqrt(2.0);
    const double shift = cosmetic ? 0.5 : 0.0;
    Coverage hatch(canvas.width(), canvas.height());
    hatch.rasterise(0, 130 * scale, [&](double y, Spans& spans) {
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
    for (Point& p : shield)
        p = device(p);

    Coverage fill(canvas.width(), canvas.height());
    fill.rasterise(yRange(shield, true), yRange(shield, false),
                   [&](double y, Spans& spans) { polygonSpans(shield, y, spans); });
    const std::vector<Stop> shieldFill = {{0.0, {0x9C, 0xFF, 0xA8}}, {1.0, {0x2F, 0xA3, 0x58}}};
    canvas.paint(&fill, [&](int, int y) { return gradientAt(shieldFill, (centre(y) - top) / h); });

    const double outlineRadius = 0.75 * scale;
    Coverage edge(canvas.width(), canvas.height());
    edge.rasterise(
        yRange(shield, true) - outlineRadius, yRange(shield, false) + outlineRadius,
        [&](double y, Spans& spans) { bevelOutlineSpans(shield, outlineRadius, y, spans); });
    canvas.paint(&edge, [](int, int) { return Rgba{0x12, 0x3D, 0x22}; });

    const std::vector<Point> vee = {device({left + w * 0.24, top + h * 0.27}),
                                    device({left + w * 0.50, top + h * 0.78}),
                                    device({left + w * 0.76, top + h * 0.27})};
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
    if (!m_image || width != m_width || height != m_height || scale != m_scale) {
        m_image = std::make_shared<const PixelImage>(renderBackdrop(width, height, scale));
        m_width = width;
        m_height = height;
        m_scale = scale;
    }
    PaintStep step;
    step.kind = PaintStep::Kind::Image;
    step.rect = {0, 0, width, height};
    step.image = m_image;
    return step;
}

} // namespace velmarin
