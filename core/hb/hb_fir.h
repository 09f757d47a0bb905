// One FIR filter of the engine over a block of frames, each vector lane one
// output frame.
//
// Included by each instruction-set build of the renderer (and by its tests);
// internal linkage, as in hb_lanes.h.
#pragma once

#include "core/hb/hb_lanes.h"

namespace {

// H[t] = h0 * u[t-2] + h1 * u[t-4] + ... + h(N-1) * u[t-2N] for t from 0 to
// `frames` rounded up to whole pairs of vectors, summed from h0 upwards in
// every lane just as one frame alone would be. `u` points at the block's first
// input; u[-2N] ... u[-1] is the filter's own history and the only memory
// before the block it reads. `taps` holds each tap splatted over a vector.
template <typename V, int N>
inline void hb_fir_block(const float* u, const V* taps, float* H, int frames)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    for (int t = 0; t < frames; t += 2 * kLanes) {
        const float* x = u + t - 2;
        V a = taps[0] * hb_load<V>(x);
        V b = taps[0] * hb_load<V>(x + kLanes);
#pragma GCC unroll 64
        for (int q = 1; q < N; ++q) {
            a = a + taps[q] * hb_load<V>(x - 2 * q);
            b = b + taps[q] * hb_load<V>(x + kLanes - 2 * q);
        }
        hb_store(H + t, a);
        hb_store(H + t + kLanes, b);
    }
}

}  // namespace
