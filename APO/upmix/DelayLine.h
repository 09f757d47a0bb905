// A fixed delay of up to 10 ms at 192 kHz, for the surround and alignment
// delays of the upmix mixer.
#pragma once

#include <cstdint>

namespace upmix {

class DelayLine {
public:
    // Room for one sample more than the longest delay (10 ms at 192 kHz), so
    // that the write position never starts on the read position.
    static constexpr uint32_t kCapacity = 1921;
    static constexpr uint32_t kMaxDelay = kCapacity - 1;

    // Clears the line and sets a delay of `delay` samples (at most kMaxDelay;
    // longer requests are shortened to it).
    void Init(uint32_t delay);

    // Real-time. Returns the sample given `delay` calls earlier (0 at first).
    double Process(double x)
    {
        const double y = storage_[read_];
        if (++read_ == kCapacity)
            read_ = 0;
        storage_[write_] = x;
        if (++write_ == kCapacity)
            write_ = 0;
        return y;
    }

    // Real-time. Process() over `count` samples `stride` apart, in place.
    void Run(double* samples, uint32_t count, uint32_t stride);

private:
    double storage_[kCapacity] = {};
    uint32_t read_ = 0;
    uint32_t write_ = 0;
};

}  // namespace upmix
