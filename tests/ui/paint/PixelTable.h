#pragma once

// One table of pixel rules for the launcher's own controls, run against every renderer: each
// case builds a plan from the shared models and states what its pixels must be. A renderer's
// test program draws each plan into an image and checks it with checkCase.

#include "ui/paint/BackdropArt.h"
#include "ui/paint/FlatButtonModel.h"
#include "ui/paint/ProgressBarModel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin::pixels {

// The renderer measures text in the caption's font.
using MeasureText = std::function<FlatButtonModel::Size(const std::string& text, bool bold)>;

// The two pictures every renderer supplies: 16 x 16 pixels, pure blue and pure green.
constexpr int kPictureSide = 16;
constexpr Colour kPictureColour = rgbColour(0, 0, 255);
constexpr Colour kPictureDisabledColour = rgbColour(0, 255, 0);

// The pure hues allow for text antialiasing; Ink and Paper are exactly black and white.
enum class Hue { Red, Green, Blue, Black, White, Ink, Paper };

// Close enough to the pure colour to be its stroke, whatever text antialiasing does.
inline bool is(Colour c, Hue hue) {
    const int r = redOf(c);
    const int g = greenOf(c);
    const int b = blueOf(c);
    switch (hue) {
    case Hue::Red:
        return r > 150 && g < 110 && b < 110;
    case Hue::Green:
        return g > 150 && r < 110 && b < 110;
    case Hue::Blue:
        return b > 150 && r < 110 && g < 110;
    case Hue::Black:
        return r < 60 && g < 60 && b < 60;
    case Hue::White:
        return r > 200 && g > 200 && b > 200;
    case Hue::Ink:
        return c == 0x000000;
    case Hue::Paper:
        return c == 0xFFFFFF;
    }
    return false;
}

struct Check {
    enum class Kind {
        Pixel,     // the pixel at (area.x, area.y) is colour exactly
        Near,      // ... or within a few steps of it in every channel (antialiased art)
        HueBox,    // the pixels of hue span exactly area
        HueWithin, // there are pixels of hue, all inside area
        NoHue,     // no pixel has hue
    };
    Kind kind;
    PaintRect area;
    Colour colour = 0;
    Hue hue = Hue::Black;
};

inline Check pixel(int x, int y, Colour colour) {
    return {Check::Kind::Pixel, {x, y, 1, 1}, colour};
}
inline Check near(int x, int y, Colour colour) {
    return {Check::Kind::Near, {x, y, 1, 1}, colour};
}
inline Check hueBox(Hue hue, PaintRect area) {
    return {Check::Kind::HueBox, area, 0, hue};
}
inline Check hueWithin(Hue hue, PaintRect area) {
    return {Check::Kind::HueWithin, area, 0, hue};
}
inline Check noHue(Hue hue) {
    return {Check::Kind::NoHue, {}, 0, hue};
}

struct Case {
    std::string name;
    int width;
    int height;
    std::function<PaintPlan(const MeasureText&)> plan;
    std::function<std::vector<Check>(const MeasureText&)> checks;
};

// An image as the renderer drew it: pixel(x, y) in the stored colour layout.
using ReadPixel = std::function<Colour(int x, int y)>;

inline std::optional<PaintRect> hueBounds(const ReadPixel& at, int width, int height, Hue hue) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (is(at(x, y), hue)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return std::nullopt;
    }
    return PaintRect{left, top, right - left + 1, bottom - top + 1};
}

inline std::string describe(const PaintRect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
           "x" + std::to_string(r.height) + ")";
}

inline std::string hex(Colour c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", redOf(c), greenOf(c), blueOf(c));
    return text;
}

