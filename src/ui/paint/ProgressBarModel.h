#pragma once

#include "ui/paint/PaintPlan.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmarin {

// The launcher's flat, dark progress bar, without a toolkit: its properties, the rules that
// keep them consistent, and the picture they make. A one-pixel border surrounds a seven-row
// track, and the bar is a light vertical gradient.
class ProgressBarModel {
public:
    static constexpr int kMaxHeightTwips = 240;
    static constexpr std::int32_t kInitialValue = -1;
    static constexpr std::int32_t kInitialMax = 100;
    static constexpr std::int32_t kInitialMin = 0;

    std::int32_t value() const { return m_value; }
    std::int32_t max() const { return m_max; }
    std::int32_t min() const { return m_min; }
    bool secondaryUse() const { return m_secondaryUse; }
    std::int32_t secondaryVal() const { return m_secondaryVal; }

    // Lowered to Max if greater; no lower bound.
    void setValue(std::int32_t value);
    // Raised to Min + 1 if not greater than Min; Value follows it down.
    void setMax(std::int32_t max);
    // Lowered to Max - 1 if not less than Max; Value is left alone.
    void setMin(std::int32_t min);
    // Shows SecondaryVal + " %" on the bar instead of nothing.
    void setSecondaryUse(bool use) { m_secondaryUse = use; }
    void setSecondaryVal(std::int32_t value);

    // The percentage the bar shows (0 to 100).
    int percent() const;
    // The bar end e for a control width pixels wide; nothing while Value is below Min (no bar
    // at all). A bar is a line from column 1 to e without its end point: columns 1 to e - 1,
    // or column 1 alone for e 0.
    std::optional<int> barEnd(int width) const;

    // What the control shows; equal pictures draw the same pixels.
    struct Picture {
        std::optional<int> barEnd;
        std::string label;
        bool labelBlack = false;
        bool operator==(const Picture&) const = default;
    };
    Picture picture(int width) const;

    // The steps that draw picture over a control of the given size and background.
    static PaintPlan plan(const Picture& picture, int width, int height, Colour background);

private:
    std::int32_t m_value = kInitialValue;
    std::int32_t m_max = kInitialMax;
    std::int32_t m_min = kInitialMin;
    bool m_secondaryUse = false;
    std::int32_t m_secondaryVal = 0;
};

} // namespace velmarin
