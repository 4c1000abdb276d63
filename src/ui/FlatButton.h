#pragma once

#include "ui/Colour.h"

#include <cstdint>
#include <string>

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmarin {

class PropertyBag;

// The launcher's own push button: a flat face with a one-line border, a centred caption with
// an optional picture beside it, a caption colour that follows the pointer, and a small shift
// of the caption while the left button is held. Built from three child elements (face, caption,
// picture) that the control lays out in twips.
//
// Hover tracking grabs the pointer while it is over the button, so that the move that leaves
// reaches the button and ends the hover (and any press) there. Event coordinates are in twips
// relative to the button; Button is 1 left, 2 right, 4 middle; Shift is 1 Shift, 2 Ctrl, 4 Alt.
// Enabled is the widget's own enabled state: a disabled button swaps fill and border, shows
// PictureDisabled and receives no pointer input.
class FlatButton : public QWidget {
    Q_OBJECT

public:
    explicit FlatButton(QWidget* parent = nullptr);

    bool Value() const { return m_value; }
    std::int32_t BorderStyle() const { return m_borderStyle; }
    std::int32_t ButtonStyle() const { return m_buttonStyle; }
    bool TextBold() const { return m_textBold; }
    const std::string& Caption() const { return m_caption; }
    Colour ForeColor() const { return m_foreColor; }
    Colour ForeOver() const { return m_foreOver; }
    Colour BackColor() const { return m_backColor; }
    Colour ctlBackColor() const { return m_ctlBackColor; }
    Colour BorderColor() const { return m_borderColor; }
    const QPixmap& Picture() const { return m_picture; }
    const QPixmap& PictureDisabled() const { return m_pictureDisabled; }

    // A toggle state; it only chooses the background that setBackColor gives the control.
    void setValue(bool value);
    // 0 rectangle, 1 rounded rectangle; other values keep the face as it is.
    void setBorderStyle(std::int32_t style);
    // 0 plain; 1 hides the bottom border; 2 hides the left border.
    void setButtonStyle(std::int32_t style);
    void setTextBold(bool bold);
    void setCaption(const std::string& caption);
    // Caption colour while the pointer is away.
    void setForeColor(Colour colour);
    // Caption colour while the pointer is over the button.
    void setForeOver(Colour colour);
    void setBackColor(Colour colour);
    // The control's own background behind the face while Value is true.
    void setCtlBackColor(Colour colour);
    void setBorderColor(Colour colour);
    // A null pixmap is no picture.
    void setPicture(const QPixmap& picture);
    void setPictureDisabled(const QPixmap& picture);

    // The four-way move pointer, and back to the default pointer.
    void MoveAllIcon();
    void RestoreIcon();

    // The shared press and release handling; the pointer events call them.
    void MouseDownFunc();
    void MouseUpFunc(short button, float x, float y);

    // Persisted form, read and written in a fixed order with their defaults.
    void readProperties(const PropertyBag& bag);
    void writeProperties(PropertyBag& bag) const;

signals:
    void Click();
    void MouseDown(short button, short shift, float x, float y);
    void MouseMove(short button, short shift, float x, float y);
    void MouseUp(short button, short shift, float x, float y);
    // The pointer has left the button after hovering over it.
    void MouseOut();
    // A property that the host should save has changed (every one but ctlBackColor).
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Face;
    class Image;

    void resizeLayout();
    void contentLayout();
    void fitCaptionToText();
    bool pictureShown() const;
    void setCaptionColour(Colour colour);
    void setBackground(Colour colour);
    bool outside(const QPointF& position) const;
    bool reaches(const QPointF& position) const;
    void leave();

    Face* m_face;
    QLabel* m_captionLabel;
    Image* m_image;

    bool m_value = false;
    std::int32_t m_borderStyle = 0;
    std::int32_t m_buttonStyle = 0;
    bool m_textBold = false;
    std::string m_caption;
    Colour m_foreColor = 0;
    Colour m_foreOver = 0xFF0000;
    Colour m_backColor = kButtonFace;
    Colour m_ctlBackColor = 0;
    Colour m_borderColor = 0;
    QPixmap m_picture;
    QPixmap m_pictureDisabled;
};

} // namespace velmarin
