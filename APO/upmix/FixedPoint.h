// The arithmetic of the matrix decoder: values behave like signed 16-bit
// fractions held in doubles, and the two curve approximations stand in for
// exp2 and log2 so that the real-time path calls no library transcendental.
#pragma once

#include <cstdint>
#include <cstring>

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

// x times 2 to the power n (|n| < 1000), exactly for normal x and results:
// the same value as n repeated doublings or halvings.
inline double TimesPowerOfTwo(double x, int n)
{
    const uint64_t bits = static_cast<uint64_t>(1023 + n) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return x * scale;
}

// The binary exponent of a positive normal x: x = m 2^e with m in [1, 2).
inline int BinaryExponent(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return static_cast<int>((bits >> 52) & 0x7FF) - 1023;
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
    // p lies within [0.49, 1], so the halvings (at most 15) are exact.
    const double p = TimesPowerOfTwo(0.6715729 * r + 0.999969 + 0.1715729 * r * r, -halvings);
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

}  // namespace upmix