inline void checkCase(const Case& c, const MeasureText& measure, const ReadPixel& at) {
    for (const Check& check : c.checks(measure)) {
        const PaintRect& a = check.area;
        switch (check.kind) {
        case Check::Kind::Pixel:
            EXPECT_EQ(hex(at(a.x, a.y)), hex(check.colour)) << "pixel " << a.x << "," << a.y;
            break;
        case Check::Kind::Near: {
            const Colour found = at(a.x, a.y);
            const auto off = [](int x, int y) { return x > y ? x - y : y - x; };
            EXPECT_TRUE(off(redOf(found), redOf(check.colour)) <= 3 &&
                        off(greenOf(found), greenOf(check.colour)) <= 3 &&
                        off(blueOf(found), blueOf(check.colour)) <= 3)
                << "pixel " << a.x << "," << a.y << " is " << hex(found) << ", not near "
                << hex(check.colour);
            break;
        }
        case Check::Kind::HueBox: {
            const auto found = hueBounds(at, c.width, c.height, check.hue);
            ASSERT_TRUE(found) << "no pixel of hue " << int(check.hue);
            EXPECT_EQ(describe(*found), describe(a)) << "hue " << int(check.hue);
            break;
        }
        case Check::Kind::HueWithin: {
            const auto found = hueBounds(at, c.width, c.height, check.hue);
            ASSERT_TRUE(found) << "no pixel of hue " << int(check.hue);
            EXPECT_TRUE(found->x >= a.x && found->y >= a.y &&
                        found->x + found->width <= a.x + a.width &&
                        found->y + found->height <= a.y + a.height)
                << "hue " << int(check.hue) << " at " << describe(*found) << ", not within "
                << describe(a);
            break;
        }
        case Check::Kind::NoHue:
            EXPECT_FALSE(hueBounds(at, c.width, c.height, check.hue)) << "hue " << int(check.hue);
            break;
        }
    }
}

// ---- The cases ----

constexpr Colour kBarTrack = 0x282828;
constexpr Colour kBarBorder = 0x343434;
constexpr Colour kBarBackground = rgbColour(10, 90, 20);
constexpr std::array<Colour, 7> kBarRows = {0xCBEDEA, 0xC8EAE7, 0xC3E5E3, 0xBCE0DE,
                                            0xB6DBD9, 0xB0D6D4, 0xABD2CF};

struct BarSetting {
    std::int32_t min = 0;
    std::int32_t max = 100;
    std::int32_t value = -1;
    bool secondaryUse = false;
    std::int32_t secondaryVal = 0;
};

inline PaintPlan barPlan(const BarSetting& s, int width, int height) {
    ProgressBarModel bar;
    bar.setMin(s.min);
    bar.setMax(s.max);
    bar.setValue(s.value);
    bar.setSecondaryUse(s.secondaryUse);
    bar.setSecondaryVal(s.secondaryVal);
    return ProgressBarModel::plan(bar.picture(width), width, height, kBarBackground);
}

// Every pixel of a bar without label whose bar covers columns 1 to columns.
inline std::vector<Check> everyBarPixel(int width, int height, int columns) {
    std::vector<Check> checks;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour expected = kBarBackground;
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
                expected = kBarBorder;
            } else if (y <= 7) {
                expected = x <= columns ? kBarRows[std::size_t(y - 1)] : kBarTrack;
            }
            checks.push_back(pixel(x, y, expected));
        }
    }
    return checks;
}

inline Case barCase(std::string name, int width, BarSetting s, int columns, int height = 9) {
    return {std::move(name), width, height,
            [=](const MeasureText&) { return barPlan(s, width, height); },
            [=](const MeasureText&) { return everyBarPixel(width, height, columns); }};
}

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0x000000;
constexpr Colour kRed = 0x0000FF;
constexpr Colour kBlue = 0xFF0000;
constexpr Colour kGreen = 0x00FF00;

// The button of the Qt widget tests: 100 x 30 pixels, white face, black border, "Go" in red,
// blue under the pointer.
inline FlatButtonModel goButton(const MeasureText& measure) {
    FlatButtonModel button(96);
    button.resize({100, 30});
    button.setBackColor(kWhite);
    button.setBorderColor(kBlack);
    button.setForeColor(kRed);
    button.setForeOver(kBlue);
    button.setCaption("Go", measure("Go", false));
    return button;
}

constexpr FlatButtonModel::Size kSquare{kPictureSide, kPictureSide};

inline Case buttonCase(std::string name, std::function<void(FlatButtonModel&, const MeasureText&)> set,
                       std::function<std::vector<Check>(const FlatButtonModel&)> checks) {
    const auto build = [set](const MeasureText& measure) {
        FlatButtonModel button = goButton(measure);
        set(button, measure);
        return button;
    };
    return {std::move(name), 100, 30,
            [build](const MeasureText& measure) { return build(measure).plan(); },
            [build, checks](const MeasureText& measure) { return checks(build(measure)); }};
}

// The caption's pixels stay within its box, widened by a pixel for glyph overhang.
inline PaintRect around(PaintRect r) {
    return {r.x - 1, r.y - 1, r.width + 2, r.height + 2};
}

