// The arithmetic of the matrix decoder: values behave like signed 16-bit
// fractions held in doubles, and the two curve approximations stand in for
// exp2 and log2 so that the real-time path calls no library transcendental.
#pragma once

namespace upmix {

// Largest value of a signed 16-bit fraction.
inline constexpr double kFractionMax = 0.999969;
// 2 to the power -16, the smallest level the detectors resolve.
inline constexpr double kFractionMin = 1.52587890625e-05;

// Clamps to -1.0 .. 0.999969. Exactly 1.0 passes unchanged, as in the
// processor this arithmetic imitates.
inline double Saturate(double x)
{
    if (x > 1.0)
        return kFractionMax;
    if (x < -1.0)
        return -1.0;
    return x;
}

// About 2 to the power 16x for x in (-1, 0): the steering gains.
inline double Exp2Scaled(double x)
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
    double p = 0.6715729 * r + 0.999969 + 0.1715729 * r * r;
    for (int i = 0; i < halvings; ++i)
        p *= 0.5;
    if (p > 1.0)
        return kFractionMax;
    if (p < -1.0)
        return -1.0;
    return p;
}

// About log2(x) / 16 for x in (2^-16, 1): the detector levels.
inline double Log2Scaled(double x)
{
    if (x >= kFractionMax)
        return 0.0;
    if (x <= kFractionMin)
        return -1.0;
    int doublings = 0;
    while (x < 0.5) {
        x *= 2.0;
        ++doublings;
    }
    const double p = 0.25 * (0.99642469 * x + (-0.6654749) + (-0.3309498) * x * x) - 0.0625 * doublings;
    if (p > 1.0)
        return kFractionMax;
    if (p < -1.0)
        return -1.0;
    return p;
}

}  // namespace upmix
