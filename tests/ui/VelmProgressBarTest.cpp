/*
 * Renders the progress bar through grab() on the offscreen platform and checks its pixels: the
 * border, the track, a seven-row gradient, the window background below it, and where the bar ends
 * for given Min, Max, Value and width. Further tests cover the setters' clamping, the height
 * limit, saving only changed properties to a PropertyBag and loading them back, the secondary
 * label's colour, and that many Value changes between event-loop turns give one paint. The fixture
 * sets up the shared application once and gives every bar the same window colour, so background
 * pixels can be told from track pixels.
 */
#include "ui/VelmProgressBar.h"

#include "UiTestApp.h"
#include "support/ParamName.h"
#include "ui/PropertyBag.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

// Expected colours; kBackground is set as the palette's window colour in SetUp, so it only appears
// where the bar leaves the background showing.
const QColor kTrack(40, 40, 40);
const QColor kBorder(52, 52, 52);
const QColor kBackground(10, 90, 20);
// Gradient rows from y = 1 down to y = 7, each row a little darker than the one above.
const std::array<QColor, 7> kBarRows = {
    QColor(234, 237, 203), QColor(231, 234, 200), QColor(227, 229, 195), QColor(222, 224, 188),
    QColor(217, 219, 182), QColor(212, 214, 176), QColor(207, 210, 171)};

class ProgressBarTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override {
        QPalette palette = bar.palette();
        palette.setColor(QPalette::Window, kBackground);
        bar.setPalette(palette);
    }

    // Resizes and grabs the widget's painting; with the default height of 9 the rows are the top
    // border, seven gradient rows and the bottom border, with no background rows.
    QImage render(int width, int height = 9) {
        bar.resize(width, height);
        return bar.grab().toImage();
    }

    VelmProgressBar bar;
};

QColor at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Bar columns counted along the top bar row, which must be one run starting at x = 1.
int barColumns(const QImage& image) {
    int columns = 0;
    // Starts at x = 1 because column 0 is the border, and stops at the first pixel that is not the
    // top gradient colour or at the image edge; 0 means x = 1 is not bar.
    while (columns + 1 < image.width() && at(image, columns + 1, 1) == kBarRows[0]) {
        ++columns;
    }
    return columns;
}

// At 20 by 12 the border runs round the edge, the bar and track fill rows 1 to 7, and rows 8 to 10
// show the background.
TEST_F(ProgressBarTest, DrawsBorderTrackGradientAndBackgroundPixelExact) {
    bar.setValue(50);
    // (20 - 1) / 100 * 50 = 9.5 rounds to the even 10: the bar covers columns 1 to 9.
    const QImage image = render(20, 12);
    ASSERT_EQ(image.size(), QSize(20, 12));
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(at(image, x, 0), kBorder) << "top, x " << x;
        EXPECT_EQ(at(image, x, 11), kBorder) << "bottom, x " << x;
    }
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(at(image, 0, y), kBorder) << "left, y " << y;
        EXPECT_EQ(at(image, 19, y), kBorder) << "right, y " << y;
    }
    // In rows 1 to 7 the bar takes columns 1 to 9 in that row's gradient colour, and the track
    // fills 10 to 18 up to the right border.
    for (int y = 1; y <= 7; ++y) {
        for (int x = 1; x <= 9; ++x) {
            EXPECT_EQ(at(image, x, y), kBarRows[static_cast<std::size_t>(y - 1)]) << x << "," << y;
        }
        for (int x = 10; x <= 18; ++x) {
            EXPECT_EQ(at(image, x, y), kTrack) << x << "," << y;
        }
    }
    // The bar and track stay seven rows high, so the taller widget shows the window colour beneath
    // them.
    for (int y = 8; y <= 10; ++y) {
        for (int x = 1; x <= 18; ++x) {
            EXPECT_EQ(at(image, x, y), kBackground) << x << "," << y;
        }
    }
}

struct BarCase {
    const char* name;
    int width;
    std::int32_t min;
    std::int32_t max;
    std::int32_t value;
    int columns;
};

// The same fixture with one BarCase per test.
class ProgressBarEnd : public ProgressBarTest, public testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBarEnd, DrawsTheBarToItsRoundedEnd) {
    const BarCase& c = GetParam();
    bar.setMin(c.min);
    bar.setMax(c.max);
    bar.setValue(c.value);
    const QImage image = render(c.width);
    EXPECT_EQ(barColumns(image), c.columns);
    // The track check runs only when the column after the bar lies left of the right border at
    // width - 1.
    if (c.columns + 1 < c.width - 1) {
        EXPECT_EQ(at(image, c.columns + 1, 4), kTrack) << "track after the bar";
    }
}

constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();

// Width 102 at 50 gives 101 / 100 * 50 = 50.5, rounded to 50, so 49 columns; width 104 gives 51.5,
// rounded to 52, so 51 columns. Full at width 50 gives end 49, covering 1 to 48 against the right
// border. End 1 covers no column, while end 0 covers column 1. Value 1 of 200 gives one column at
// every width tried from 51 to 151.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressBarEnd,
    testing::Values(
        // (W - 1) / 100 * p, half to even; the bar covers columns 1 to end - 1, and column 1
        // alone for end 0 (a line drawn leftwards from 1 to 0).
        BarCase{"HalfRoundsDownToEven", 102, 0, 100, 50, 49},
        BarCase{"HalfRoundsUpToEven", 104, 0, 100, 50, 51},
        BarCase{"OnePercentRoundsToOneRaisedToTwo", 101, 0, 200, 1, 1},
        BarCase{"OnePercentJustAboveHalf", 52, 0, 200, 1, 1},
        BarCase{"OnePercentJustBelowOneAndAHalf", 150, 0, 200, 1, 1},
        BarCase{"OnePercentHalfRoundsToTwo", 151, 0, 200, 1, 1},
        BarCase{"OnePercentRoundsToZero", 51, 0, 200, 1, 1},
        BarCase{"TwoPercentRoundingToOneIsNotRaised", 51, 0, 100, 2, 0},
        BarCase{"ZeroAtMinDrawsEndZero", 101, 0, 100, 0, 1},
        BarCase{"BelowMinShowsNoBar", 101, 0, 100, -1, 0},
        BarCase{"FullMeetsTheRightBorder", 50, 0, 100, 100, 48},
        BarCase{"MaxZeroIsFull", 50, -10, 0, 0, 48},
        BarCase{"MaxNegativeIsFull", 50, -10, -5, -7, 48},
        BarCase{"NegativeValueAboveMinIsHeldAtEndZero", 50, -100, 100, -50, 1},
        BarCase{"LowestValueIsEndZeroNotAnOverflow", 50, kLowest, 100, kLowest, 1}),
    test::ParamName());

// Setting Min at or above Max moves Max to Min + 1 (10 gives 11), and Max at or below Min moves
// Min to Max - 1 (100 gives 99). Value and SecondaryVal are capped at Max but have no floor. At
// the int limits Min becomes the maximum minus one and Max the maximum, without overflow.
TEST_F(ProgressBarTest, SettersKeepMinBelowMaxAndValueAtMostMax) {
    bar.setMin(10);
    bar.setMax(5);
    EXPECT_EQ(bar.Max(), 11);
    bar.setMax(100);
    bar.setMin(100);
    EXPECT_EQ(bar.Min(), 99);

    bar.setMin(0);
    bar.setValue(150);
    EXPECT_EQ(bar.Value(), 100);
    bar.setMax(200);
    EXPECT_EQ(bar.Value(), 100) << "a larger Max does not restore Value";
    bar.setMax(40);
    EXPECT_EQ(bar.Value(), 40) << "a smaller Max lowers Value";
    bar.setValue(-5000);
    EXPECT_EQ(bar.Value(), -5000) << "no lower bound";
    bar.setSecondaryVal(90);
    EXPECT_EQ(bar.SecondaryVal(), 40);

    constexpr auto kHighest = std::numeric_limits<std::int32_t>::max();
    bar.setMax(kHighest);
    bar.setMin(kHighest);
    EXPECT_EQ(bar.Min(), kHighest - 1);
    bar.setMax(kLowest);
    EXPECT_EQ(bar.Max(), kHighest);
}

// At width 101, 50 of 100 gives end 50 and 49 columns; Min 60 above Value hides the bar while
// Value itself is unchanged.
TEST_F(ProgressBarTest, MinAboveValueHidesTheBarAndKeepsValue) {
    bar.setValue(50);
    EXPECT_EQ(barColumns(render(101)), 49);
    bar.setMin(60);
    EXPECT_EQ(barColumns(render(101)), 0);
    EXPECT_EQ(bar.Value(), 50);
}

