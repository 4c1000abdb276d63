#pragma once

#include "ui/paint/PaintPlan.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmarin {

// imgBG's art without its texts, for a window of width x height pixels drawn at scale device
// pixels per pixel: the sky, a green glow behind the emblem, fine diagonal lines across the
// header, the emblem (a shield with a V) and the rule under the header, antialiased.
PixelImage renderBackdrop(int width, int height, double scale = 1.0);

// The texts over the art, bold in the window's font: their left end on the baseline, each
// letter followed by spacing pixels.
struct BackdropText {
    const char* text;
    double x;
    double baseline;
    double points;
    double spacing;
    Colour colour;
};
inline constexpr std::array<BackdropText, 3> kBackdropTexts = {{
    {"VELMARIN", 86, 64, 22, 5, rgbColour(0xF7, 0xF7, 0xF7)},
    {"LAUNCHER", 89, 84, 7.5, 6.5, rgbColour(0x80, 0xFF, 0x80)},
    {"PATCH NOTES", 22, 152, 7.5, 3, rgbColour(0xA9, 0xB0, 0xBA)},
}};

// Keeps the last rendering, so that only a change of size renders the art again.
class BackdropArt {
public:
    // A step that draws the art over a window of width x height pixels.
    PaintStep step(int width, int height, double scale = 1.0);

private:
    std::shared_ptr<const PixelImage> m_image;
    int m_width = 0;
    int m_height = 0;
    double m_scale = 0;
};

} // namespace velmarin
