/*
 * Lays out a flat push button's face, caption and picture in twips, and turns the result into a
 * paint plan. Most setters store a property and run resizeLayout, which recomputes colours, the
 * face and the content's places. Pointer events only touch the caption's colour and place: press
 * nudges the content from where it stands, and release or leave run contentLayout, which
 * re-centres caption and picture but keeps the face and colours. Layouts read rectangles left by
 * earlier ones, so the order of calls changes the result. plan() reads the current state without
 * changing it.
 */
#include "ui/paint/FlatButtonModel.h"

#include <algorithm>

namespace velmarin {

FlatButtonModel::FlatButtonModel(double dotsPerInch) : m_twips(dotsPerInch) {
    // What a new button placed on a window looks like.
    m_caption = "Command Button";
    // Runs once here so the face and caption have places before any setter or plan is called.
    resizeLayout();
}

void FlatButtonModel::setBorderStyle(std::int32_t style) {
    m_borderStyle = style;
    // Styles other than 0 and 1 are stored, but m_rounded keeps its last value, so the face keeps
    // its shape.
    if (style == kRectangle || style == kRoundedRectangle) {
        m_rounded = style == kRoundedRectangle;
    }
    resizeLayout();
}

void FlatButtonModel::setButtonStyle(std::int32_t style) {
    m_buttonStyle = style;
    resizeLayout();
}

// Only refits the caption's size to the new text, and only while a picture is shown; its place
// waits for the next layout.
void FlatButtonModel::setTextBold(bool bold, Size captionText) {
    m_textBold = bold;
    m_text = captionText;
    fitCaptionToText();
}

void FlatButtonModel::setCaption(const std::string& caption, Size captionText) {
    m_caption = caption;
    m_text = captionText;
    resizeLayout();
}

void FlatButtonModel::setForeColor(Colour colour) {
    // The caption changes at once, even while the pointer is over the button and enter had set it
    // to ForeOver.
    m_foreColor = colour;
    m_captionColour = colour;
}

void FlatButtonModel::setBackColor(Colour colour) {
    m_backColor = colour;
    m_faceFill = colour;
    // While Value is set, the area around the face shows CtlBackColor; the next resizeLayout sets
    // it back to the face fill.
    m_background = m_value ? m_ctlBackColor : colour;
}

void FlatButtonModel::setBorderColor(Colour colour) {
    m_borderColor = colour;
    m_faceBorder = colour;
}

void FlatButtonModel::setPictureSizes(Size picture, Size pictureDisabled) {
    m_picture = picture;
    m_pictureDisabled = pictureDisabled;
    resizeLayout();
}

void FlatButtonModel::setEnabled(bool enabled) {
    m_enabled = enabled;
    resizeLayout();
}

void FlatButtonModel::resize(Size size) {
    m_size = size;
    resizeLayout();
}

void FlatButtonModel::leave() {
    m_captionColour = m_foreColor;
    contentLayout();
}

// Moves the content from where it stands, so presses without a release add up; only contentLayout,
// through release or leave, puts it back.
void FlatButtonModel::press() {
    m_captionRect.x += m_twips.toPixels(10);
    m_captionRect.y += m_twips.toPixels(10);
    if (pictureShown() && m_caption.empty()) {
        m_pictureTop += m_twips.toPixels(20);
    }
}

void FlatButtonModel::release() {
    contentLayout();
    m_captionColour = m_foreColor;
}

PaintRect FlatButtonModel::pictureRect() const {
    if (!pictureShown()) {
        return {};
    }
    return {m_pictureLeft, m_pictureTop, m_shown.width, m_shown.height};
}

int FlatButtonModel::faceRadius() const {
    // Integer division of the shorter side: a 90 x 30 face gets radius 5.
    return std::min(m_face.width, m_face.height) / 6;
}

// Without a picture the caption keeps the width resizeLayout gave it (the button less 100 twips),
// across which TextTop centres the text.
void FlatButtonModel::fitCaptionToText() {
    if (!pictureShown()) {
        return;
    }
    m_captionRect.width = m_text.width;
    m_captionRect.height = m_text.height;
}

void FlatButtonModel::resizeLayout() {
    const double w = m_twips.fromPixels(m_size.width);
    const double h = m_twips.fromPixels(m_size.height);

    m_shown = m_enabled ? m_picture : m_pictureDisabled;
    // A disabled button swaps fill and border.
    m_faceFill = m_enabled ? m_backColor : m_borderColor;
    m_background = m_faceFill;
    m_faceBorder = m_enabled ? m_borderColor : m_backColor;

    // The caption spans the width less 100 twips, so it always starts 50 twips in: for w = 1200 it
    // is 1100 wide at x 50.
    const double captionWidth = w - 100;
    const double captionHeight = m_twips.fromPixels(m_text.height);
    m_captionRect = {m_twips.toPixels(roundHalfEven((w - captionWidth) / 2)),
                     m_twips.toPixels(roundHalfEven((h - captionHeight) / 2)),
                     m_twips.toPixels(captionWidth), m_text.height};
    const double pictureWidth = m_twips.fromPixels(m_shown.width);
    const double pictureHeight = m_twips.fromPixels(m_shown.height);
    m_pictureTop = m_twips.toPixels(roundHalfEven((h - pictureHeight) / 2));

    // Style 1 makes the face 100 twips taller than the control, so its bottom border line falls
    // below the control's last row.
    const double faceHeight = m_buttonStyle == 1 ? h + 100 : h;
    // Only style 2 moves the face's left; no style sets it back.
    const int faceLeft = m_buttonStyle == 2 ? m_twips.toPixels(-50) : m_face.x;
    m_face = {faceLeft, 0, m_twips.toPixels(w), m_twips.toPixels(faceHeight)};

    // Caption and picture are centred as one group. For w 1200, a 600-twip caption and a 240-twip
    // picture, left = (1200 - 600 + 240) / 2 = 420 and the picture sits at 420 - 240 - 40 = 140.
    // Without a caption the picture is centred: 600 - 120 = 480.
    if (pictureShown()) {
        fitCaptionToText();
        const double width = m_twips.fromPixels(m_captionRect.width);
        const int left = roundHalfEven((w - width + pictureWidth) / 2);
        m_captionRect.x = m_twips.toPixels(left);
        m_pictureLeft =
            m_caption.empty()
                ? m_twips.toPixels(roundHalfEven(w / 2) - roundHalfEven(pictureWidth / 2))
                : m_twips.toPixels(left - pictureWidth - 40);
    }
}

void FlatButtonModel::contentLayout() {
    const double w = m_twips.fromPixels(m_size.width);
    const double h = m_twips.fromPixels(m_size.height);
    const double captionHeight = m_twips.fromPixels(m_captionRect.height);
    double captionWidth = m_twips.fromPixels(m_captionRect.width);
    // Re-centring from the current width and height undoes any shift left by press.
    m_captionRect.x = m_twips.toPixels(roundHalfEven((w - captionWidth) / 2));
    m_captionRect.y = m_twips.toPixels(roundHalfEven((h - captionHeight) / 2));
    if (!pictureShown()) {
        return;
    }
    fitCaptionToText();
    captionWidth = m_twips.fromPixels(m_captionRect.width);
    const double pictureWidth = m_twips.fromPixels(m_shown.width);
    const double pictureHeight = m_twips.fromPixels(m_shown.height);
    const int left = roundHalfEven((w - captionWidth + pictureWidth) / 2);
    m_captionRect.x = m_twips.toPixels(left);
    double pictureLeft = left - pictureWidth - 40;
    if (m_caption.empty()) {
        // With no caption, style 1 puts the picture 30 twips right of left - pictureWidth instead
        // of centring it as the other styles do.
        pictureLeft = m_buttonStyle == 1 ? left - pictureWidth + 30
                                         : roundHalfEven(w / 2) - roundHalfEven(pictureWidth / 2);
    }
    m_pictureLeft = m_twips.toPixels(pictureLeft);
    m_pictureTop = m_twips.toPixels(roundHalfEven((h - pictureHeight) / 2));
}

PaintPlan FlatButtonModel::plan() const {
    PaintPlan steps;
    // Steps are drawn in order: background, face, caption, picture. Each later step covers the
    // earlier ones, so the border lines must follow the face fill.
    steps.push_back(fillStep({0, 0, m_size.width, m_size.height}, m_background));
    const PaintRect& f = m_face;
    if (m_rounded) {
        PaintStep face;
        face.kind = PaintStep::Kind::RoundedFace;
        face.rect = f;
        face.colour = resolveColour(m_faceFill);
        face.border = resolveColour(m_faceBorder);
        face.radius = faceRadius();
        steps.push_back(face);
    } else {
        steps.push_back(fillStep(f, m_faceFill));
        // The four one-pixel lines run along the face's outer rows and columns. Where the face
        // reaches past the control (styles 1 and 2), that line lands outside it.
        steps.push_back(fillStep({f.x, f.y, f.width, 1}, m_faceBorder));
        steps.push_back(fillStep({f.x, f.y + f.height - 1, f.width, 1}, m_faceBorder));
        steps.push_back(fillStep({f.x, f.y, 1, f.height}, m_faceBorder));
        steps.push_back(fillStep({f.x + f.width - 1, f.y, 1, f.height}, m_faceBorder));
    }
    PaintStep caption;
    caption.kind = PaintStep::Kind::TextTop;
    caption.rect = m_captionRect;
    caption.colour = resolveColour(m_captionColour);
    caption.text = m_caption;
    caption.fontFace = kFontFace;
    caption.fontPoints = kFontPoints;
    caption.bold = m_textBold;
    steps.push_back(caption);
    if (pictureShown()) {
        PaintStep picture;
        picture.kind = PaintStep::Kind::Picture;
        picture.rect = pictureRect();
        // The picture number follows m_enabled, as m_shown does in resizeLayout, so the drawn
        // picture matches the size that was laid out.
        picture.picture = m_enabled ? kPicture : kPictureDisabled;
        steps.push_back(picture);
    }
    return steps;
}

} // namespace velmarin
