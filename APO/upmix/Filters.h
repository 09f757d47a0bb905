// The two saturating filter sections of the decoder, coefficients kept apart
// from the running state so that one coefficient record serves several states.
#pragma once

#include "APO/upmix/FixedPoint.h"

namespace upmix {

struct BiquadCoefficients {
    double a1, a2, b0, b1, b2;
};

struct BiquadState {
    double y1, y2, x1, x2;
};

struct OnePoleCoefficients {
    double a1, b0, b1;
};

struct OnePoleState {
    double y1, x1;
};

inline double RunBiquad(const BiquadCoefficients& c, BiquadState& s, double x)
{
    const double y = Saturate(c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

}  // namespace upmix
