/*
 * Draws a paint plan onto a QPainter one step at a time: fills, rounded faces, two kinds of text,
 * numbered pictures and raw pixel images. Each step's rectangle becomes a QRect. Steps that change
 * pen, brush, font or clip save and restore the painter, so those settings never carry into the
 * next step.
 */
#include "ui/QtPaint.h"

#include "ui/AnsiText.h"
#include "ui/Colour.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace velmarin {

void drawPlan(QPainter& painter, const PaintPlan& plan, const PlanPictures& pictures) {
    for (const PaintStep& step : plan) {
        const QRect rect(step.rect.x, step.rect.y, step.rect.width, step.rect.height);
        switch (step.kind) {
        case PaintStep::Kind::Fill:
            painter.fillRect(rect, toQColor(step.colour));
            break;
        case PaintStep::Kind::RoundedFace:
            painter.save();
            painter.setPen(toQColor(step.border));
            painter.setBrush(toQColor(step.colour));
            // A rectangle drawn with a pen covers one pixel past its width and height; shrinking
            // it by one keeps the border inside the step's rectangle.
            painter.drawRoundedRect(rect.adjusted(0, 0, -1, -1), step.radius, step.radius);
            painter.restore();
            break;
        case PaintStep::Kind::TextCentred:
        case PaintStep::Kind::TextTop: {
            painter.save();
            if (!step.fontFace.empty()) {
                QFont font(QString::fromStdString(step.fontFace));
                font.setPointSizeF(step.fontPoints);
                font.setBold(step.bold);
                painter.setFont(font);
            }
            // Clipping keeps text that does not fit from spilling over the neighbouring steps.
            painter.setClipRect(rect);
            painter.setPen(toQColor(step.colour));
            if (step.kind == PaintStep::Kind::TextCentred) {
                painter.drawText(rect, Qt::AlignCenter, fromAnsi(step.text));
            } else {
                painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop, fromAnsi(step.text));
            }
            painter.restore();
            break;
        }
        case PaintStep::Kind::Picture:
            // With no picture source, or a number the source has no picture for, the step draws
            // nothing.
            if (const QPixmap* picture = pictures ? pictures(step.picture) : nullptr) {
                painter.drawPixmap(rect.topLeft(), *picture);
            }
            break;
        case PaintStep::Kind::Image:
            if (step.image && !step.image->pixels.empty()) {
                const PixelImage& image = *step.image;
                // The pixel buffer is wrapped, not copied: four bytes a pixel, rows packed with no
                // padding, each pixel read as 0xffRRGGBB. drawImage then scales it to the step's
                // rectangle.
                const QImage shown(reinterpret_cast<const uchar*>(image.pixels.data()), image.width,
                                   image.height, static_cast<qsizetype>(image.width) * 4,
                                   QImage::Format_RGB32);
                painter.drawImage(QRectF(rect), shown);
            }
            break;
        }
    }
}

} // namespace velmarin
