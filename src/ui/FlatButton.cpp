/*
 * Shows a FlatButtonModel as a Qt widget. Setters hand each property to the model, repaint and
 * emit PropertyChanged; caption and picture sizes are measured here and passed to the model as
 * numbers. Hover is kept by grabbing the mouse: the first move inside grabs it and enters the
 * model, and leave() releases it and emits MouseOut, also when the button is disabled or hidden.
 * Press and release become button and shift bit codes with twip coordinates, and a left release
 * emits Click. readProperties and writeProperties keep the properties in a PropertyBag, with
 * pictures stored as base64 PNG.
 */
#include "ui/FlatButton.h"

#include "codec/NumberedError.h"
#include "ui/AnsiText.h"
#include "ui/PropertyBag.h"
#include "ui/QtPaint.h"
#include "ui/paint/Twips.h"

#include <algorithm>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace velmarin {

namespace {

// Left, right and middle give bits 1, 2 and 4, so both main buttons held give 3. Any other button
// gives 0, which press and release ignore.
short vbButton(Qt::MouseButtons buttons) {
    short result = 0;
    if (buttons & Qt::LeftButton) {
        result |= 1;
    }
    if (buttons & Qt::RightButton) {
        result |= 2;
    }
    if (buttons & Qt::MiddleButton) {
        result |= 4;
    }
    return result;
}

// Shift, Control and Alt give bits 1, 2 and 4; Control with Alt gives 6.
short vbShift(Qt::KeyboardModifiers modifiers) {
    short result = 0;
    if (modifiers & Qt::ShiftModifier) {
        result |= 1;
    }
    if (modifiers & Qt::ControlModifier) {
        result |= 2;
    }
    if (modifiers & Qt::AltModifier) {
        result |= 4;
    }
    return result;
}

// The picture is saved as PNG into memory and base64-encoded. The result is ASCII, so Latin-1
// decoding keeps it intact.
QString pictureText(const QPixmap& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// Absent or empty text yields a null pixmap, meaning no picture. Text that does not load as PNG
// throws NumberedError with kInvalidPropertyValue.
QPixmap pictureFrom(const PropertyBag& bag, const char* name) {
    const std::string text = bag.readText(name, "");
    QPixmap picture;
    if (!text.empty() &&
        !picture.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(text)), "PNG")) {
        throw NumberedError(PropertyBag::kInvalidPropertyValue, "FlatButton",
                            std::string("Invalid property value: ") + name + " is not a picture");
    }
    return picture;
}

QFont captionFont(bool bold) {
    QFont font(QString::fromLatin1(FlatButtonModel::kFontFace));
    font.setPointSizeF(FlatButtonModel::kFontPoints);
    font.setWeight(QFont::Normal);
    font.setBold(bold);
    return font;
}

} // namespace

FlatButton::FlatButton(QWidget* parent) : QWidget(parent), m_model(logicalDpiX()) {
    // Without tracking, moves arrive only while a mouse button is held, so hover could never
    // start.
    setMouseTracking(true);
    // The model's own default caption is set again only to hand it its size measured in this
    // widget's font.
    m_model.setCaption(m_model.caption(), captionText(m_model.caption(), false));
}

FlatButtonModel::Size FlatButton::captionText(const std::string& caption, bool bold) {
    const QFontMetrics metrics(captionFont(bold));
    return {metrics.horizontalAdvance(fromAnsi(caption)), metrics.height()};
}

void FlatButton::pictureSizes() {
    const auto size = [](const QPixmap& p) {
        // A missing picture reports QSize()'s -1 by -1; a present one reports its size in
        // device-independent pixels rather than its pixel count.
        const QSize s = p.isNull() ? QSize() : p.deviceIndependentSize().toSize();
        return FlatButtonModel::Size{s.width(), s.height()};
    };
    m_model.setPictureSizes(size(m_picture), size(m_pictureDisabled));
    update();
}

void FlatButton::setValue(bool value) {
    m_model.setValue(value);
    emit PropertyChanged(QStringLiteral("Value"));
}

