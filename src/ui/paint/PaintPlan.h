#pragma once

#include "ui/paint/Colour.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmarin {

struct PaintRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PaintRect&) const = default;
};

// A picture in memory, rows top down, each pixel 0xFFRRGGBB: the layout of Qt's RGB32 images
// and of a 32-bit Windows DIB, so both renderers take it as it is.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// One thing a control draws, in its own pixels, in the order given; later steps cover earlier
// ones. Colours are plain (system colours already resolved).
struct PaintStep {
    enum class Kind {
        // rect filled with colour.
        Fill,
        // A face with rounded corners of the given radius: filled with colour, its one-pixel
        // outline in border; the outline's right and bottom edges run along the rect's last
        // column and row.
        RoundedFace,
        // text in colour, clipped to rect: centred both ways, or centred across and at the top.
        TextCentred,
        TextTop,
        // The picture numbered picture (the caller's numbering) at rect's top left, at its size.
        Picture,
        // image, stretched over rect (its pixels are device pixels when the scale is not 1).
        Image,
    };
    Kind kind = Kind::Fill;
    PaintRect rect;
    Colour colour = 0;
    Colour border = 0;
    int radius = 0;
    std::string text; // ANSI (code page 1252)
    // Font: the face name and size; an empty face is the renderer's default font.
    std::string fontFace;
    double fontPoints = 0;
    bool bold = false;
    int picture = 0;
    std::shared_ptr<const PixelImage> image;
};

using PaintPlan = std::vector<PaintStep>;

inline PaintStep fillStep(PaintRect rect, Colour colour) {
    PaintStep step;
    step.rect = rect;
    step.colour = resolveColour(colour);
    return step;
}

} // namespace velmarin
