#include "core/mixer/VolumeGainMixer.h"

#include <cfloat>
#include <cstdint>

void CVolumeGainMixer::Process(uint32_t channels, uint32_t frameCount, const float* input,
                               float* output)
{
    channelCount_ = channels;
    const uint64_t samples = static_cast<uint64_t>(frameCount) * channels;
    // A product beyond the largest float would be infinite; it stays the
    // largest float of its sign. The loop still runs in vectors.
    for (uint64_t i = 0; i < samples; ++i) {
        const float y = gain_ * input[i];
        const float below = y > FLT_MAX ? FLT_MAX : y;
        output[i] = below < -FLT_MAX ? -FLT_MAX : below;
    }

    chain_.Forward(channels, frameCount, output, output);
}
