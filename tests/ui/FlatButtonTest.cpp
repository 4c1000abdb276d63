/*
 * Drives a FlatButton with real pointer events sent through a host window, and checks its signals,
 * its painted pixels and its stored properties. Each test places the button at (50, 30) in a 200 x
 * 100 window and connects every pointer signal to a shared log. Painting is checked by grabbing
 * the button and finding the bounding box of one hue. Positions the button reports are in twips,
 * 15 per pixel at the 96 DPI the setup asserts.
 */
#include "ui/FlatButton.h"

#include "UiTestApp.h"
#include "codec/NumberedError.h"
#include "paint/PixelTable.h"
#include "ui/PropertyBag.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using Log = std::vector<std::string>;

// Colours are packed with red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0x000000;
constexpr Colour kRed = 0x0000FF;
constexpr Colour kBlue = 0xFF0000;
constexpr Colour kGreen = 0x00FF00;

using pixels::Hue;

// Packs the three channels of a Qt colour into a Colour, dropping alpha.
Colour colourOf(const QColor& c) {
    return rgbColour(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                     static_cast<std::uint8_t>(c.blue()));
}

bool is(const QColor& c, Hue hue) {
    return pixels::is(colourOf(c), hue);
}

// The bounding box of the pixels of one hue; empty when there are none.
QRect box(const QImage& image, Hue hue) {
    // Scans the whole image through a pixel callback; when no pixel has the hue, hueBounds gives
    // nothing and the result is an empty QRect.
    const auto found = pixels::hueBounds(
        [&image](int x, int y) { return colourOf(image.pixelColor(x, y)); }, image.width(),
        image.height(), hue);
    return found ? QRect(found->x, found->y, found->width, found->height) : QRect();
}

// A solid 16 x 16 square, 240 twips a side at 96 DPI, easy to find by its hue.
QPixmap square(Qt::GlobalColor colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return pixmap;
}

// Formats button and shift as they appear in the log, for example args(1, 0) gives " 1 0".
std::string args(short button, short shift) {
    return " " + std::to_string(button) + " " + std::to_string(shift);
}

// A 100 x 30 pixel button (1500 x 450 twips) at (50, 30) in a larger window, so that the
// pointer can leave the button and stay in the window. Pointer input goes through the
// window, as the platform would deliver it.
class FlatButtonTest : public testing::Test {
protected:
    // One application serves the whole suite, and widgets need it to exist before they are built.
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override {
        host.resize(200, 100);
        button = new FlatButton(&host);
        // 100 x 30 px is 1500 x 450 twips at 96 DPI, the size the layout arithmetic in later tests
        // assumes.
        button->setGeometry(50, 30, 100, 30);
        button->setBackColor(kWhite);
        button->setBorderColor(kBlack);
        button->setForeColor(kRed);
        button->setForeOver(kBlue);
        button->setCaption("Go");
        // The window must be exposed before synthetic pointer input reaches it.
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Every pixel expectation assumes 15 twips per pixel, which holds only at 96 DPI.
        ASSERT_EQ(button->logicalDpiX(), 96);
        // Every signal appends to the same log, so tests compare the exact order of events.
        QObject::connect(button, &FlatButton::Click, [this] { log.push_back("Click"); });
        QObject::connect(button, &FlatButton::MouseOut, [this] { log.push_back("MouseOut"); });
        QObject::connect(button, &FlatButton::MouseDown, [this](short b, short s, float, float) {
            log.push_back("MouseDown" + args(b, s));
        });
        QObject::connect(button, &FlatButton::MouseUp, [this](short b, short s, float, float) {
            log.push_back("MouseUp" + args(b, s));
        });
        // Only the coordinates of the last move are kept, in the button's twips.
        QObject::connect(button, &FlatButton::MouseMove, [this](short, short, float x, float y) {
            log.push_back("MouseMove");
            lastMove = QPointF(x, y);
        });
    }

    void TearDown() override {
        // A grab left on the button would carry into the next test's pointer input, so it is
        // released here.
        if (QWidget::mouseGrabber() != nullptr) {
            QWidget::mouseGrabber()->releaseMouse();
        }
    }

