/*
 * Rasterises shapes with antialiasing by scanline. Each shape is a function giving the horizontal
 * spans it covers at a height y; Coverage::rasterise samples 16 heights per pixel row and adds up
 * each span's exact coverage across the row. Canvas::paint then blends a colour into its pixels,
 * weighted by that coverage, and image() packs the result as 0xFFRRGGBB. Helpers build paths
 * (cubic curves, rounded rectangles), the span functions for fills and strokes, and colour
 * gradients.
 */
#include "ui/paint/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace velmarin::raster {
namespace {

// Vertical samples per pixel row; across a row a span's coverage is exact.
constexpr int kSubRows = 16;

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
        // The normal is perpendicular to a-b with length radius, so the band is the rectangle of
        // points within radius of the segment, with flat ends.
        const Point normal{-(b.y - a.y) / length * radius, (b.x - a.x) / length * radius};
        const std::vector<Point> band = {{a.x + normal.x, a.y + normal.y},
                                         {b.x + normal.x, b.y + normal.y},
                                         {b.x - normal.x, b.y - normal.y},
                                         {a.x - normal.x, a.y - normal.y}};
        for (std::size_t i = 0; i < band.size(); ++i) {
            const Point& p = band[i];
            const Point& q = band[(i + 1) % band.size()];
            // A horizontal edge adds its ends only when it lies exactly on y; any other edge adds
            // its crossing point if y falls within its height.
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
            // A round end adds the chord of a disc around each endpoint: for radius 2 and dy 1.2,
            // half = sqrt(4 - 1.44) = 1.6.
            if (std::abs(dy) <= radius) {
                const double half = std::sqrt(radius * radius - dy * dy);
                take(end.x - half);
                take(end.x + half);
            }
        }
    }
    // Nothing is hit when y misses the shape, or for a zero-length segment with flat ends; then no
    // span is added.
    if (low <= high)
        spans.emplace_back(low, high);
}

} // namespace

Rgba rgba(Colour colour, double alpha) {
    // Channels stay on the 0 to 255 scale as doubles; alpha uses the same scale, since
    // Canvas::paint divides it by 255.
    return {double(redOf(colour)), double(greenOf(colour)), double(blueOf(colour)), alpha};
}

