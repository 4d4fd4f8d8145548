// The control scale on the frame shapes players have: 3:4 and 9:16 keep the size correction (their
// screens stay as they were), taller shapes give a control the share of the visible width it has on
// 9:16.
#include "app/ScreenFit.h"

#include "app/GameApplication.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr float kDesignWidth = 577;
constexpr float kDesignHeight = 1024;

// The visible width (design units) of a frame filled and cropped.
float visibleWidth(float width, float height) {
    const float scale = std::max(width / kDesignWidth, height / kDesignHeight);
    return width / scale;
}

float controlScale(float width, float height) {
    return ScreenFit::controlScaleFor(GameApplication::sizeCorrection(width, height),
                                      visibleWidth(width, height), kDesignWidth);
}

TEST(ScreenFitTest, WideShapesKeepTheSizeCorrectionAndTallOnesTheNineBySixteenShareOfTheWidth) {
    for (const auto& [width, height] : {std::pair{768.0f, 1024.0f}, {640.0f, 1136.0f}, {1080.0f, 1920.0f}}) {
        EXPECT_EQ(controlScale(width, height), GameApplication::sizeCorrection(width, height))
            << width << "x" << height;
    }
    const float shareOn916 = controlScale(1080, 1920) / visibleWidth(1080, 1920);
    for (const auto& [width, height] :
         {std::pair{1080.0f, 2340.0f}, {1080.0f, 2400.0f}, {1440.0f, 3200.0f}, {1080.0f, 2520.0f}}) {
        EXPECT_LT(controlScale(width, height), GameApplication::sizeCorrection(width, height));
        EXPECT_NEAR(controlScale(width, height) / visibleWidth(width, height), shareOn916,
                    0.005f * shareOn916)
            << width << "x" << height;
    }
    // No visible width known: the size correction.
    EXPECT_EQ(ScreenFit::controlScaleFor(1.25f, 0, kDesignWidth), 1.25f);
}

} // namespace
