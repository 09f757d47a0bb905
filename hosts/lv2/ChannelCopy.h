// Between the host's one-buffer-per-channel audio and the processing call's
// interleaved frames. Pure moves, four frames at a time where SSE is there:
// this is all run() adds to the call, so it must cost next to nothing.
#pragma once

#include <cstdint>

namespace orvane::lv2 {

// `frames` frames of `channels` (2, 6 or 8) buffers into `target`, interleaved.
void InterleaveChannels(const float* const* sources, uint32_t channels, uint32_t frames, float* target);

// `frames` interleaved stereo frames into two buffers.
void DeinterleaveStereo(const float* source, uint32_t frames, float* left, float* right);

}  // namespace orvane::lv2
