#pragma once

#include "ui/paint/PaintPlan.h"

#include <functional>

class QPainter;
class QPixmap;

namespace velmarin {

// The pictures a plan names, by number; null when there is none.
using PlanPictures = std::function<const QPixmap*(int)>;

// Draws a plan with Qt; text without a font face uses the painter's font.
void drawPlan(QPainter& painter, const PaintPlan& plan, const PlanPictures& pictures = {});

} // namespace velmarin
