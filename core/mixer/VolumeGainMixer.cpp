/*
 * Scales each sample by one gain, then lets the next mixer work in place on the result.
 */
#include "core/mixer/VolumeGainMixer.h"

#include <cstdint>

void CVolumeGainMixer::Process(uint32_t channels, uint32_t frameCount, const float* input,
                               float* output)
{
    channelCount_ = channels;
    // Widened first, so the product cannot wrap at 32 bits.
    const uint64_t samples = static_cast<uint64_t>(frameCount) * channels;
    for (uint64_t i = 0; i < samples; ++i)
        output[i] = gain_ * input[i];

    chain_.Forward(channels, frameCount, output, output);
}
