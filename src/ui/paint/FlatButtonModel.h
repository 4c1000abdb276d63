#pragma once

#include "ui/paint/PaintPlan.h"
#include "ui/paint/Twips.h"

#include <cstdint>
#include <string>

namespace velmarin {

// The launcher's own push button without a toolkit: a flat face with a one-line border, a
// centred caption with an optional picture beside it, a caption colour that follows the
// pointer, and a small shift of the caption while the left button is held. The button is made
// of three elements (face, caption, picture) laid out in twips; their places are kept between
// layouts, since some layouts move only some of them. Sizes are in the control's pixels; the
// renderer measures the caption's text and tells the model.
class FlatButtonModel {
public:
    static constexpr Colour kDefaultForeOver = 0xFF0000;
    static constexpr int kRectangle = 0;
    static constexpr int kRoundedRectangle = 1;
    // The caption's font.
    static constexpr const char* kFontFace = "Verdana";
    static constexpr double kFontPoints = 8.25;
    // The numbers a plan gives the two pictures.
    static constexpr int kPicture = 0;
    static constexpr int kPictureDisabled = 1;

    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };

    explicit FlatButtonModel(double dotsPerInch = 96);

    bool value() const { return m_value; }
    std::int32_t borderStyle() const { return m_borderStyle; }
    std::int32_t buttonStyle() const { return m_buttonStyle; }
    bool textBold() const { return m_textBold; }
    const std::string& caption() const { return m_caption; }
    Colour foreColor() const { return m_foreColor; }
    Colour foreOver() const { return m_foreOver; }
    Colour backColor() const { return m_backColor; }
    Colour ctlBackColor() const { return m_ctlBackColor; }
    Colour borderColor() const { return m_borderColor; }
    bool enabled() const { return m_enabled; }
    Size size() const { return m_size; }

    // The setters change the picture as the control does; captionText is the caption's text
    // extent (advance, line height) in the font it is drawn in.
    void setValue(bool value) { m_value = value; }
    // 0 rectangle, 1 rounded rectangle; other values keep the face as it is.
    void setBorderStyle(std::int32_t style);
    // 0 plain; 1 hides the bottom border; 2 hides the left border.
    void setButtonStyle(std::int32_t style);
    void setTextBold(bool bold, Size captionText);
    void setCaption(const std::string& caption, Size captionText);
    void setForeColor(Colour colour);
    void setForeOver(Colour colour) { m_foreOver = colour; }
    void setBackColor(Colour colour);
    void setCtlBackColor(Colour colour) { m_ctlBackColor = colour; }
    void setBorderColor(Colour colour);
    // A zero size is no picture.
    void setPictureSizes(Size picture, Size pictureDisabled);
    void setEnabled(bool enabled);
    void resize(Size size);

    // Pointer states: entering (the caption turns ForeOver), leaving, the left button pressed
    // and released over the button.
    void enter() { m_captionColour = m_foreOver; }
    void leave();
    void press();
    void release();

    // The pieces as they stand.
    PaintRect faceRect() const { return m_face; }
    PaintRect captionRect() const { return m_captionRect; }
    // Empty when no picture is shown.
    PaintRect pictureRect() const;
    bool pictureShown() const { return m_shown.width > 0 && m_shown.height > 0; }
    Colour captionColour() const { return m_captionColour; }
    Colour background() const { return m_background; }
    // The radius of a rounded face.
    int faceRadius() const;

    PaintPlan plan() const;

private:
    void resizeLayout();
    void contentLayout();
    void fitCaptionToText();

    Twips m_twips;
    bool m_value = false;
    std::int32_t m_borderStyle = 0;
    std::int32_t m_buttonStyle = 0;
    bool m_textBold = false;
    std::string m_caption;
    Colour m_foreColor = 0;
    Colour m_foreOver = kDefaultForeOver;
    Colour m_backColor = kButtonFace;
    Colour m_ctlBackColor = 0;
    Colour m_borderColor = 0;
    bool m_enabled = true;
    Size m_size;
    Size m_text;
    Size m_picture;
    Size m_pictureDisabled;

    // What is drawn.
    bool m_rounded = false;
    Colour m_faceFill = kButtonFace;
    Colour m_faceBorder = 0;
    Colour m_background = kButtonFace;
    Colour m_captionColour = 0;
    PaintRect m_face;
    PaintRect m_captionRect;
    Size m_shown;
    int m_pictureLeft = 0;
    int m_pictureTop = 0;
};

} // namespace velmarin