    // Positions in the button's own pixels.
    void move(QPoint at) { QTest::mouseMove(host.windowHandle(), at + kOrigin); }
    void press(QPoint at, Qt::MouseButton which = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
        QTest::mousePress(host.windowHandle(), which, keys, at + kOrigin);
    }
    void release(QPoint at, Qt::MouseButton which = Qt::LeftButton,
                 Qt::KeyboardModifiers keys = {}) {
        QTest::mouseRelease(host.windowHandle(), which, keys, at + kOrigin);
    }
    // The button takes the pointer grab while hovered; this reports whether it holds the grab now.
    bool captured() const { return QWidget::mouseGrabber() == button; }
    QImage image() const { return button->grab().toImage(); }

    // kOrigin turns button positions into window positions; kOutside lands at (20, 10) in the
    // window, inside the window but outside the button.
    static constexpr QPoint kOrigin{50, 30};
    static constexpr QPoint kInside{20, 15};
    static constexpr QPoint kOutside{-30, -20};

    QWidget host;
    FlatButton* button = nullptr;
    Log log;
    QPointF lastMove;
};

TEST_F(FlatButtonTest, EnterCapturesOnceAndLeavingReleases) {
    EXPECT_FALSE(box(image(), Hue::Red).isEmpty()) << "caption in ForeColor";
    move(kInside);
    EXPECT_TRUE(captured());
    EXPECT_FALSE(box(image(), Hue::Blue).isEmpty()) << "caption in ForeOver";
    EXPECT_TRUE(box(image(), Hue::Red).isEmpty());

    // ForeColor reaches the label at once; a second capture would turn it to ForeOver again.
    button->setForeColor(kGreen);
    move(kInside + QPoint(5, 2));
    EXPECT_TRUE(captured());
    EXPECT_FALSE(box(image(), Hue::Green).isEmpty());

    move(kOutside);
    EXPECT_FALSE(captured());
    EXPECT_FALSE(box(image(), Hue::Green).isEmpty());
    // Each move logs MouseMove; leaving logs MouseOut before the move that crossed out.
    EXPECT_EQ(log, (Log{"MouseMove", "MouseMove", "MouseOut", "MouseMove"}));
    // -30 px and -20 px at 15 twips per pixel give -450 and -300 twips.
    EXPECT_EQ(lastMove, QPointF(-30 * 15, -20 * 15)) << "outside coordinates, in twips";

    move(kOutside + QPoint(-5, 0));
    EXPECT_EQ(log.size(), 4u) << "once released, moves outside no longer reach the button";
}

TEST_F(FlatButtonTest, LeftPressShiftsTheCaptionAndReleaseClicksBeforeMouseUp) {
    const QRect normal = box(image(), Hue::Red);
    ASSERT_FALSE(normal.isEmpty());
    move(kInside);
    press(kInside);
    // While the left button is down, the caption moves one pixel right and down and stays in
    // ForeOver.
    EXPECT_EQ(box(image(), Hue::Blue), normal.translated(1, 1)) << "10 twips right and down";
    release(kInside);
    EXPECT_EQ(box(image(), Hue::Red), normal) << "back in place, in ForeColor";
    // Click comes after the release but before MouseUp; 1 is the left button and 0 means no shift
    // keys.
    EXPECT_EQ(log, (Log{"MouseMove", "MouseDown 1 0", "Click", "MouseUp 1 0"}));
}

TEST_F(FlatButtonTest, PressMovingOutAndReleasingOutsideRaisesNoClick) {
    const QRect normal = box(image(), Hue::Red);
    move(kInside);
    press(kInside);
    move(kOutside);
    EXPECT_FALSE(captured());
    EXPECT_EQ(box(image(), Hue::Red), normal) << "the press shift is undone on leaving";
    release(kOutside);
    // Neither Click nor MouseUp is logged, because the grab ended when the pointer left, so the
    // outside release never reaches the button.
    EXPECT_EQ(log, (Log{"MouseMove", "MouseDown 1 0", "MouseOut", "MouseMove"}));
}