void FlatButton::setBorderStyle(std::int32_t style) {
    m_model.setBorderStyle(style);
    update();
    emit PropertyChanged(QStringLiteral("BorderStyle"));
}

void FlatButton::setButtonStyle(std::int32_t style) {
    m_model.setButtonStyle(style);
    update();
    emit PropertyChanged(QStringLiteral("ButtonStyle"));
}

void FlatButton::setTextBold(bool bold) {
    // The caption is measured again because bold text is wider.
    m_model.setTextBold(bold, captionText(m_model.caption(), bold));
    update();
    emit PropertyChanged(QStringLiteral("TextBold"));
}

void FlatButton::setCaption(const std::string& caption) {
    m_model.setCaption(caption, captionText(caption, m_model.textBold()));
    update();
    emit PropertyChanged(QStringLiteral("Caption"));
}

void FlatButton::setForeColor(Colour colour) {
    m_model.setForeColor(colour);
    update();
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void FlatButton::setForeOver(Colour colour) {
    m_model.setForeOver(colour);
    emit PropertyChanged(QStringLiteral("ForeOver"));
}

void FlatButton::setBackColor(Colour colour) {
    m_model.setBackColor(colour);
    update();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void FlatButton::setCtlBackColor(Colour colour) {
    m_model.setCtlBackColor(colour);
}

void FlatButton::setBorderColor(Colour colour) {
    m_model.setBorderColor(colour);
    update();
    emit PropertyChanged(QStringLiteral("BorderColor"));
}

void FlatButton::setPicture(const QPixmap& picture) {
    m_picture = picture;
    pictureSizes();
    emit PropertyChanged(QStringLiteral("Picture"));
}

void FlatButton::setPictureDisabled(const QPixmap& picture) {
    m_pictureDisabled = picture;
    pictureSizes();
    emit PropertyChanged(QStringLiteral("PictureDisabled"));
}

void FlatButton::MoveAllIcon() {
    setCursor(Qt::SizeAllCursor);
}

void FlatButton::RestoreIcon() {
    unsetCursor();
}

// The setters run in this order. TextBold comes after Caption, so the caption is measured again in
// its final weight. Value falls back to the current state. Pictures come last, so a bad one throws
// only after every other property has been applied.
void FlatButton::readProperties(const PropertyBag& bag) {
    setCtlBackColor(bag.readColour("CtlBackColor", 0));
    setBackColor(bag.readColour("BackColor", kButtonFace));
    setBorderColor(bag.readColour("BorderColor", 0));
    setCaption(bag.readText("Caption", "Advanced Command Button"));
    setForeColor(bag.readColour("ForeColor", 0));
    setForeOver(bag.readColour("ForeOver", FlatButtonModel::kDefaultForeOver));
    setBorderStyle(bag.readInt("BorderStyle", 0));
    setButtonStyle(bag.readInt("ButtonStyle", 0));
    setTextBold(bag.readBool("TextBold", false));
    setEnabled(bag.readBool("Enabled", true));
    setValue(bag.readBool("Value", Value()));
    setPicture(pictureFrom(bag, "Picture"));
    setPictureDisabled(pictureFrom(bag, "PictureDisabled"));
}

void FlatButton::writeProperties(PropertyBag& bag) const {
    bag.writeColour("CtlBackColor", ctlBackColor(), 0);
    bag.writeColour("BackColor", BackColor());
    bag.writeColour("BorderColor", BorderColor());
    bag.writeText("Caption", Caption());
    bag.writeColour("ForeColor", ForeColor());
    bag.writeColour("ForeOver", ForeOver());
    bag.writeInt("BorderStyle", BorderStyle(), 0);
    bag.writeInt("ButtonStyle", ButtonStyle(), 0);
    bag.writeBool("TextBold", TextBold());
    bag.writeBool("Value", Value(), false);
    // The explicit setting, not the state inherited from a disabled parent.
    bag.writeBool("Enabled", !testAttribute(Qt::WA_ForceDisabled), true);
    // A null picture removes its key, which pictureFrom reads back as empty text and so as no
    // picture.
    for (const auto& [name, picture] :
         {std::pair{"Picture", &m_picture}, std::pair{"PictureDisabled", &m_pictureDisabled}}) {
        if (picture->isNull()) {
            bag.remove(name);
        } else {
            bag.writeText(name, pictureText(*picture).toStdString());
        }
    }
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The plan names pictures by index: kPicture gives the normal picture, and any other value
    // gives the disabled one.
    drawPlan(painter, m_model.plan(), [this](int which) -> const QPixmap* {
        return which == FlatButtonModel::kPicture ? &m_picture : &m_pictureDisabled;
    });
}

void FlatButton::resizeEvent(QResizeEvent*) {
    m_model.resize({width(), height()});
}

void FlatButton::changeEvent(QEvent* event) {
    // The base handler runs first; only enable changes are handled below.
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) {
        return;
    }
    // A disabled button must not keep the pointer: it would swallow every click.
    if (!isEnabled() && mouseGrabber() == this) {
        leave();
    }
    m_model.setEnabled(isEnabled());
    update();
    emit PropertyChanged(QStringLiteral("Enabled"));
}

// A window hides a button from its own Click; the grab would outlive it and take the pointer.
void FlatButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (mouseGrabber() == this) {
        leave();
    }
}

