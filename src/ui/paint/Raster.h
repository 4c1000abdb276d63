#pragma once

#include "ui/paint/Colour.h"
#include "ui/paint/PaintPlan.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// Antialiased drawing into a PixelImage, for the art both renderers show alike: a shape is
// where horizontal lines cross it (spans), its coverage of each pixel is measured on sub-rows,
// and a colour goes over the pixels by coverage and alpha.
namespace velmarin::raster {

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

Rgba rgba(Colour colour, double alpha = 255);
Rgba mix(const Rgba& from, const Rgba& to, double t);
Rgba withAlpha(Rgba c, double alpha);

struct Stop {
    double at;
    Rgba colour;
};
// A gradient's colour at t, padded beyond its ends.
Rgba gradientAt(const std::vector<Stop>& stops, double t);

using Spans = std::vector<std::pair<double, double>>;

// How much of each pixel a shape covers, 0 to 1, from the shape's spans on sub-rows.
class Coverage {
public:
    Coverage(int width, int height);

    // spansAt(y): where the horizontal line y crosses the shape; spans may overlap.
    void rasterise(double top, double bottom, const std::function<void(double, Spans&)>& spansAt);
    float at(int x, int y) const {
        return m_cover[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
    }

private:
    void add(int row, double a, double b);

    int m_width;
    int m_height;
    std::vector<float> m_cover;
};

// The crossings of a closed polygon's edges with line y, paired even-odd.
void polygonSpans(const std::vector<Point>& polygon, double y, Spans& spans);
// A stroke along an open path, radius either side, with round caps and joins.
void roundStrokeSpans(const std::vector<Point>& path, double radius, double y, Spans& spans);
// A stroke around a closed polygon with bevelled joins, as Qt strokes it.
void bevelOutlineSpans(const std::vector<Point>& polygon, double radius, double y, Spans& spans);

// Appends a cubic curve from the path's last point, in chords.
void cubicTo(std::vector<Point>& path, Point c1, Point c2, Point end);
// A rectangle whose corners are quarter circles of the given radius, as a polygon.
std::vector<Point> roundedRectangle(double x, double y, double width, double height, double radius);
// The path's top (or bottom) y.
double yRange(const std::vector<Point>& path, bool top);

// Opaque pixels that colours are painted over.
class Canvas {
public:
    Canvas(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Draws colourAt(x, y) over every pixel, weighted by its alpha and the pixel's coverage
    // (every pixel wholly when there is no coverage).
    void paint(const Coverage* coverage, const std::function<Rgba(int, int)>& colourAt);
    PixelImage image() const;

private:
    int m_width;
    int m_height;
    std::vector<Rgba> m_pixels;
};

} // namespace velmarin::raster
