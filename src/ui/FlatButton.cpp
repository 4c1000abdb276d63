#include "ui/FlatButton.h"

#include "codec/NumberedError.h"
#include "ui/AnsiText.h"
#include "ui/PropertyBag.h"
#include "ui/Twips.h"

#include <algorithm>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace velmarin {

namespace {

constexpr Colour kDefaultForeOver = 0xFF0000;
constexpr int kRectangle = 0;
constexpr int kRoundedRectangle = 1;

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

QString pictureText(const QPixmap& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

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

} // namespace

// The face: a filled rectangle or rounded rectangle with a one-pixel border.
class FlatButton::Face : public QWidget {
public:
    explicit Face(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setRounded(bool rounded) {
        m_rounded = rounded;
        update();
    }
    void setFill(Colour colour) {
        m_fill = toQColor(colour);
        update();
    }
    void setBorder(Colour colour) {
        m_border = toQColor(colour);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int w = width();
        const int h = height();
        if (m_rounded) {
            const int radius = std::min(w, h) / 6;
            painter.setPen(m_border);
            painter.setBrush(m_fill);
            painter.drawRoundedRect(QRect(0, 0, w - 1, h - 1), radius, radius);
            return;
        }
        painter.fillRect(rect(), m_fill);
        painter.fillRect(0, 0, w, 1, m_border);
        painter.fillRect(0, h - 1, w, 1, m_border);
        painter.fillRect(0, 0, 1, h, m_border);
        painter.fillRect(w - 1, 0, 1, h, m_border);
    }

private:
    bool m_rounded = false;
    QColor m_fill;
    QColor m_border;
};

// The picture holder: draws its picture as it is, also in a disabled button (which has a
// picture of its own for that).
class FlatButton::Image : public QWidget {
public:
    explicit Image(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const QPixmap& pixmap() const { return m_pixmap; }
    void setPixmap(const QPixmap& pixmap) {
        m_pixmap = pixmap;
        resize(pixmap.deviceIndependentSize().toSize());
        setVisible(!pixmap.isNull());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, m_pixmap); }

private:
    QPixmap m_pixmap;
};

FlatButton::FlatButton(QWidget* parent)
    : QWidget(parent), m_face(new Face(this)), m_captionLabel(new QLabel(this)),
      m_image(new Image(this)) {
    m_face->setObjectName(QStringLiteral("shBorder"));
    m_captionLabel->setObjectName(QStringLiteral("lblCaption"));
    m_image->setObjectName(QStringLiteral("imgCurrent"));
    // Pointer input over the caption and the picture is the button's own.
    m_captionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_captionLabel->setTextFormat(Qt::PlainText);
    m_captionLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_captionLabel->setMargin(0);
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(8.25);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    m_captionLabel->setFont(font);
    m_image->hide();
    setAutoFillBackground(true);
    setMouseTracking(true);

    // What a new button placed on a window looks like.
    m_face->setFill(m_backColor);
    m_face->setBorder(m_borderColor);
    setBackground(m_backColor);
    setCaptionColour(m_foreColor);
    m_caption = "Command Button";
    m_captionLabel->setText(fromAnsi(m_caption));
    resizeLayout();
}

void FlatButton::setValue(bool value) {
    m_value = value;
    emit PropertyChanged(QStringLiteral("Value"));
}

void FlatButton::setBorderStyle(std::int32_t style) {
    m_borderStyle = style;
    if (style == kRectangle || style == kRoundedRectangle) {
        m_face->setRounded(style == kRoundedRectangle);
    }
    resizeLayout();
    emit PropertyChanged(QStringLiteral("BorderStyle"));
}

void FlatButton::setButtonStyle(std::int32_t style) {
    m_buttonStyle = style;
    resizeLayout();
    emit PropertyChanged(QStringLiteral("ButtonStyle"));
}

void FlatButton::setTextBold(bool bold) {
    m_textBold = bold;
    QFont font = m_captionLabel->font();
    font.setBold(bold);
    m_captionLabel->setFont(font);
    fitCaptionToText();
    emit PropertyChanged(QStringLiteral("TextBold"));
}

void FlatButton::setCaption(const std::string& caption) {
    m_caption = caption;
    m_captionLabel->setText(fromAnsi(caption));
    resizeLayout();
    emit PropertyChanged(QStringLiteral("Caption"));
}

void FlatButton::setForeColor(Colour colour) {
    m_foreColor = colour;
    setCaptionColour(colour);
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

void FlatButton::setForeOver(Colour colour) {
    m_foreOver = colour;
    emit PropertyChanged(QStringLiteral("ForeOver"));
}

void FlatButton::setBackColor(Colour colour) {
    m_backColor = colour;
    m_face->setFill(colour);
    setBackground(m_value ? m_ctlBackColor : colour);
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void FlatButton::setCtlBackColor(Colour colour) {
    m_ctlBackColor = colour;
}

void FlatButton::setBorderColor(Colour colour) {
    m_borderColor = colour;
    m_face->setBorder(colour);
    emit PropertyChanged(QStringLiteral("BorderColor"));
}

void FlatButton::setPicture(const QPixmap& picture) {
    m_picture = picture;
    resizeLayout();
    emit PropertyChanged(QStringLiteral("Picture"));
}

void FlatButton::setPictureDisabled(const QPixmap& picture) {
    m_pictureDisabled = picture;
    resizeLayout();
    emit PropertyChanged(QStringLiteral("PictureDisabled"));
}

void FlatButton::MoveAllIcon() {
    setCursor(Qt::SizeAllCursor);
}

void FlatButton::RestoreIcon() {
    unsetCursor();
}

void FlatButton::readProperties(const PropertyBag& bag) {
    setCtlBackColor(bag.readColour("CtlBackColor", 0));
    setBackColor(bag.readColour("BackColor", kButtonFace));
    setBorderColor(bag.readColour("BorderColor", 0));
    setCaption(bag.readText("Caption", "Advanced Command Button"));
    setForeColor(bag.readColour("ForeColor", 0));
    setForeOver(bag.readColour("ForeOver", kDefaultForeOver));
    setBorderStyle(bag.readInt("BorderStyle", 0));
    setButtonStyle(bag.readInt("ButtonStyle", 0));
    setTextBold(bag.readBool("TextBold", false));
    setEnabled(bag.readBool("Enabled", true));
    setValue(bag.readBool("Value", m_value));
    setPicture(pictureFrom(bag, "Picture"));
    setPictureDisabled(pictureFrom(bag, "PictureDisabled"));
}

void FlatButton::writeProperties(PropertyBag& bag) const {
    bag.writeColour("CtlBackColor", m_ctlBackColor, 0);
    bag.writeColour("BackColor", m_backColor);
    bag.writeColour("BorderColor", m_borderColor);
    bag.writeText("Caption", m_caption);
    bag.writeColour("ForeColor", m_foreColor);
    bag.writeColour("ForeOver", m_foreOver);
    bag.writeInt("BorderStyle", m_borderStyle, 0);
    bag.writeInt("ButtonStyle", m_buttonStyle, 0);
    bag.writeBool("TextBold", m_textBold);
    bag.writeBool("Value", m_value, false);
    // The explicit setting, not the state inherited from a disabled parent.
    bag.writeBool("Enabled", !testAttribute(Qt::WA_ForceDisabled), true);
    for (const auto& [name, picture] :
         {std::pair{"Picture", &m_picture}, std::pair{"PictureDisabled", &m_pictureDisabled}}) {
        if (picture->isNull()) {
            bag.remove(name);
        } else {
            bag.writeText(name, pictureText(*picture).toStdString());
        }
    }
}

bool FlatButton::pictureShown() const {
    return !m_image->pixmap().isNull();
}

void FlatButton::setCaptionColour(Colour colour) {
    QPalette palette = m_captionLabel->palette();
    // The same colour in every group: a disabled button keeps its caption colour.
    palette.setColor(QPalette::WindowText, toQColor(colour));
    m_captionLabel->setPalette(palette);
}

void FlatButton::setBackground(Colour colour) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(colour));
    setPalette(palette);
}

void FlatButton::fitCaptionToText() {
    if (!pictureShown()) {
        return;
    }
    const QFontMetrics metrics(m_captionLabel->font());
    m_captionLabel->resize(metrics.horizontalAdvance(m_captionLabel->text()), metrics.height());
}

void FlatButton::resizeLayout() {
    const Twips twips(logicalDpiX());
    const double w = twips.fromPixels(width());
    const double h = twips.fromPixels(height());
    const bool enabled = isEnabled();

    const QPixmap& shown = enabled ? m_picture : m_pictureDisabled;
    m_image->setPixmap(shown);
    m_face->setFill(enabled ? m_backColor : m_borderColor);
    setBackground(enabled ? m_backColor : m_borderColor);
    m_face->setBorder(enabled ? m_borderColor : m_backColor);

    const QFontMetrics metrics(m_captionLabel->font());
    const double captionWidth = w - 100;
    const double captionHeight = twips.fromPixels(metrics.height());
    m_captionLabel->setGeometry(twips.toPixels(roundHalfEven((w - captionWidth) / 2)),
                                twips.toPixels(roundHalfEven((h - captionHeight) / 2)),
                                twips.toPixels(captionWidth), metrics.height());
    const double pictureWidth = twips.fromPixels(m_image->width());
    const double pictureHeight = twips.fromPixels(m_image->height());
    const int pictureTop = twips.toPixels(roundHalfEven((h - pictureHeight) / 2));

    const double faceHeight = m_buttonStyle == 1 ? h + 100 : h;
    // Only style 2 moves the face's left; no style sets it back.
    const int faceLeft = m_buttonStyle == 2 ? twips.toPixels(-50) : m_face->x();
    m_face->setGeometry(faceLeft, 0, twips.toPixels(w), twips.toPixels(faceHeight));

    int pictureLeft = m_image->x();
    if (pictureShown()) {
        fitCaptionToText();
        const double width = twips.fromPixels(m_captionLabel->width());
        const int left = roundHalfEven((w - width + pictureWidth) / 2);
        m_captionLabel->move(twips.toPixels(left), m_captionLabel->y());
        pictureLeft = m_caption.empty()
                          ? twips.toPixels(roundHalfEven(w / 2) - roundHalfEven(pictureWidth / 2))
                          : twips.toPixels(left - pictureWidth - 40);
    }
    m_image->move(pictureLeft, pictureTop);
    m_face->lower();
}

void FlatButton::contentLayout() {
    const Twips twips(logicalDpiX());
    const double w = twips.fromPixels(width());
    const double h = twips.fromPixels(height());
    const double captionHeight = twips.fromPixels(m_captionLabel->height());
    double captionWidth = twips.fromPixels(m_captionLabel->width());
    m_captionLabel->move(twips.toPixels(roundHalfEven((w - captionWidth) / 2)),
                         twips.toPixels(roundHalfEven((h - captionHeight) / 2)));
    if (!pictureShown()) {
        return;
    }
    fitCaptionToText();
    captionWidth = twips.fromPixels(m_captionLabel->width());
    const double pictureWidth = twips.fromPixels(m_image->width());
    const double pictureHeight = twips.fromPixels(m_image->height());
    const int left = roundHalfEven((w - captionWidth + pictureWidth) / 2);
    m_captionLabel->move(twips.toPixels(left), m_captionLabel->y());
    double pictureLeft = left - pictureWidth - 40;
    if (m_captionLabel->text().isEmpty()) {
        pictureLeft = m_buttonStyle == 1 ? left - pictureWidth + 30
                                         : roundHalfEven(w / 2) - roundHalfEven(pictureWidth / 2);
    }
    m_image->move(twips.toPixels(pictureLeft),
                  twips.toPixels(roundHalfEven((h - pictureHeight) / 2)));
}

void FlatButton::resizeEvent(QResizeEvent*) {
    resizeLayout();
}

void FlatButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) {
        return;
    }
    // A disabled button must not keep the pointer: it would swallow every click.
    if (!isEnabled() && mouseGrabber() == this) {
        leave();
    }
    resizeLayout();
    emit PropertyChanged(QStringLiteral("Enabled"));
}

