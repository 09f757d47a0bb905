// A fixed delay of up to 10 ms at 192 kHz on four channels that travel
// together, for the surround and alignment delays of the upmix mixer: each
// step of the line moves one frame of four values.
#pragma once

#include <cstdint>

namespace upmix {

class DelayLine {
public:
    static constexpr uint32_t kLanes = 4;
    // Room for one frame more than the longest delay (10 ms at 192 kHz), so
    // that the write position never starts on the read position.
    static constexpr uint32_t kCapacity = 1921;
    static constexpr uint32_t kMaxDelay = kCapacity - 1;

    // Real-time. Sets a delay of `delay` frames (at most kMaxDelay; longer
    // requests are shortened to it) that starts from silence, clearing only
    // what the delay will read.
    void Init(uint32_t delay);

    // Real-time. In place over `count` frames of kLanes values, `stride`
    // values apart: each frame is replaced by the one given `delay` frames
    // earlier (0 at first).
    void Run(double* frames, uint32_t count, uint32_t stride);

private:
    double storage_[kCapacity][kLanes] = {};
    uint32_t read_ = 0;
    uint32_t write_ = 0;
};

}  // namespace upmix
