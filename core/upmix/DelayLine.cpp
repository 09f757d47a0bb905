#include "core/upmix/DelayLine.h"

#include "core/upmix/Lanes.h"

namespace upmix {

// Reading starts at frame 0 and writing `delay` frames on, so only the frames
// below the write position are read before they are written: those alone are
// cleared, which at 48 kHz is a quarter of the line. (With no delay the
// write position is the read position and the whole line is read first.)
void DelayLine::Init(uint32_t delay)
{
    read_ = 0;
    write_ = delay < kMaxDelay ? delay : kMaxDelay;
    const uint32_t unwritten = write_ == 0 ? kCapacity : write_;
    for (uint32_t i = 0; i < unwritten; ++i) {
        for (double& v : storage_[i])
            v = 0.0;
    }
}

// In stretches within which neither position wraps. Each frame is read before
// the stored one is written back, so a zero delay (read and write on the same
// frame) still returns the older frame.
void DelayLine::Run(double* frames, uint32_t count, uint32_t stride)
{
    while (count != 0) {
        uint32_t n = kCapacity - (read_ > write_ ? read_ : write_);
        if (n > count)
            n = count;
        const double (*const from)[kLanes] = storage_ + read_;
        double (*const to)[kLanes] = storage_ + write_;
        for (uint32_t i = 0; i < n; ++i, frames += stride) {
            const Pair low = LoadPair(frames);
            const Pair high = LoadPair(frames + 2);
            StorePair(frames, LoadPair(from[i]));
            StorePair(frames + 2, LoadPair(from[i] + 2));
            StorePair(to[i], low);
            StorePair(to[i] + 2, high);
        }
        read_ += n;
        if (read_ == kCapacity)
            read_ = 0;
        write_ += n;
        if (write_ == kCapacity)
            write_ = 0;
        count -= n;
    }
}

}  // namespace upmix