// The edges count as inside: with width 100, x = 100 is inside and 100.5 is outside.
bool FlatButton::outside(const QPointF& position) const {
    return position.x() < 0 || position.y() < 0 || position.x() > width() ||
           position.y() > height();
}

// Without the grab, only input over the button reaches it, whatever Qt's implicit grab
// during a press would deliver.
bool FlatButton::reaches(const QPointF& position) const {
    return mouseGrabber() == this || !outside(position);
}

void FlatButton::leave() {
    // This is read before the model changes. The release and MouseOut happen only if this button
    // held the grab; otherwise only the model is reset.
    const bool hovered = mouseGrabber() == this;
    m_model.leave();
    update();
    if (hovered) {
        releaseMouse();
        emit MouseOut();
    }
}

void FlatButton::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    if (!reaches(position)) {
        event->ignore();
        return;
    }
    // A move that leaves while grabbed releases the pointer but still emits the MouseMove below,
    // with coordinates outside the button.
    if (outside(position)) {
        leave();
    } else if (mouseGrabber() != this) {
        grabMouse();
        m_model.enter();
        update();
    }
    // If perPixel is 15, a move at 10 pixels is reported as 150.
    const double perPixel = Twips(logicalDpiX()).perPixel();
    emit MouseMove(vbButton(event->buttons()), vbShift(event->modifiers()),
                   static_cast<float>(position.x() * perPixel),
                   static_cast<float>(position.y() * perPixel));
}

void FlatButton::mousePressEvent(QMouseEvent* event) {
    // event->button() is the single button that changed, unlike buttons() in a move.
    const short button = vbButton(event->button());
    if (button == 0 || !reaches(event->position())) {
        event->ignore();
        return;
    }
    // Only the left button pushes the model down; other buttons just emit MouseDown.
    if (button == 1) {
        MouseDownFunc();
    }
    const double perPixel = Twips(logicalDpiX()).perPixel();
    emit MouseDown(button, vbShift(event->modifiers()),
                   static_cast<float>(event->position().x() * perPixel),
                   static_cast<float>(event->position().y() * perPixel));
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
    const short button = vbButton(event->button());
    if (button == 0 || !reaches(event->position())) {
        event->ignore();
        return;
    }
    const double perPixel = Twips(logicalDpiX()).perPixel();
    // Any release that reaches the button lets the model go, whether or not it is the left button.
    MouseUpFunc(button, static_cast<float>(event->position().x() * perPixel),
                static_cast<float>(event->position().y() * perPixel));
}

void FlatButton::MouseDownFunc() {
    m_model.press();
    update();
}

void FlatButton::MouseUpFunc(short button, float x, float y) {
    m_model.release();
    update();
    // Click is emitted before MouseUp, so if a Click handler hides the button, hideEvent drops the
    // grab first.
    if (button == 1) {
        emit Click();
    }
    emit MouseUp(button, 0, x, y);
}

} // namespace velmarin