TEST_F(FlatButtonTest, RightButtonNeitherShiftsNorClicksAndMouseUpHasNoShift) {
    move(kInside);
    const QRect hovered = box(image(), Hue::Blue);
    // With the right button and Shift, MouseDown reports button 2 and shift 1, while MouseUp
    // reports shift 0 and no Click follows.
    press(kInside, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(box(image(), Hue::Blue), hovered);
    release(kInside, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(log, (Log{"MouseMove", "MouseDown 2 1", "MouseUp 2 0"}));
}

TEST_F(FlatButtonTest, DisabledSwapsFillAndBorderShowsThePictureDisabledAndTakesNoInput) {
    // The picture is blue and the disabled picture green, so the two can be told apart by hue.
    button->setPicture(square(Qt::blue));
    button->setPictureDisabled(square(Qt::green));
    EXPECT_TRUE(is(image().pixelColor(2, 2), Hue::White));
    EXPECT_TRUE(is(image().pixelColor(0, 0), Hue::Black));
    EXPECT_FALSE(box(image(), Hue::Blue).isEmpty());

    button->setEnabled(false);
    const QImage disabled = image();
    // (2, 2) is inside the face and (0, 0) and (99, 29) lie on the border, so the swap turns the
    // first black and the other two white.
    EXPECT_TRUE(is(disabled.pixelColor(2, 2), Hue::Black)) << "fill is BorderColor";
    EXPECT_TRUE(is(disabled.pixelColor(0, 0), Hue::White)) << "border is BackColor";
    EXPECT_TRUE(is(disabled.pixelColor(99, 29), Hue::White));
    EXPECT_EQ(box(disabled, Hue::Green).size(), QSize(16, 16));
    EXPECT_TRUE(box(disabled, Hue::Blue).isEmpty());
    EXPECT_FALSE(box(disabled, Hue::Red).isEmpty()) << "the caption keeps ForeColor";

    // A disabled button takes no grab and logs none of these events.
    move(kInside);
    press(kInside);
    release(kInside);
    EXPECT_FALSE(captured());
    EXPECT_TRUE(log.empty());
}

TEST_F(FlatButtonTest, DisablingWhileHoveredReleasesThePointer) {
    move(kInside);
    ASSERT_TRUE(captured());
    // Disabling while hovered both drops the grab and emits MouseOut.
    button->setEnabled(false);
    EXPECT_FALSE(captured());
    EXPECT_EQ(log, (Log{"MouseMove", "MouseOut"}));
}

TEST_F(FlatButtonTest, HidingInItsOwnClickReleasesThePointer) {
    // The window hides its cancel button when the user clicks it.
    QObject::connect(button, &FlatButton::Click, button, &QWidget::hide);
    move(kInside);
    press(kInside);
    release(kInside);
    // Hiding during Click must still release the grab, so when shown again the button paints
    // unhovered.
    EXPECT_FALSE(captured());
    button->show();
    EXPECT_FALSE(box(image(), Hue::Red).isEmpty()) << "shown again in ForeColor";
}

TEST_F(FlatButtonTest, PictureWithoutCaptionIsCentredAndMovesDownOnPress) {
    button->setCaption("");
    button->setPicture(square(Qt::blue));
    // round(1500 / 2) - round(240 / 2) = 630 twips = 42 px; (450 - 240) / 2 = 105 = 7 px.
    EXPECT_EQ(box(image(), Hue::Blue), QRect(42, 7, 16, 16));
    move(kInside);
    press(kInside);
    // Pressing moves the picture 20 twips down, 1.33 px, which appears as one pixel.
    EXPECT_EQ(box(image(), Hue::Blue), QRect(42, 8, 16, 16)) << "20 twips down";
    release(kInside);
    EXPECT_EQ(box(image(), Hue::Blue), QRect(42, 7, 16, 16));

    // Style 1 puts it at caption left - picture width + 30 = 870 - 240 + 30 = 660 twips.
    button->setButtonStyle(1);
    EXPECT_EQ(box(image(), Hue::Blue), QRect(42, 7, 16, 16)) << "centred by the resize layout";
    press(kInside);
    release(kInside);
    // After a press in style 1 the picture sits at 660 twips, which is 44 px.
    EXPECT_EQ(box(image(), Hue::Blue), QRect(44, 7, 16, 16));
}

TEST_F(FlatButtonTest, PictureBesideCaptionSitsLeftOfIt) {
    button->setPicture(square(Qt::blue));
    const QRect picture = box(image(), Hue::Blue);
    const QRect caption = box(image(), Hue::Red);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_EQ(picture.size(), QSize(16, 16));
    EXPECT_LT(picture.right(), caption.left());
    EXPECT_LE(caption.left() - picture.right(), 6) << "40 twips apart, plus glyph bearing";
    EXPECT_EQ(picture.top(), 7);
}

TEST_F(FlatButtonTest, FaceShapesStylesAndBackground) {
    // BorderStyle 1 rounds the corners, so the corner pixel shows the white behind the border.
    button->setBorderStyle(1);
    EXPECT_TRUE(is(image().pixelColor(0, 0), Hue::White)) << "rounded corner shows the control";
    button->setBorderStyle(2);
    EXPECT_TRUE(is(image().pixelColor(0, 0), Hue::White)) << "other values keep the shape";
    button->setBorderStyle(0);
    EXPECT_TRUE(is(image().pixelColor(0, 0), Hue::Black));

    button->setButtonStyle(1);
    EXPECT_TRUE(is(image().pixelColor(50, 29), Hue::White)) << "bottom border below the control";
    button->setButtonStyle(2);
    // The face starts 50 twips (3 px) left: the last three columns are the control's own.
    EXPECT_TRUE(is(image().pixelColor(0, 15), Hue::White));
    // (96, 15) is the right border of the face, the column just inside the control's own three.
    EXPECT_TRUE(is(image().pixelColor(96, 15), Hue::Black));

    button->setCtlBackColor(kGreen);
    button->setValue(true);
    button->setBackColor(kWhite);
    // While Value is set, the control's own columns show CtlBackColor even after BackColor is set
    // again; only after the resize below does column 99 show white.
    EXPECT_TRUE(is(image().pixelColor(98, 15), Hue::Green)) << "ctlBackColor while Value";
    button->resize(101, 30);
    EXPECT_TRUE(is(image().pixelColor(99, 15), Hue::White)) << "until the next resize layout";

    button->setButtonStyle(0);
    EXPECT_TRUE(is(image().pixelColor(0, 15), Hue::White)) << "style 0 leaves the face's left";
    button->setButtonStyle(1);
    EXPECT_TRUE(is(image().pixelColor(0, 15), Hue::White)) << "and so does style 1";
}

TEST_F(FlatButtonTest, CaptionIsShownAsPlainText) {
    // Drawn as text, "<br>" leaves red pixels; as markup it would paint nothing visible.
    button->setCaption("<br>");
    EXPECT_FALSE(box(image(), Hue::Red).isEmpty()) << "markup is not interpreted";
}

TEST_F(FlatButtonTest, ReportsEveryChangedPropertyButCtlBackColor) {
    QStringList changed;
    // Names are collected in the order the signal is emitted.
    QObject::connect(button, &FlatButton::PropertyChanged,
                     [&](const QString& name) { changed << name; });
    button->setCtlBackColor(kGreen);
    button->setForeOver(kRed);
    button->setTextBold(true);
    button->setEnabled(false);
    // CtlBackColor raises no PropertyChanged, while each of the other three changes raises one,
    // named after its property.
    EXPECT_EQ(changed, (QStringList{"ForeOver", "TextBold", "Enabled"}));
}

TEST_F(FlatButtonTest, PointerShapes) {
    button->MoveAllIcon();
    EXPECT_EQ(button->cursor().shape(), Qt::SizeAllCursor);
    button->RestoreIcon();
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FlatButtonTest, PersistsInItsOrderLeavingDefaultsOut) {
    PropertyBag plain;
    // With only the setup values, six names are written; the other properties are at their
    // defaults and left out.
    button->writeProperties(plain);
    EXPECT_EQ(plain.names(),
              (Log{"BackColor", "BorderColor", "Caption", "ForeColor", "ForeOver", "TextBold"}));

    button->setCtlBackColor(kGreen);
    button->setBorderStyle(1);
    button->setButtonStyle(2);
    button->setTextBold(true);
    button->setValue(true);
    button->setEnabled(false);
    button->setPicture(square(Qt::blue));
    button->setPictureDisabled(square(Qt::green));
    // The \xE9 byte and the embedded quotes check that the caption survives the round trip through
    // text.
    button->setCaption("Caf\xE9 \"OK\"");
    PropertyBag full;
    button->writeProperties(full);
    // Names come out in a fixed order, not in the order the properties were set.
    EXPECT_EQ(full.names(), (Log{"CtlBackColor", "BackColor", "BorderColor", "Caption", "ForeColor",
                                 "ForeOver", "BorderStyle", "ButtonStyle", "TextBold", "Value",
                                 "Enabled", "Picture", "PictureDisabled"}));

    FlatButton loaded;
    // The store goes through its INI text form and back before it is loaded.
    loaded.readProperties(PropertyBag::fromIni(full.toIni()));
    EXPECT_EQ(loaded.ctlBackColor(), kGreen);
    EXPECT_EQ(loaded.BackColor(), kWhite);
    EXPECT_EQ(loaded.BorderColor(), kBlack);
    EXPECT_EQ(loaded.Caption(), "Caf\xE9 \"OK\"");
    EXPECT_EQ(loaded.ForeColor(), kRed);
    EXPECT_EQ(loaded.ForeOver(), kBlue);
    EXPECT_EQ(loaded.BorderStyle(), 1);
    EXPECT_EQ(loaded.ButtonStyle(), 2);
    EXPECT_TRUE(loaded.TextBold());
    EXPECT_TRUE(loaded.Value());
    EXPECT_FALSE(loaded.isEnabled());
    EXPECT_EQ(loaded.Picture().toImage(), square(Qt::blue).toImage());
    // Only the disabled picture's size is compared, not its pixels.
    EXPECT_EQ(loaded.PictureDisabled().size(), QSize(16, 16));
}

TEST_F(FlatButtonTest, LoadingAnEmptyStoreAppliesTheDefaults) {
    FlatButton loaded;
    // Value is set first to see whether an empty store changes it.
    loaded.setValue(true);
    loaded.readProperties(PropertyBag());
    // An empty store applies load defaults, which differ from a freshly built button's, for
    // example in Caption.
    EXPECT_EQ(loaded.Caption(), "Advanced Command Button");
    EXPECT_EQ(loaded.BackColor(), kButtonFace);
    EXPECT_EQ(loaded.ForeOver(), kBlue);
    EXPECT_EQ(loaded.ForeColor(), kBlack);
    EXPECT_TRUE(loaded.isEnabled());
    EXPECT_TRUE(loaded.Value()) << "an absent Value keeps the current one";
    EXPECT_TRUE(loaded.Picture().isNull());
    // (240, 240, 240) is what the default BackColor paints.
    EXPECT_EQ(loaded.grab().toImage().pixelColor(5, 5), QColor(240, 240, 240));

    FlatButton fresh;
    EXPECT_EQ(fresh.Caption(), "Command Button");
    EXPECT_FALSE(fresh.Value());
}

TEST_F(FlatButtonTest, ABrokenPictureInTheStoreIsAClearError) {
    FlatButton loaded;
    // This Picture value cannot be read back as an image, and readProperties throws NumberedError
    // instead of loading it.
    EXPECT_THROW(loaded.readProperties(PropertyBag::fromIni("Picture=\"bm90IGEgcG5n\"")),
                 NumberedError);
}

} // namespace
} // namespace velmarin
