#pragma once

#include <cstdint>

namespace velmarin {

// A colour as the host stores it: red in the low byte, then green, then blue; with the top bit
// set, the low byte names a system colour by index instead.
using Colour = std::uint32_t;

constexpr Colour kSystemColourFlag = 0x80000000u;
constexpr Colour kButtonFace = kSystemColourFlag | 15u;

constexpr Colour rgbColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<Colour>(red) | static_cast<Colour>(green) << 8 |
           static_cast<Colour>(blue) << 16;
}

constexpr std::uint8_t redOf(Colour c) { return static_cast<std::uint8_t>(c & 0xFFu); }
constexpr std::uint8_t greenOf(Colour c) { return static_cast<std::uint8_t>(c >> 8 & 0xFFu); }
constexpr std::uint8_t blueOf(Colour c) { return static_cast<std::uint8_t>(c >> 16 & 0xFFu); }

// The plain colour to draw. System colours resolve to the classic desktop defaults, so the
// controls look the same on every platform and theme; an unknown index is black.
Colour resolveColour(Colour colour);

} // namespace velmarin
