#pragma once

#include "ui/paint/PaintPlan.h"

#include <functional>
#include <string>

#include <windows.h>

namespace velmarin {

// The pictures a plan names, by number; null when there is none.
using GdiPlanPictures = std::function<HBITMAP(int)>;

// Draws a plan into a device context with GDI; text without a font face uses the font
// selected into it.
void drawPlan(HDC dc, const PaintPlan& plan, const GdiPlanPictures& pictures = {});

// Answers WM_PAINT for a whole window through an off-screen bitmap, so nothing flickers:
// paint draws into the bitmap's context, given the client rectangle.
void paintBuffered(HWND window, const std::function<void(HDC, const RECT&)>& paint);

// A plan's text font at the context's resolution; the caller deletes it.
HFONT createPlanFont(HDC dc, const std::string& face, double points, bool bold);

// The advance and line height of text in that font, in pixels.
struct TextExtent {
    int width = 0;
    int height = 0;
    int ascent = 0;
};
TextExtent planTextExtent(HDC dc, const std::string& text, const std::string& face,
                          double points, bool bold);

} // namespace velmarin
