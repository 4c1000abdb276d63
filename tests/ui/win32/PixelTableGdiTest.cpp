// The shared pixel table against the GDI renderer, into a DIB section.
#include "paint/PixelTable.h"

#include "support/ParamName.h"

#include "ui/win32/GdiPaint.h"

namespace velmarin {
namespace {

// A 32-bit top-down DIB section selected into a memory context, with the system's GUI font.
class DibSurface {
public:
    DibSurface(int width, int height) : m_width(width) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        // A negative height makes the DIB top-down, so row 0 is the image's top row and at() can
        // index pixels as y * width + x with no flipping.
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        // The objects that were selected before are kept so the destructor can put them back
        // before it deletes the bitmap and the context.
        m_old = SelectObject(m_dc, m_bitmap);
        m_oldFont = SelectObject(m_dc, GetStockObject(DEFAULT_GUI_FONT));
        // Magenta: whatever the plan leaves unpainted shows.
        std::fill_n(static_cast<std::uint32_t*>(m_bits), std::size_t(width) * std::size_t(height),
                    0x00FF00FFu);
    }
    ~DibSurface() {
        // The font and then the bitmap are deselected first, because a bitmap still selected into
        // a context cannot be deleted.
        SelectObject(m_dc, m_oldFont);
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    HDC dc() const { return m_dc; }
    Colour at(int x, int y) const {
        // GDI may batch drawing calls, so they are flushed before the bits are read.
        GdiFlush();
        const std::uint32_t bgra =
            static_cast<const std::uint32_t*>(m_bits)[std::size_t(y) * std::size_t(m_width) +
                                                      std::size_t(x)];
        // A 32-bit BI_RGB pixel keeps blue in its low byte and red in bits 16 to 23, so 0x00FF0000
        // in the DIB reads back as pure red.
        return rgbColour(static_cast<std::uint8_t>(bgra >> 16), static_cast<std::uint8_t>(bgra >> 8),
                         static_cast<std::uint8_t>(bgra));
    }

private:
    int m_width;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    HGDIOBJ m_oldFont = nullptr;
    void* m_bits = nullptr;
};

// Fills a 16 x 16 bitmap with one colour through a temporary context and deselects it before
// returning; the caller owns the bitmap and deletes it.
HBITMAP solid(HDC like, Colour colour) {
    HBITMAP bitmap = CreateCompatibleBitmap(like, pixels::kPictureSide, pixels::kPictureSide);
    HDC dc = CreateCompatibleDC(like);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all{0, 0, pixels::kPictureSide, pixels::kPictureSide};
    HBRUSH brush = CreateSolidBrush(RGB(redOf(colour), greenOf(colour), blueOf(colour)));
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

class GdiPixelTable : public testing::TestWithParam<pixels::Case> {};

TEST_P(GdiPixelTable, DrawsThePlanAsTheRulesSay) {
    const pixels::Case& c = GetParam();
    DibSurface surface(c.width, c.height);
    // Text is measured on the surface's own context, so the sizes match where the plan is drawn.
    const pixels::MeasureText measure = [&](const std::string& text, bool bold) {
        const TextExtent extent = planTextExtent(surface.dc(), text, FlatButtonModel::kFontFace,
                                                 FlatButtonModel::kFontPoints, bold);
        return FlatButtonModel::Size{extent.width, extent.height};
    };
    HBITMAP picture = solid(surface.dc(), pixels::kPictureColour);
    HBITMAP pictureDisabled = solid(surface.dc(), pixels::kPictureDisabledColour);
    // Picture index kPicture gets the blue bitmap, and any other index gets the green one.
    drawPlan(surface.dc(), c.plan(measure), [&](int which) {
        return which == FlatButtonModel::kPicture ? picture : pictureDisabled;
    });
    pixels::checkCase(c, measure, [&](int x, int y) { return surface.at(x, y); });
    DeleteObject(picture);
    DeleteObject(pictureDisabled);
}

// Each case from the shared table becomes one test, named by ParamName.
INSTANTIATE_TEST_SUITE_P(Cases, GdiPixelTable, testing::ValuesIn(pixels::cases()),
                         test::ParamName());

} // namespace
} // namespace velmarin
