#include "core/upmix/FixedPoint.h"
#include "core/upmix/Lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace upmix;

namespace {

// The curves in one lane, written out step by step as the decoder's
// arithmetic defines them, for the lane forms to match bit for bit.
// x times 2 to the power n (|n| < 1000), exactly for normal x and results:
// the same value as n repeated doublings or halvings.
double TimesPowerOfTwo(double x, int n)
{
    const uint64_t bits = static_cast<uint64_t>(1023 + n) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return x * scale;
}

// The binary exponent of a positive normal x: x = m 2^e with m in [1, 2).
int BinaryExponent(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
}

// About 2 to the power 16x for x in (-1, 0): the steering gains.
double ReferenceExp2Scaled(double x)
{
    if (x <= -1.0)
        return kFractionMin;
    if (x >= 0.0)
        return kFractionMax;
    const double y = 16.0 * x;
    int halvings = static_cast<int>(-y);
    if (halvings + y >= 0.0)
        --halvings;
    const double r = halvings + y;  // in [-1, 0)
    // p lies within [0.49, 1], so the halvings (at most 15) are exact.
    const double p = TimesPowerOfTwo(0.6715729 * r + 0.999969 + 0.1715729 * r * r, -halvings);
    if (p > 1.0)
        return kFractionMax;
    if (p < -1.0)
        return -1.0;
    return p;
}

// About log2(x) / 16 for x in (2^-16, 1): the detector levels.
double ReferenceLog2Scaled(double x)
{
    if (x >= kFractionMax)
        return 0.0;
    if (x <= kFractionMin)
        return -1.0;
    // Doubled into [0.5, 1): exact, x being normal here (or NaN, which
    // passes undoubled).
    const int exponent = BinaryExponent(x);
    const int doublings = exponent < -1 ? -1 - exponent : 0;
    x = TimesPowerOfTwo(x, doublings);
    const double p = 0.25 * (0.99642469 * x + (-0.6654749) + (-0.3309498) * x * x) - 0.0625 * doublings;
    if (p > 1.0)
        return kFractionMax;
    if (p < -1.0)
        return -1.0;
    return p;
}


double Exp2Scaled(double x) { return Exp2ScaledPair(Both(x))[0]; }
double Log2Scaled(double x) { return Log2ScaledPair(Both(x))[0]; }

}  // namespace

TEST(FixedPoint, SaturateKeepsExactlyOneAndClampsBeyond)
{
    EXPECT_EQ(Saturate(1.0), 1.0);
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
    for (double x = -0.99; x < 0.0; x += 0.01)
        EXPECT_NEAR(Exp2Scaled(x), std::exp2(16.0 * x), 0.004 * std::exp2(16.0 * x) + 4e-5) << x;
}

TEST(FixedPoint, Log2ScaledFollowsLog2OverSixteen)
{
    EXPECT_EQ(Log2Scaled(0.999969), 0.0);
    EXPECT_EQ(Log2Scaled(2.0), 0.0);
    EXPECT_EQ(Log2Scaled(1.52587890625e-05), -1.0);
    EXPECT_EQ(Log2Scaled(0.0), -1.0);
    EXPECT_NEAR(Log2Scaled(0.5), -0.0625, 1e-6);
    EXPECT_NEAR(Log2Scaled(0.25), -0.125, 1e-6);
    for (double x = 2e-5; x < 0.99; x *= 1.37)
        EXPECT_NEAR(Log2Scaled(x), std::log2(x) / 16.0, 0.001) << x;
}

// The lane forms give the one-lane results bit for bit in both lanes, at the
// thresholds, at whole powers, at both ends and for NaN.
TEST(FixedPoint, PairCurvesMatchTheOneLaneForms)
{
    std::vector<double> xs = {-2.0, -1.0, -0.9999999, -0.5, -0.0625, -0.125, -0.24, -1e-300, -0.0, 0.0, 1e-300,
                              4.9e-324, 1.52587890625e-05, 1.5258789062500002e-05, 0.25, 0.4999999, 0.5, 0.999969,
                              0.99997, 1.0, 3.0, std::nan("")};
    for (double x = -1.01; x < 1.01; x += 0.0009765625 * 0.37)
        xs.push_back(x);
    for (double x = 1e-6; x < 1.0; x *= 1.09)
        xs.push_back(x);
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const Pair x = {xs[i], xs[i + 1]};
        const Pair e = Exp2ScaledPair(x);
        const Pair l = Log2ScaledPair(x);
        for (int lane = 0; lane < 2; ++lane) {
            // The one-lane exponent truncates -16 x to an integer, which NaN has none of.
            if (std::isnan(x[lane]))
                EXPECT_TRUE(std::isnan(e[lane]));
            else
                EXPECT_TRUE(same(e[lane], ReferenceExp2Scaled(x[lane]))) << x[lane];
            EXPECT_TRUE(same(l[lane], ReferenceLog2Scaled(x[lane]))) << x[lane];
        }
    }
}
