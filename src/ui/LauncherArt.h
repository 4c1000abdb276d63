#pragma once

#include "ui/paint/BackdropArt.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSize>

class QPainter;

namespace velmarin::art {

// The launcher's look, drawn in code so that no picture file has to travel with it.

inline const QColor kText{0xF7, 0xF7, 0xF7};
inline const QColor kDimText{0xA9, 0xB0, 0xBA};
inline const QColor kAccent{0x80, 0xFF, 0x80};
inline const QColor kPanel{0x16, 0x19, 0x1E};
inline const QColor kPanelBorder{0x2E, 0x33, 0x3B};

// The window's font: Verdana where it is installed, else the closest sans serif.
QFont windowFont(double points, bool bold = false);

// imgBG: the whole window's background, with the emblem and the product name; art keeps the
// rendered artwork between paints.
void paintBackground(QPainter& painter, const QSize& size, BackdropArt& art);

// A background panel (fmePatchNotesBG, fmeStartup, the password frame's shape).
void paintPanel(QPainter& painter, const QSize& size, const QColor& border);

// imgLaunchPlaceholders: 0 the launch button's normal picture, 1 its hover picture.
QPixmap launchButtonPicture(int placeholder, double devicePixelRatio = 1.0);
constexpr QSize kLaunchButtonSize{172, 44};

} // namespace velmarin::art
