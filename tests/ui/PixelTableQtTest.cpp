// The shared pixel table against the Qt renderer, into an image.
#include "paint/PixelTable.h"

#include "support/ParamName.h"

#include "UiTestApp.h"
#include "ui/FlatButton.h"
#include "ui/QtPaint.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace velmarin {
namespace {

// Builds a square picture of the table's picture side filled with one colour, so the picture's
// pixels can be told apart by colour alone.
QPixmap solid(Colour colour) {
    QPixmap pixmap(pixels::kPictureSide, pixels::kPictureSide);
    pixmap.fill(toQColor(colour));
    return pixmap;
}

class QtPixelTable : public testing::TestWithParam<pixels::Case> {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
};

TEST_P(QtPixelTable, DrawsThePlanAsTheRulesSay) {
    const pixels::Case& c = GetParam();
    // Captions are measured as FlatButton measures them, and the same function goes to both the
    // plan and the check, so the laid-out and the expected positions use the same text widths.
    const pixels::MeasureText measure = [](const std::string& text, bool bold) {
        return FlatButton::captionText(text, bold);
    };
    QImage image(c.width, c.height, QImage::Format_RGB32);
    // 96 dots per inch, as the widgets have on the offscreen screen.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // Magenta marks every pixel the plan does not paint.
    image.fill(Qt::magenta);
    const QPixmap picture = solid(pixels::kPictureColour);
    const QPixmap pictureDisabled = solid(pixels::kPictureDisabledColour);
    {
        // The painter lives in its own block so that it ends, and finishes its drawing, before the
        // image is read back.
        QPainter painter(&image);
        // Index kPicture gets the enabled picture; any other index gets the disabled one.
        drawPlan(painter, c.plan(measure), [&](int which) {
            return which == FlatButtonModel::kPicture ? &picture : &pictureDisabled;
        });
    }
    pixels::checkCase(c, measure, [&](int x, int y) {
        // Converts each pixel's channels to the table's Colour, so the check compares colours in
        // its own type.
        const QColor colour = image.pixelColor(x, y);
        return rgbColour(static_cast<std::uint8_t>(colour.red()),
                         static_cast<std::uint8_t>(colour.green()),
                         static_cast<std::uint8_t>(colour.blue()));
    });
}

// One test per table case, each named by ParamName.
INSTANTIATE_TEST_SUITE_P(Cases, QtPixelTable, testing::ValuesIn(pixels::cases()),
                         test::ParamName());

} // namespace
} // namespace velmarin
