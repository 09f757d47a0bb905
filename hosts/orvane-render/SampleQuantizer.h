// Rendered floats to integer samples. The effect's output can exceed full
// scale (its gain stage doubles), so every sample is clipped to the integer
// range rather than wrapped, and the clipped ones are counted for the user.
// Reducing to 16 bits adds triangular dither of one step, which turns the
// rounding error into steady noise instead of distortion of quiet passages;
// its generator is seeded the same way every run, so a rendering is
// reproducible.
#pragma once

#include <cstddef>
#include <cstdint>

class CSampleQuantizer {
public:
    explicit CSampleQuantizer(int bits);  // 16 or 24

    // `count` samples into `out`, each as an integer of `bits` bits
    // (-2^(bits-1) to 2^(bits-1) - 1). A non-finite sample is 0.
    void Quantize(const float* in, size_t count, int32_t* out);

    uint64_t Clipped() const { return clipped_; }

private:
    double Dither();

    bool dither_;
    double scale_;
    double min_;
    double max_;
    uint32_t noise_ = 0x9E3779B9u;
    uint64_t clipped_ = 0;
};
