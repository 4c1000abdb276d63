/*
 * Turns a colour into a plain colour: one without the top flag passes through unchanged, and a
 * flagged one is looked up by index in a fixed table of 31 desktop defaults.
 */
#include "ui/paint/Colour.h"

#include <array>

namespace velmarin {
namespace {

// Indexed as the classic system colour table (0 scroll bar ... 15 button face ... 30 menu bar).
constexpr std::array<Colour, 31> kSystemColours = {
    rgbColour(200, 200, 200), rgbColour(0, 0, 0),       rgbColour(153, 180, 209),
    rgbColour(191, 205, 219), rgbColour(240, 240, 240), rgbColour(255, 255, 255),
    rgbColour(100, 100, 100), rgbColour(0, 0, 0),       rgbColour(0, 0, 0),
    rgbColour(0, 0, 0),       rgbColour(180, 180, 180), rgbColour(244, 247, 252),
    rgbColour(171, 171, 171), rgbColour(0, 120, 215),   rgbColour(255, 255, 255),
    rgbColour(240, 240, 240), rgbColour(160, 160, 160), rgbColour(109, 109, 109),
    rgbColour(0, 0, 0),       rgbColour(0, 0, 0),       rgbColour(255, 255, 255),
    rgbColour(105, 105, 105), rgbColour(227, 227, 227), rgbColour(0, 0, 0),
    rgbColour(255, 255, 225), rgbColour(0, 0, 0),       rgbColour(0, 102, 204),
    rgbColour(185, 209, 234), rgbColour(215, 228, 242), rgbColour(51, 153, 255),
    rgbColour(240, 240, 240)};

} // namespace

Colour resolveColour(Colour colour) {
    if ((colour & kSystemColourFlag) == 0) {
        return colour;
    }
    // The index is the low 24 bits, so kButtonFace (flag | 15) reads entry 15, while flag | 40
    // lies past the table and gives 0, which is black.
    const Colour index = colour & 0xFFFFFFu;
    return index < kSystemColours.size() ? kSystemColours[index] : 0u;
}

} // namespace velmarin
