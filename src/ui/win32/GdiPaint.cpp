/*
 * Draws paint plans with GDI and measures their text. drawPlan walks the steps in order, so later
 * steps cover earlier ones, and hands each kind to a helper. Each helper that selects objects into
 * the context puts the previous ones back before deleting its own. createPlanFont serves both
 * drawing and planTextExtent, so measured and drawn text use the same font. paintBuffered gives a
 * paint callback an off-screen context and copies the result to the window.
 */
#include "ui/win32/GdiPaint.h"

#include "platform/win32/Win32Text.h"

#include <algorithm>
#include <cmath>

namespace velmarin {
namespace {

COLORREF colorRef(Colour colour) {
    // The stored layout (red in the low byte) is COLORREF's own.
    return RGB(redOf(colour), greenOf(colour), blueOf(colour));
}

RECT winRect(const PaintRect& r) {
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

void fill(HDC dc, const PaintRect& r, Colour colour) {
    const RECT rect = winRect(r);
    // SetDCBrushColor with the stock DC brush: no object to create per rectangle.
    SetDCBrushColor(dc, colorRef(colour));
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void roundedFace(HDC dc, const PaintStep& step) {
    HPEN pen = CreatePen(PS_SOLID, 1, colorRef(step.border));
    HBRUSH brush = CreateSolidBrush(colorRef(step.colour));
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    const PaintRect& r = step.rect;
    // RoundRect's outline stays inside the rectangle, so its last column and row are the
    // rect's own; the ellipse that rounds a corner is twice the radius across.
    RoundRect(dc, r.x, r.y, r.x + r.width, r.y + r.height, 2 * step.radius, 2 * step.radius);
    // The previous objects go back in before deleting, because GDI objects still selected into a
    // context are not to be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void text(HDC dc, const PaintStep& step) {
    // With no face, no font is created and the context's current font draws the text.
    HFONT font = step.fontFace.empty()
                     ? nullptr
                     : createPlanFont(dc, step.fontFace, step.fontPoints, step.bold);
    const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, colorRef(step.colour));
    SetBkMode(dc, TRANSPARENT);
    RECT rect = winRect(step.rect);
    // TextCentred centres the line both ways in the rect; TextTop keeps it horizontally centred at
    // the top. DT_NOPREFIX draws an ampersand as itself.
    const UINT format = step.kind == PaintStep::Kind::TextCentred
                            ? DT_CENTER | DT_VCENTER | DT_SINGLELINE
                            : DT_CENTER | DT_TOP | DT_SINGLELINE;
    const std::wstring wide = wideText(step.text);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format | DT_NOPREFIX);
    if (font != nullptr) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
}

void picture(HDC dc, const PaintStep& step, HBITMAP bitmap) {
    HDC source = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(source, bitmap);
    // Copies from the bitmap's top-left at the step's size without scaling, so a larger bitmap is
    // cut off.
    BitBlt(dc, step.rect.x, step.rect.y, step.rect.width, step.rect.height, source, 0, 0,
           SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

void image(HDC dc, const PaintStep& step, const PixelImage& image) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height; // top-down, as the rows are stored
    info.bmiHeader.biPlanes = 1;
    // At 32 bits with BI_RGB, GDI reads each pixel as four bytes: blue, green, red, then one
    // unused.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Scales the whole image to the step's rect; equal sizes copy it pixel for pixel.
    StretchDIBits(dc, step.rect.x, step.rect.y, step.rect.width, step.rect.height, 0, 0,
                  image.width, image.height, image.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

} // namespace

HFONT createPlanFont(HDC dc, const std::string& face, double points, bool bold) {
    // A negative height asks for the character height rather than the cell height: 8.5 points at
    // 96 dots per inch is 11.33, rounded to 11.
    const int height =
        -static_cast<int>(std::lround(points * GetDeviceCaps(dc, LOGPIXELSY) / 72.0));
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, wideText(face).c_str());
}

TextExtent planTextExtent(HDC dc, const std::string& text, const std::string& face,
                          double points, bool bold) {
    HFONT font = createPlanFont(dc, face, points, bold);
    const HGDIOBJ old = SelectObject(dc, font);
    const std::wstring wide = wideText(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    DeleteObject(font);
    // The width is the string's advance; the height and ascent come from the same font's metrics,
    // read before the font is deselected.
    return {static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight),
            static_cast<int>(metrics.tmAscent)};
}

void drawPlan(HDC dc, const PaintPlan& plan, const GdiPlanPictures& pictures) {
    for (const PaintStep& step : plan) {
        switch (step.kind) {
        case PaintStep::Kind::Fill:
            fill(dc, step.rect, step.colour);
            break;
        case PaintStep::Kind::RoundedFace:
            roundedFace(dc, step);
            break;
        case PaintStep::Kind::TextCentred:
        case PaintStep::Kind::TextTop:
            text(dc, step);
            break;
        case PaintStep::Kind::Picture:
            // Picture steps are skipped when there is no lookup or it has no bitmap for that
            // number, and image steps are skipped when they hold no pixels.
            if (HBITMAP bitmap = pictures ? pictures(step.picture) : nullptr) {
                picture(dc, step, bitmap);
            }
            break;
        case PaintStep::Kind::Image:
            if (step.image && !step.image->pixels.empty()) {
                image(dc, step, *step.image);
            }
            break;
        }
    }
}

void paintBuffered(HWND window, const std::function<void(HDC, const RECT&)>& paint) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    HDC memory = CreateCompatibleDC(dc);
    // The bitmap is made compatible with the window's context, not the memory one, which would
    // give a one-colour bitmap; each side is kept at least one pixel.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1),
                                            std::max<LONG>(client.bottom, 1));
    const HGDIOBJ old = SelectObject(memory, bitmap);
    // The callback draws everything off-screen, then a single copy puts the whole client area on
    // screen.
    paint(memory, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(window, &ps);
}

} // namespace velmarin