// The window's backdrop art at the window's size. The colours are what the Qt window's own
// painter drew before the art was shared.
constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 432;

inline Case backdropCase(std::string name, std::vector<Check> checks) {
    return {std::move(name), kWindowWidth, kWindowHeight,
            [](const MeasureText&) {
                BackdropArt art;
                return PaintPlan{art.step(kWindowWidth, kWindowHeight)};
            },
            [checks](const MeasureText&) { return checks; }};
}

inline std::vector<Case> cases() {
    std::vector<Case> all;
    // (W - 1) / 100 * p, half to even; the bar covers columns 1 to end - 1, and column 1 alone
    // for end 0 (a line drawn leftwards from 1 to 0).
    all.push_back(barCase("BarHalfwayWithBorderTrackAndBackground", 20, {0, 100, 50}, 9, 12));
    all.push_back(barCase("BarHalfRoundsDownToEven", 102, {0, 100, 50}, 49));
    all.push_back(barCase("BarHalfRoundsUpToEven", 104, {0, 100, 50}, 51));
    all.push_back(barCase("BarOnePercentRaisedToTwo", 101, {0, 200, 1}, 1));
    all.push_back(barCase("BarZeroAtMinIsColumnOne", 101, {0, 100, 0}, 1));
    all.push_back(barCase("BarBelowMinIsNoBar", 101, {0, 100, -1}, 0));
    all.push_back(barCase("BarFullMeetsTheRightBorder", 50, {0, 100, 100}, 48));
    all.push_back(barCase("BarMaxNegativeIsFull", 50, {-10, -5, -7}, 48));

    const auto labelled = [](std::string name, std::int32_t secondary, Hue shown, Hue absent) {
        return Case{std::move(name), 120, 16,
                    [=](const MeasureText&) {
                        return barPlan({0, 100, 30, true, secondary}, 120, 16);
                    },
                    [=](const MeasureText&) {
                        return std::vector<Check>{hueWithin(shown, {30, 0, 60, 16}),
                                                  noHue(absent), pixel(2, 4, kBarRows[3])};
                    }};
    };
    all.push_back(labelled("BarLabelAboveFiftyIsBlackAndCentred", 80, Hue::Ink, Hue::Paper));
    all.push_back(labelled("BarLabelAtFiftyIsWhite", 50, Hue::Paper, Hue::Ink));

    all.push_back(buttonCase(
        "ButtonFaceBorderAndCaption", [](FlatButtonModel&, const MeasureText&) {},
        [](const FlatButtonModel& b) {
            return std::vector<Check>{pixel(0, 0, kBlack),   pixel(99, 29, kBlack),
                                      pixel(50, 0, kBlack),  pixel(0, 15, kBlack),
                                      pixel(2, 2, kWhite),   pixel(97, 27, kWhite),
                                      hueWithin(Hue::Red, around(b.captionRect())),
                                      noHue(Hue::Blue)};
        }));
    all.push_back(buttonCase(
        "ButtonHoverTurnsTheCaptionForeOver",
        [](FlatButtonModel& b, const MeasureText&) { b.enter(); },
        [](const FlatButtonModel& b) {
            return std::vector<Check>{hueWithin(Hue::Blue, around(b.captionRect())),
                                      noHue(Hue::Red)};
        }));
    all.push_back(buttonCase(
        "ButtonPressShiftsTheCaptionOnePixel",
        [](FlatButtonModel& b, const MeasureText&) {
            b.enter();
            b.press();
        },
        [](const FlatButtonModel& b) {
            const PaintRect r = b.captionRect();
            return std::vector<Check>{hueWithin(Hue::Blue, {r.x, r.y, r.width + 1, r.height + 1})};
        }));
    all.push_back(buttonCase(
        "ButtonDisabledSwapsFillAndBorderAndShowsPictureDisabled",
        [](FlatButtonModel& b, const MeasureText&) {
            b.setPictureSizes(kSquare, kSquare);
            b.setEnabled(false);
        },
        [](const FlatButtonModel& b) {
            const PaintRect p = b.pictureRect();
            return std::vector<Check>{pixel(2, 2, kBlack), pixel(0, 0, kWhite),
                                      pixel(99, 29, kWhite), hueBox(Hue::Green, p),
                                      noHue(Hue::Blue)};
        }));
    all.push_back(buttonCase(
        "ButtonPictureWithoutCaptionIsCentredAndMovesDownOnPress",
        [](FlatButtonModel& b, const MeasureText& measure) {
            b.setCaption("", measure("", false));
            b.setPictureSizes(kSquare, {});
            b.press();
        },
        [](const FlatButtonModel&) {
            // round(1500 / 2) - round(240 / 2) = 630 twips = 42 px; (450 - 240) / 2 = 105 =
            // 7 px, and 20 twips down while pressed.
            return std::vector<Check>{hueBox(Hue::Blue, {42, 8, 16, 16})};
        }));
    all.push_back(buttonCase(
        "ButtonPictureSitsLeftOfTheCaption",
        [](FlatButtonModel& b, const MeasureText&) { b.setPictureSizes(kSquare, {}); },
        [](const FlatButtonModel& b) {
            const PaintRect p = b.pictureRect();
            const PaintRect c = b.captionRect();
            return std::vector<Check>{
                hueBox(Hue::Blue, p), pixel(p.x, 7, kPictureColour),
                // 40 twips apart.
                hueWithin(Hue::Red, {p.x + p.width + 1, c.y - 1, 100, c.height + 2})};
        }));
    all.push_back(buttonCase(
        "ButtonRoundedFaceShowsTheControlInItsCorners",
        [](FlatButtonModel& b, const MeasureText&) { b.setBorderStyle(1); },
        [](const FlatButtonModel&) {
            return std::vector<Check>{pixel(0, 0, kWhite), pixel(99, 29, kWhite),
                                      pixel(50, 0, kBlack), pixel(50, 29, kBlack),
                                      pixel(0, 15, kBlack), pixel(99, 15, kBlack),
                                      pixel(50, 3, kWhite)};
        }));
    all.push_back(buttonCase(
        "ButtonStyleOneHidesTheBottomBorder",
        [](FlatButtonModel& b, const MeasureText&) { b.setButtonStyle(1); },
        [](const FlatButtonModel&) {
            return std::vector<Check>{pixel(50, 29, kWhite), pixel(50, 0, kBlack)};
        }));
    all.push_back(buttonCase(
        "ButtonStyleTwoHidesTheLeftBorderAndValueShowsCtlBackColor",
        [](FlatButtonModel& b, const MeasureText&) {
            b.setButtonStyle(2);
            b.setCtlBackColor(kGreen);
            b.setValue(true);
            b.setBackColor(kWhite);
        },
        [](const FlatButtonModel&) {
            // The face starts 50 twips (3 px) left: the last three columns are the control's.
            return std::vector<Check>{pixel(0, 15, kWhite), pixel(96, 15, kBlack),
                                      pixel(98, 15, kGreen)};
        }));

    // The shield (26,28 46x54) fills from light green at its top to darker green at its
    // bottom; the V's dark stroke crosses it, from its top corners to its joint.
    all.push_back(backdropCase(
        "BackdropShieldWithItsVee",
        {near(49, 35, rgbColour(141, 242, 157)), near(49, 55, rgbColour(100, 208, 127)),
         near(49, 80, rgbColour(47, 156, 85)), pixel(49, 68, rgbColour(0x10, 0x14, 0x18)),
         pixel(43, 56, rgbColour(0x10, 0x14, 0x18)), pixel(55, 56, rgbColour(0x10, 0x14, 0x18)),
         near(74, 55, rgbColour(46, 70, 55))}));
    // Green light around the emblem, none in the far corners: the sky's own dark bottom there.
    all.push_back(backdropCase("BackdropGlowTintsOnlyAroundTheEmblem",
                               {near(24, 55, rgbColour(44, 65, 53)),
                                near(539, 431, rgbColour(14, 16, 19)),
                                near(0, 431, rgbColour(14, 16, 19))}));
    // One row at y 118 from x 20 to the width - 20: full strength from a fifth to four fifths
    // of its length, fading to nothing at its ends; the rows around it stay the sky's.
    all.push_back(backdropCase(
        "BackdropRuleBrightInTheMiddleFadingAtTheEnds",
        {near(270, 118, rgbColour(69, 126, 74)), near(460, 118, rgbColour(52, 87, 58)),
         near(516, 118, rgbColour(28, 32, 36)), near(30, 118, rgbColour(39, 61, 48)),
         near(270, 117, rgbColour(25, 28, 35)), near(270, 119, rgbColour(24, 28, 34)),
         near(516, 117, rgbColour(25, 28, 35))}));
    return all;
}

} // namespace velmarin::pixels
