// The two saturating filter sections of the decoder, coefficients kept apart
// from the running state so that one coefficient record serves several states.
#pragma once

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

}  // namespace upmix
