/*
 * Converts a Colour to an opaque QColor after resolveColour turns it into plain red, green and
 * blue.
 */
#pragma once

#include "ui/paint/Colour.h"

#include <QColor>

namespace velmarin {

inline QColor toQColor(Colour colour) {
    const Colour plain = resolveColour(colour);
    return QColor(redOf(plain), greenOf(plain), blueOf(plain));
}

} // namespace velmarin
