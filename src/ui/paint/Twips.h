#pragma once

namespace velmarin {

// Rounds half to even, as the classic integer conversion does; saturates at the int range.
int roundHalfEven(double value);

// The host's logical unit: 1440 twips per inch, so 15 twips per pixel at 96 dots per inch.
class Twips {
public:
    explicit Twips(double dotsPerInch);

    double perPixel() const { return m_perPixel; }
    double fromPixels(double pixels) const { return pixels * m_perPixel; }
    // Positions snap to whole pixels, the way the host places its child windows.
    int toPixels(double twips) const { return roundHalfEven(twips / m_perPixel); }

private:
    double m_perPixel;
};

} // namespace velmarin
