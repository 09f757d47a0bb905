/*
 * Gathers separate channel buffers into interleaved frames and splits stereo frames back, four
 * frames at a time with SSE and one by one otherwise. The vector loops leave their counter at the
 * first frame not yet moved and the scalar loops go on from there, so each frame is moved once.
 * Loads and stores are the unaligned kind, because offsets such as six floats per frame do not
 * keep to 16-byte steps.
 */
#include "hosts/lv2/ChannelCopy.h"

#if defined(__SSE2__) || defined(__x86_64__)
#include <xmmintrin.h>
#define ORVANE_COPY_SSE 1
#endif

namespace orvane::lv2 {
namespace {

// Frame by frame, for the frames short of four and machines without SSE.
void InterleaveScalar(const float* const* sources, uint32_t channels, uint32_t first, uint32_t end,
                      float* target)
{
    for (uint32_t i = first; i < end; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            target[static_cast<size_t>(i) * channels + c] = sources[c][i];
}

#ifdef ORVANE_COPY_SSE
// Four channels from `channel` on, four frames from `i` on: one transpose.
inline void InterleaveFour(const float* const* sources, uint32_t channels, uint32_t channel, uint32_t i,
                           float* target)
{
    __m128 a = _mm_loadu_ps(sources[channel] + i);
    __m128 b = _mm_loadu_ps(sources[channel + 1] + i);
    __m128 c = _mm_loadu_ps(sources[channel + 2] + i);
    __m128 d = _mm_loadu_ps(sources[channel + 3] + i);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    // With 6 channels, channel 0 and i = 4 the first store lands at float 24 and the next ones at
    // 30, 36 and 42, one frame apart.
    float* frame = target + static_cast<size_t>(i) * channels + channel;
    _mm_storeu_ps(frame, a);
    _mm_storeu_ps(frame + channels, b);
    _mm_storeu_ps(frame + 2 * channels, c);
    _mm_storeu_ps(frame + 3 * channels, d);
}

// Two channels from `channel` on, four frames from `i` on.
inline void InterleaveTwo(const float* const* sources, uint32_t channels, uint32_t channel, uint32_t i,
                          float* target)
{
    const __m128 a = _mm_loadu_ps(sources[channel] + i);
    const __m128 b = _mm_loadu_ps(sources[channel + 1] + i);
    // The unpacks pair the channels as a0 b0 a1 b1 and a2 b2 a3 b3; each half is then one frame's
    // pair, stored as 8 bytes so that the neighbouring channels stay untouched.
    const __m128 low = _mm_unpacklo_ps(a, b);
    const __m128 high = _mm_unpackhi_ps(a, b);
    float* frame = target + static_cast<size_t>(i) * channels + channel;
    _mm_storel_pi(reinterpret_cast<__m64*>(frame), low);
    _mm_storeh_pi(reinterpret_cast<__m64*>(frame + channels), low);
    _mm_storel_pi(reinterpret_cast<__m64*>(frame + 2 * channels), high);
    _mm_storeh_pi(reinterpret_cast<__m64*>(frame + 3 * channels), high);
}
#endif

}  // namespace

void InterleaveChannels(const float* const* sources, uint32_t channels, uint32_t frames, float* target)
{
    uint32_t done = 0;
#ifdef ORVANE_COPY_SSE
    // An even count splits into fours and at most one pair: 2 is a pair, 6 a four and a pair, 8
    // two fours. Other counts go to the scalar loop whole.
    if (channels % 2 == 0 && channels <= 8) {
        for (; done + 4 <= frames; done += 4) {
            uint32_t c = 0;
            for (; c + 4 <= channels; c += 4)
                InterleaveFour(sources, channels, c, done, target);
            if (c < channels)
                InterleaveTwo(sources, channels, c, done, target);
        }
    }
#endif
    InterleaveScalar(sources, channels, done, frames, target);
}

void DeinterleaveStereo(const float* source, uint32_t frames, float* left, float* right)
{
    uint32_t i = 0;
#ifdef ORVANE_COPY_SSE
    for (; i + 4 <= frames; i += 4) {
        const __m128 a = _mm_loadu_ps(source + 2 * i);
        const __m128 b = _mm_loadu_ps(source + 2 * i + 4);
        // From L0 R0 L1 R1 and L2 R2 L3 R3 this picks elements 0 and 2 of each, giving L0 L1 L2
        // L3; the next line picks 1 and 3.
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
#endif
    for (; i < frames; ++i) {
        left[i] = source[2 * i];
        right[i] = source[2 * i + 1];
    }
}

}  // namespace orvane::lv2
