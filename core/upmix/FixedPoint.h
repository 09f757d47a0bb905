// The arithmetic of the matrix decoder: values behave like signed 16-bit
// fractions held in doubles. (The two curve approximations that stand in for
// exp2 and log2 work on lanes: Lanes.h.)
#pragma once

namespace upmix {

// Largest value of a signed 16-bit fraction.
inline constexpr double kFractionMax = 0.999969;
// 2 to the power -16, the smallest level the detectors resolve.
inline constexpr double kFractionMin = 1.52587890625e-05;

namespace {  // internal linkage, as in Lanes.h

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

}  // namespace
}  // namespace upmix
