/*
 * Pins the clamping and accuracy of the saturating, exponential and logarithm helpers, first at
 * hand-picked points, then in sweeps against the standard library's functions.
 */
#include "APO/upmix/FixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace upmix;

TEST(FixedPoint, SaturateKeepsExactlyOneAndClampsBeyond)
{
    EXPECT_EQ(Saturate(1.0), 1.0);
    // The clamp lands at 0.999969, so an input just over 1.0 gives less than 1.0 itself does.
    EXPECT_EQ(Saturate(1.0000001), 0.999969);
    EXPECT_EQ(Saturate(-1.0), -1.0);
    EXPECT_EQ(Saturate(-1.0000001), -1.0);
    EXPECT_EQ(Saturate(0.25), 0.25);
    EXPECT_EQ(Saturate(1e300), 0.999969);
}

TEST(FixedPoint, Exp2ScaledFollowsTwoToTheSixteenX)
{
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {-1.0, 1.52587890625e-05},
        {-2.0, 1.52587890625e-05},
        {0.0, 0.999969},
        {0.5, 0.999969},
        {-0.0625, 0.499969},  // -y whole: r = -1 rather than 0
        {-0.24, 0.06961370028},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Exp2Scaled(c.x), c.expected, 1e-10) << c.x;
    // The absolute 4e-5 matters at the low end: at x = -0.99 the true value is about 1.7e-5, where
    // 0.4 percent alone allows almost nothing.
    for (double x = -0.99; x < 0.0; x += 0.01)
        EXPECT_NEAR(Exp2Scaled(x), std::exp2(16.0 * x), 0.004 * std::exp2(16.0 * x) + 4e-5) << x;
}

TEST(FixedPoint, Log2ScaledFollowsLog2OverSixteen)
{
    EXPECT_EQ(Log2Scaled(0.999969), 0.0);
    EXPECT_EQ(Log2Scaled(2.0), 0.0);
    EXPECT_EQ(Log2Scaled(1.52587890625e-05), -1.0);
    // Zero has no logarithm and gets the floor, the same -1 as 2^-16.
    EXPECT_EQ(Log2Scaled(0.0), -1.0);
    EXPECT_NEAR(Log2Scaled(0.5), -0.0625, 1e-6);
    EXPECT_NEAR(Log2Scaled(0.25), -0.125, 1e-6);
    for (double x = 2e-5; x < 0.99; x *= 1.37)
        EXPECT_NEAR(Log2Scaled(x), std::log2(x) / 16.0, 0.001) << x;
}
