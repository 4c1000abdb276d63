#pragma once

#include "ui/Colour.h"
#include "ui/paint/FlatButtonModel.h"

#include <cstdint>
#include <string>

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace velmarin {

class PropertyBag;

// The launcher's own push button (FlatButtonModel) as a Qt widget.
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

    bool Value() const { return m_model.value(); }
    std::int32_t BorderStyle() const { return m_model.borderStyle(); }
    std::int32_t ButtonStyle() const { return m_model.buttonStyle(); }
    bool TextBold() const { return m_model.textBold(); }
    const std::string& Caption() const { return m_model.caption(); }
    Colour ForeColor() const { return m_model.foreColor(); }
    Colour ForeOver() const { return m_model.foreOver(); }
    Colour BackColor() const { return m_model.backColor(); }
    Colour ctlBackColor() const { return m_model.ctlBackColor(); }
    Colour BorderColor() const { return m_model.borderColor(); }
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

    // The advance and line height of a caption in the button's font.
    static FlatButtonModel::Size captionText(const std::string& caption, bool bold);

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
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void pictureSizes();
    bool outside(const QPointF& position) const;
    bool reaches(const QPointF& position) const;
    void leave();

    FlatButtonModel m_model;
    QPixmap m_picture;
    QPixmap m_pictureDisabled;
};

} // namespace velmarin