// 240 twips is 16 pixels at 96 dpi: a taller resize stops at 16 while a shorter one keeps its 9.
TEST_F(ProgressBarTest, HeightIsHeldAt240Twips) {
    ASSERT_EQ(bar.logicalDpiY(), 96);
    bar.resize(100, 40);
    EXPECT_EQ(bar.height(), 16);
    bar.resize(100, 9);
    EXPECT_EQ(bar.height(), 9);
}

// A bar left at its initial values writes no property; changed ones come out in the order Value,
// Max, SecondaryUse.
TEST_F(ProgressBarTest, PersistsOnlyWhatDiffersFromTheInitialValues) {
    PropertyBag untouched;
    bar.writeProperties(untouched);
    EXPECT_TRUE(untouched.names().empty());

    bar.setMax(200);
    bar.setValue(150);
    bar.setSecondaryUse(true);
    PropertyBag saved;
    bar.writeProperties(saved);
    EXPECT_EQ(saved.names(), (std::vector<std::string>{"Value", "Max", "SecondaryUse"}));

    // Value is applied while Max still holds 100.
    VelmProgressBar loaded;
    loaded.readProperties(PropertyBag::fromIni(saved.toIni()));
    EXPECT_EQ(loaded.Value(), 100);
    EXPECT_EQ(loaded.Max(), 200);
    EXPECT_EQ(loaded.Min(), 0);
    EXPECT_TRUE(loaded.SecondaryUse());

    VelmProgressBar defaults;
    defaults.readProperties(PropertyBag());
    // An empty bag leaves the initial values: Value -1 and Max 100.
    EXPECT_EQ(defaults.Value(), -1);
    EXPECT_EQ(defaults.Max(), 100);
}

// Counts pixels exactly equal to the colour, so anti-aliased label edges are not counted.
int pixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += at(image, x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// No black or white pixel appears without SecondaryUse; with it, SecondaryVal 80 gives a black
// label and 50 gives a white one. The pixel at (2, 4) matches the plain render, so the label does
// not begin at the left edge.
TEST_F(ProgressBarTest, LabelOnlyWithSecondaryUseBlackAboveFifty) {
    bar.setValue(30);
    bar.setSecondaryVal(80);
    QImage plain = render(120, 16);
    EXPECT_EQ(pixelsOf(plain, Qt::black) + pixelsOf(plain, Qt::white), 0);

    bar.setSecondaryUse(true);
    const QImage high = render(120, 16);
    EXPECT_GT(pixelsOf(high, Qt::black), 0);
    EXPECT_EQ(pixelsOf(high, Qt::white), 0);
    EXPECT_EQ(at(high, 2, 4), at(plain, 2, 4)) << "the label is centred, not at the left";

    bar.setSecondaryVal(50);
    const QImage low = render(120, 16);
    EXPECT_GT(pixelsOf(low, Qt::white), 0);
    EXPECT_EQ(pixelsOf(low, Qt::black), 0);
}

// Counts the paints, to show that setting Value repaints only when the picture changes.
class CountingBar : public VelmProgressBar {
public:
    int paints = 0;

protected:
    // Counts each paint, then draws as the base class does.
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        VelmProgressBar::paintEvent(event);
    }
};

// With Max 1000000 one percent is 10000, so steps of 1024 below 4000 keep the same picture, while
// steps up to 500000 cross many percentages but must be merged into one paint at the next
// processEvents.
TEST_F(ProgressBarTest, SettingValuePerChunkPaintsOncePerChangedPicture) {
    CountingBar counting;
    counting.resize(300, 9);
    counting.setMax(1000000);
    counting.setValue(0);
    counting.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&counting));
    QApplication::processEvents();
    // The count is reset after the paints from showing the window, so only those caused by
    // setValue are counted.
    counting.paints = 0;

    // Within the same percentage: the same picture, no paint at all.
    for (std::int32_t received = 0; received < 4000; received += 1024) {
        counting.setValue(received);
    }
    QApplication::processEvents();
    EXPECT_EQ(counting.paints, 0);

    // Across many percentages between two turns of the event loop: one paint.
    for (std::int32_t received = 0; received < 500000; received += 1024) {
        counting.setValue(received);
    }
    EXPECT_EQ(counting.paints, 0) << "never painted synchronously";
    QApplication::processEvents();
    EXPECT_EQ(counting.paints, 1);
}

} // namespace
} // namespace velmarin
