#include "ui/LauncherArt.h"

#include <QFontInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace velmarin::art {

QFont windowFont(double points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Bitstream Vera Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

namespace {

// A shield with a V cut into it.
void paintEmblem(QPainter& painter, const QRectF& box) {
    QPainterPath shield;
    const double w = box.width();
    const double h = box.height();
    shield.moveTo(box.left() + w / 2, box.top());
    shield.lineTo(box.right(), box.top() + h * 0.18);
    shield.lineTo(box.right(), box.top() + h * 0.52);
    shield.cubicTo(box.right(), box.top() + h * 0.80, box.left() + w * 0.70, box.top() + h * 0.93,
                   box.left() + w / 2, box.bottom());
    shield.cubicTo(box.left() + w * 0.30, box.top() + h * 0.93, box.left(), box.top() + h * 0.80,
                   box.left(), box.top() + h * 0.52);
    shield.lineTo(box.left(), box.top() + h * 0.18);
    shield.closeSubpath();

    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, QColor(0x9C, 0xFF, 0xA8));
    fill.setColorAt(1.0, QColor(0x2F, 0xA3, 0x58));
    painter.setPen(QPen(QColor(0x12, 0x3D, 0x22), 1.5));
    painter.setBrush(fill);
    painter.drawPath(shield);

    QPainterPath vee;
    vee.moveTo(box.left() + w * 0.24, box.top() + h * 0.27);
    vee.lineTo(box.left() + w * 0.50, box.top() + h * 0.78);
    vee.lineTo(box.left() + w * 0.76, box.top() + h * 0.27);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(QColor(0x10, 0x14, 0x18), w * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(vee);
}

void paintSpacedText(QPainter& painter, QPointF at, const QString& text, const QFont& font,
                     double spacing, const QColor& colour) {
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    painter.setFont(spaced);
    painter.setPen(colour);
    painter.drawText(at, text);
}

} // namespace

void paintBackground(QPainter& painter, const QSize& size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF all(QPointF(0, 0), size);

    QLinearGradient sky(all.topLeft(), all.bottomLeft());
    sky.setColorAt(0.0, QColor(0x22, 0x27, 0x2F));
    sky.setColorAt(0.35, QColor(0x16, 0x19, 0x1F));
    sky.setColorAt(1.0, QColor(0x0E, 0x10, 0x13));
    painter.fillRect(all, sky);

    // A soft green light behind the emblem, and fine diagonal lines across the header.
    QRadialGradient glow(QPointF(58, 58), 150);
    glow.setColorAt(0.0, QColor(0x80, 0xFF, 0x80, 46));
    glow.setColorAt(1.0, QColor(0x80, 0xFF, 0x80, 0));
    painter.fillRect(all, glow);
    painter.setPen(QPen(QColor(255, 255, 255, 9), 1));
    for (int x = size.width() / 2; x < size.width() + 130; x += 9)
        painter.drawLine(QPointF(x, 0), QPointF(x - 130, 130));

    paintEmblem(painter, QRectF(26, 28, 46, 54));
    paintSpacedText(painter, QPointF(86, 64), QStringLiteral("VELMARIN"), windowFont(22, true), 5,
                    kText);
    paintSpacedText(painter, QPointF(89, 84), QStringLiteral("LAUNCHER"), windowFont(7.5, true),
                    6.5, kAccent);

    // The rule under the header, fading out at both ends.
    QLinearGradient rule(QPointF(20, 0), QPointF(size.width() - 20, 0));
    rule.setColorAt(0.0, QColor(0x80, 0xFF, 0x80, 0));
    rule.setColorAt(0.2, QColor(0x80, 0xFF, 0x80, 110));
    rule.setColorAt(0.8, QColor(0x80, 0xFF, 0x80, 110));
    rule.setColorAt(1.0, QColor(0x80, 0xFF, 0x80, 0));
    painter.fillRect(QRectF(20, 118, size.width() - 40, 1), rule);

    paintSpacedText(painter, QPointF(22, 152), QStringLiteral("PATCH NOTES"), windowFont(7.5, true),
                    3, kDimText);
    painter.restore();
}

void paintPanel(QPainter& painter, const QSize& size, const QColor& border) {
    painter.save();
    QLinearGradient fill(QPointF(0, 0), QPointF(0, size.height()));
    fill.setColorAt(0.0, kPanel.lighter(112));
    fill.setColorAt(1.0, kPanel);
    painter.fillRect(QRect(QPoint(0, 0), size), fill);
    painter.setPen(border);
    painter.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    painter.restore();
}

QPixmap launchButtonPicture(int placeholder, double devicePixelRatio) {
    const bool hover = placeholder == 1;
    QPixmap picture(kLaunchButtonSize * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(1.5, 1.5, kLaunchButtonSize.width() - 3, kLaunchButtonSize.height() - 3);

    if (hover) {
        painter.setPen(QPen(QColor(0x80, 0xFF, 0x80, 90), 3));
        painter.drawRoundedRect(face, 7, 7);
    }
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0.0, hover ? QColor(0x9A, 0xF5, 0xAE) : QColor(0x72, 0xDD, 0x8C));
    fill.setColorAt(0.5, hover ? QColor(0x5C, 0xD0, 0x7C) : QColor(0x45, 0xB5, 0x66));
    fill.setColorAt(1.0, hover ? QColor(0x3A, 0xAE, 0x5E) : QColor(0x2B, 0x8E, 0x4C));
    painter.setPen(QPen(QColor(0x17, 0x5C, 0x30), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(face, 6, 6);
    painter.setPen(QPen(QColor(255, 255, 255, hover ? 150 : 110), 1));
    painter.drawLine(QPointF(face.left() + 6, face.top() + 1.5),
                     QPointF(face.right() - 6, face.top() + 1.5));

    // A play mark, then the caption with a faint shadow.
    QPainterPath play;
    const double cy = face.center().y();
    play.moveTo(16, cy - 7);
    play.lineTo(28, cy);
    play.lineTo(16, cy + 7);
    play.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x0F, 0x3B, 0x1F));
    painter.drawPath(play);

    QFont font = windowFont(8, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    painter.setFont(font);
    const QRectF text = face.adjusted(30, 0, -4, 0);
    painter.setPen(QColor(255, 255, 255, 90));
    painter.drawText(text.translated(0, 1), Qt::AlignCenter, QStringLiteral("LAUNCH VELMARIN"));
    painter.setPen(QColor(0x0F, 0x3B, 0x1F));
    painter.drawText(text, Qt::AlignCenter, QStringLiteral("LAUNCH VELMARIN"));
    return picture;
}

} // namespace velmarin::art
