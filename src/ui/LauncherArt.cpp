/*
 * Paints the launcher's art with QPainter: the window backdrop with its spaced bold texts, the
 * gradient panels, and the launch button's two pictures. windowFont supplies the font for all text
 * here; paintBackground and paintPanel draw straight onto the caller's painter between save and
 * restore, while launchButtonPicture paints into a new transparent pixmap sized for the screen's
 * pixel ratio.
 */
#include "ui/LauncherArt.h"

#include "ui/Colour.h"
#include "ui/QtPaint.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace velmarin::art {

// Qt tries the three families in order and falls back on the SansSerif hint when none is
// installed.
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

// The spacing is set on a copy, so the caller's font is untouched; AbsoluteSpacing adds that many
// pixels between characters. The painter keeps this font and pen afterwards, which
// paintBackground's restore undoes.
void paintSpacedText(QPainter& painter, QPointF at, const QString& text, const QFont& font,
                     double spacing, const QColor& colour) {
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    painter.setFont(spaced);
    painter.setPen(colour);
    painter.drawText(at, text);
}

} // namespace

void paintBackground(QPainter& painter, const QSize& size, BackdropArt& art) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawPlan(painter,
             {art.step(size.width(), size.height(), painter.device()->devicePixelRatioF())});
    // The texts come after the artwork so they sit on top of it, each in the bold window font at
    // its own size, spacing and colour.
    for (const BackdropText& text : kBackdropTexts) {
        paintSpacedText(painter, QPointF(text.x, text.baseline), QString::fromLatin1(text.text),
                        windowFont(text.points, true), text.spacing, toQColor(text.colour));
    }
    painter.restore();
}

void paintPanel(QPainter& painter, const QSize& size, const QColor& border) {
    painter.save();
    QLinearGradient fill(QPointF(0, 0), QPointF(0, size.height()));
    fill.setColorAt(0.0, kPanel.lighter(112));
    fill.setColorAt(1.0, kPanel);
    painter.fillRect(QRect(QPoint(0, 0), size), fill);
    painter.setPen(border);
    // The rectangle is one pixel smaller so the 1-pixel outline lands on the last row and column:
    // a 200×100 panel is outlined from (0,0) to (199,99).
    painter.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    painter.restore();
}

QPixmap launchButtonPicture(int placeholder, double devicePixelRatio) {
    const bool hover = placeholder == 1;
    // The pixmap holds physical pixels (172×44 at ratio 2 becomes 344×88), and its pixel ratio
    // lets the painting below use logical 172×44 coordinates; any placeholder other than 1 gives
    // the normal picture.
    QPixmap picture(kLaunchButtonSize * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The face is inset 1.5 on every side, so the 3-wide hover halo, centred on the face's edge,
    // reaches exactly to the pixmap's border.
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
