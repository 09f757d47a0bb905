#include "APO/upmix/DelayLine.h"

namespace upmix {

void DelayLine::Init(uint32_t delay)
{
    for (double& v : storage_)
        v = 0.0;
    read_ = 0;
    write_ = delay < kMaxDelay ? delay : kMaxDelay;
}

// In stretches within which neither position wraps, so that the loop does
// only the loads and stores of Process, in the same order.
void DelayLine::Run(double* samples, uint32_t count, uint32_t stride)
{
    while (count != 0) {
        uint32_t n = kCapacity - (read_ > write_ ? read_ : write_);
        if (n > count)
            n = count;
        const double* const from = storage_ + read_;
        double* const to = storage_ + write_;
        for (uint32_t i = 0; i < n; ++i, samples += stride) {
            const double x = *samples;
            *samples = from[i];
            to[i] = x;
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