// A window hides a button from its own Click; the grab would outlive it and take the pointer.
void FlatButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (mouseGrabber() == this) {
        leave();
    }
}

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
    const bool hovered = mouseGrabber() == this;
    setCaptionColour(m_foreColor);
    contentLayout();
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
    if (outside(position)) {
        leave();
    } else if (mouseGrabber() != this) {
        grabMouse();
        setCaptionColour(m_foreOver);
    }
    const double perPixel = Twips(logicalDpiX()).perPixel();
    emit MouseMove(vbButton(event->buttons()), vbShift(event->modifiers()),
                   static_cast<float>(position.x() * perPixel),
                   static_cast<float>(position.y() * perPixel));
}

void FlatButton::mousePressEvent(QMouseEvent* event) {
    const short button = vbButton(event->button());
    if (button == 0 || !reaches(event->position())) {
        event->ignore();
        return;
    }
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
    MouseUpFunc(button, static_cast<float>(event->position().x() * perPixel),
                static_cast<float>(event->position().y() * perPixel));
}

void FlatButton::MouseDownFunc() {
    const Twips twips(logicalDpiX());
    m_captionLabel->move(m_captionLabel->pos() + QPoint(twips.toPixels(10), twips.toPixels(10)));
    if (pictureShown() && m_captionLabel->text().isEmpty()) {
        m_image->move(m_image->pos() + QPoint(0, twips.toPixels(20)));
    }
}

void FlatButton::MouseUpFunc(short button, float x, float y) {
    contentLayout();
    setCaptionColour(m_foreColor);
    if (button == 1) {
        emit Click();
    }
    emit MouseUp(button, 0, x, y);
}

} // namespace velmarin
