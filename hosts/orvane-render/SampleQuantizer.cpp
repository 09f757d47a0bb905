/*
 * Scales floats to integer steps, adds dither at 16 bits or fewer, rounds, and clips to the range.
 */
#include "hosts/orvane-render/SampleQuantizer.h"

#include <cmath>

// For 16 bits the scale is 32768 and the range -32768 to 32767, so an input of 1.0 already counts
// as clipped.
CSampleQuantizer::CSampleQuantizer(int bits)
    : dither_(bits <= 16),
      scale_(std::ldexp(1.0, bits - 1)),
      min_(-scale_),
      max_(scale_ - 1.0)
{
}

// The sum of two uniform values in [-0.5, 0.5): triangular over one step
// either way.
double CSampleQuantizer::Dither()
{
    const auto uniform = [this] {
        noise_ = noise_ * 1664525u + 1013904223u;
        return static_cast<double>(noise_) / 4294967296.0 - 0.5;
    };
    const double first = uniform();
    return first + uniform();
}

void CSampleQuantizer::Quantize(const float* in, size_t count, int32_t* out)
{
    for (size_t i = 0; i < count; ++i) {
        const double value = std::isfinite(in[i]) ? static_cast<double>(in[i]) * scale_ : 0.0;
        // Counted before dither, so a sample that only the noise pushes over is clipped but not
        // counted.
        if (value > max_ || value < min_)
            ++clipped_;
        double level = std::floor(value + (dither_ ? Dither() : 0.0) + 0.5);
        level = level > max_ ? max_ : level < min_ ? min_ : level;
        out[i] = static_cast<int32_t>(level);
    }
}