Rgba mix(const Rgba& from, const Rgba& to, double t) {
    // Straight interpolation of all four channels; t is not clamped, so values outside 0 to 1
    // extrapolate.
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

Rgba withAlpha(Rgba c, double alpha) {
    c.a = alpha;
    return c;
}

// Needs at least one stop, with stops in rising order of at. Before the first stop or after the
// last, the colour is that end stop's colour; for stops at 0 and 1, t = 0.25 is a quarter of the
// way from the first to the second.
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

Coverage::Coverage(int width, int height)
    : m_width(width), m_height(height), m_cover(std::size_t(width) * std::size_t(height), 0.0f) {}

void Coverage::rasterise(double top, double bottom,
                         const std::function<void(double, Spans&)>& spansAt) {
    const int first = std::max(0, static_cast<int>(std::floor(top)));
    const int last = std::min(m_height, static_cast<int>(std::ceil(bottom)));
    Spans spans;
    // Rows run from floor(top) to ceil(bottom), clamped to the grid. Each row is sampled at the
    // middle of each of its 16 sub-rows.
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
// Each column gets its overlap with the span, divided by 16, so a pixel fully covered on all 16
// sub-rows sums to 1. For a span from 2.25 to 4.5, column 2 gets 0.75/16, column 3 gets 1/16 and
// column 4 gets 0.5/16.
void Coverage::add(int row, double a, double b) {
    a = std::max(a, 0.0);
    b = std::min(b, double(m_width));
    if (a >= b)
        return;
    float* line = &m_cover[std::size_t(row) * std::size_t(m_width)];
    for (int x = static_cast<int>(a); x < b; ++x)
        line[x] += static_cast<float>((std::min(b, x + 1.0) - std::max(a, double(x))) / kSubRows);
}

void polygonSpans(const std::vector<Point>& polygon, double y, Spans& spans) {
    std::vector<double> xs;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& p = polygon[i];
        const Point& q = polygon[(i + 1) % polygon.size()];
        // The half-open test counts a vertex lying exactly on y once and never takes a horizontal
        // edge. The sorted crossings are then paired inside and outside, which is the even-odd
        // rule.
        if ((p.y <= y) != (q.y <= y))
            xs.push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
        spans.emplace_back(xs[i], xs[i + 1]);
}

void roundStrokeSpans(const std::vector<Point>& path, double radius, double y, Spans& spans) {
    // Each segment adds its own span; where joints overlap, rasterise merges the spans.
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
        // The cross product's sign tells which way the outline turns at the corner; a straight
        // corner needs no join.
        const double turn = d1.x * d2.y - d1.y * d2.x;
        if (std::abs(turn) < 1e-6)
            continue;
        for (const double side : {1.0, -1.0}) {
            const Point o1{corner.x - d1.y * radius * side, corner.y + d1.x * radius * side};
            const Point o2{corner.x - d2.y * radius * side, corner.y + d2.x * radius * side};
            // On the outer side of the turn, the triangle of the corner and the two band corners
            // closes the gap, which makes the bevel.
            if ((turn > 0) != (side > 0)) {
                polygonSpans({corner, o1, o2}, y, spans);
                continue;
            }
            // t solves o1 + t·d1 = o2 + s·d2, the point where the two bands' inner edges cross;
            // the quadrilateral fills the inside up to that point.
            const double t = ((o2.x - o1.x) * d2.y - (o2.y - o1.y) * d2.x) / turn;
            polygonSpans({corner, o1, {o1.x + d1.x * t, o1.y + d1.y * t}, o2}, y, spans);
        }
    }
}

void cubicTo(std::vector<Point>& path, Point c1, Point c2, Point end) {
    // Enough pieces that the chords stay well under a tenth of a pixel off the emblem's curves.
    constexpr int kPieces = 24;
    // Starts from the path's last point, so the path must not be empty. It appends 24 points on
    // the Bernstein curve, the last being end exactly.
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
    // top picks the smallest y, otherwise the largest; an empty path gives +infinity or -infinity.
    double v = top ? INFINITY : -INFINITY;
    for (const Point& p : path)
        v = top ? std::min(v, p.y) : std::max(v, p.y);
    return v;
}

Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(std::size_t(width) * std::size_t(height)) {}

void Canvas::paint(const Coverage* coverage, const std::function<Rgba(int, int)>& colourAt) {
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            // A null coverage paints every pixel at full strength; coverage above 1 is held at 1.
            // Coverage 0.5 with alpha 255 moves the pixel halfway to the colour.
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

PixelImage Canvas::image() const {
    PixelImage out{m_width, m_height, {}};
    out.pixels.reserve(m_pixels.size());
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    // Each channel is rounded and clamped to 0 to 255; the canvas's alpha is dropped and the pixel
    // is written opaque.
    for (const Rgba& p : m_pixels)
        out.pixels.push_back(0xFF000000u | channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b));
    return out;
}

std::vector<Point> roundedRectangle(double x, double y, double width, double height,
                                    double radius) {
    // Enough chords per quarter that they stay well inside a tenth of a pixel of the arc.
    constexpr int kPieces = 16;
    const double right = x + width, bottom = y + height;
    const Point centres[] = {{right - radius, y + radius},
                             {right - radius, bottom - radius},
                             {x + radius, bottom - radius},
                             {x + radius, y + radius}};
    std::vector<Point> corners;
    // The corners are traced clockwise on screen (y grows downward): top right from its top point
    // to its right point, then bottom right, bottom left and top left, 17 points each. Consecutive
    // arcs are joined by the straight sides.
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double quarterTurn = std::numbers::pi / 2;
        const double from = (quarter - 1) * quarterTurn;
        for (int i = 0; i <= kPieces; ++i) {
            const double angle = from + quarterTurn * i / kPieces;
            corners.push_back({centres[quarter].x + radius * std::cos(angle),
                               centres[quarter].y + radius * std::sin(angle)});
        }
    }
    return corners;
}

} // namespace velmarin::raster
