#include "ui/paint/ScrollBarModel.h"

#include "support/ParamName.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

// The notes area's bar: 10 pixels wide, 8 from the view's right edge, 6 from its top and
// bottom; its groove is 150 pixels long.
constexpr PaintRect kBar{480, 6, 10, 154};

ScrollBarModel bar(int maximum, int page, int position) {
    ScrollBarModel model;
    model.setBounds(kBar);
    model.setRange(maximum, page);
    model.setPosition(position);
    return model;
}

struct HandleCase {
    const char* name;
    int maximum;
    int page;
    int position;
    PaintRect handle;
};

class ScrollBarHandleTest : public ::testing::TestWithParam<HandleCase> {};

TEST_P(ScrollBarHandleTest, SitsWhereQtsWould) {
    const HandleCase& c = GetParam();
    const ScrollBarModel model = bar(c.maximum, c.page, c.position);
    EXPECT_TRUE(model.visible());
    EXPECT_EQ(model.handle(), c.handle);
}

// A page a little taller than the view (the Linux window's sample: a 126-pixel handle), and a
// long one whose handle would be 2 pixels and is held at 24. Positions out of range clamp.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollBarHandleTest,
    ::testing::Values(HandleCase{"ShortOverflowTop", 29, 154, 0, {482, 8, 6, 126}},
                      HandleCase{"ShortOverflowMiddle", 29, 154, 14, {482, 20, 6, 126}},
                      HandleCase{"ShortOverflowEnd", 29, 154, 29, {482, 32, 6, 126}},
                      HandleCase{"LongTop", 10000, 146, 0, {482, 8, 6, 24}},
                      HandleCase{"LongMiddle", 10000, 146, 5000, {482, 71, 6, 24}},
                      HandleCase{"LongEndMeetsTheGroovesEnd", 10000, 146, 10000, {482, 134, 6, 24}},
                      HandleCase{"BeforeTheTopClamps", 10000, 146, -5, {482, 8, 6, 24}},
                      HandleCase{"PastTheEndClamps", 10000, 146, 20000, {482, 134, 6, 24}}),
    test::ParamName());

TEST(ScrollBarModelTest, APageThatFitsShowsNoBar) {
    const ScrollBarModel model = bar(0, 146, 0);
    EXPECT_FALSE(model.visible());
    EXPECT_TRUE(model.plan(false).empty());
    EXPECT_EQ(bar(-3, 146, 5).position(), 0);
}

TEST(ScrollBarModelTest, TrackPressesPageTowardsThePointerAndStopAtTheEnds) {
    // The handle is at rows 71 to 94.
    const ScrollBarModel middle = bar(10000, 146, 5000);
    EXPECT_EQ(middle.pagedTowards(20), 4854);
    EXPECT_EQ(middle.pagedTowards(70), 4854);
    EXPECT_EQ(middle.pagedTowards(71), 5000);
    EXPECT_EQ(middle.pagedTowards(94), 5000);
    EXPECT_EQ(middle.pagedTowards(95), 5146);
    EXPECT_EQ(bar(10000, 146, 100).pagedTowards(8), 0);
    EXPECT_EQ(bar(10000, 146, 9950).pagedTowards(157), 10000);
}

TEST(ScrollBarModelTest, DraggingTheHandleMapsItsTopBackToAPosition) {
    const ScrollBarModel model = bar(10000, 146, 0);
    EXPECT_EQ(model.positionForHandleTop(8), 0);
    EXPECT_EQ(model.positionForHandleTop(71), 5000);
    EXPECT_EQ(model.positionForHandleTop(134), 10000);
    EXPECT_EQ(model.positionForHandleTop(-40), 0);
    EXPECT_EQ(model.positionForHandleTop(400), 10000);
    // Each position's handle maps back to that position where a pixel is worth less than one.
    const ScrollBarModel shortPage = bar(29, 154, 0);
    for (int position = 0; position <= 29; ++position) {
        ScrollBarModel at = shortPage;
        at.setPosition(position);
        const int top = at.handle().y;
        EXPECT_EQ(bar(29, 154, at.positionForHandleTop(top)).handle().y, top) << position;
    }
}

TEST(ScrollBarModelTest, DrawsTheTrackAndARoundedHandleThatLightsUnderThePointer) {
    const ScrollBarModel model = bar(29, 154, 0);
    const PaintPlan plan = model.plan(false);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].kind, PaintStep::Kind::Fill);
    EXPECT_EQ(plan[0].rect, (PaintRect{482, 8, 6, 150}));
    EXPECT_EQ(plan[0].colour, ScrollBarModel::kTrack);
    ASSERT_EQ(plan[1].kind, PaintStep::Kind::Image);
    EXPECT_EQ(plan[1].rect, model.handle());
    const PixelImage& image = *plan[1].image;
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 126);
    const auto pixel = [&image](int x, int y) {
        return image.pixels[std::size_t(y) * 6 + std::size_t(x)];
    };
    // The corners fade into the track as Qt's antialiased ones do: the outer corner pixel is
    // nearly the track's, the next about half, and past the radius the handle's own colour.
    EXPECT_EQ(pixel(0, 3), 0xFF3A414Bu);
    EXPECT_EQ(pixel(3, 60), 0xFF3A414Bu);
    // Blue goes from the track's 0x25 to the handle's 0x4B; Qt draws 0x26 and 0x3A there.
    EXPECT_LE(pixel(0, 0) & 0xFFu, 0x28u);
    EXPECT_NEAR(double(pixel(1, 0) & 0xFFu), 0x3A, 3);
    EXPECT_EQ(pixel(1, 0), pixel(0, 1));
    EXPECT_EQ(pixel(0, 0), pixel(5, 125));
    EXPECT_EQ(model.plan(true)[1].image->pixels[60 * 6 + 3], 0xFF4F5865u);
}

} // namespace
} // namespace velmarin
