#pragma once

#include "ui/paint/PaintPlan.h"

namespace velmarin {

// The patch notes' slim vertical scroll bar as the Linux view's style sheet draws it: no arrow
// buttons, a track the colour of the notes, and a handle with rounded ends whose length shows
// how much of the page is in view. Positions are the view's scroll offsets, 0 to maximum, in
// pixels; the page is the visible height. The arithmetic is Qt's scroll bar's, so a page shows
// the same handle in both windows.
class ScrollBarModel {
public:
    static constexpr int kWidth = 10;
    static constexpr int kMargin = 2;
    static constexpr int kRadius = 3;
    static constexpr int kMinHandle = 24;
    static constexpr Colour kTrack = rgbColour(0x1B, 0x1F, 0x25);
    static constexpr Colour kHandle = rgbColour(0x3A, 0x41, 0x4B);
    static constexpr Colour kHandleHover = rgbColour(0x4F, 0x58, 0x65);

    // The bar's place in the view; the track and handle lie inside its margin.
    void setBounds(PaintRect bar) { m_bounds = bar; }
    // A maximum of 0 is a page that fits: the bar is not shown. The position is kept, clamped.
    void setRange(int maximum, int page);
    // Clamped to 0..maximum.
    void setPosition(int position);

    bool visible() const { return m_maximum > 0; }
    int position() const { return m_position; }
    int maximum() const { return m_maximum; }
    int page() const { return m_page; }
    PaintRect bounds() const { return m_bounds; }
    PaintRect groove() const;
    PaintRect handle() const;

    // The position after a press on the track at view row y: a page towards it (none on the
    // handle).
    int pagedTowards(int y) const;
    // The position that puts the handle's top at view row top, as a drag moves it.
    int positionForHandleTop(int top) const;

    // Nothing when the bar is not shown.
    PaintPlan plan(bool hover) const;

private:
    int handleLength() const;

    PaintRect m_bounds;
    int m_maximum = 0;
    int m_page = 0;
    int m_position = 0;
};

} // namespace velmarin
