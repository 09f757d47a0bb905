// Multiplies every sample by a fixed factor; the processed chain ends in one
// with the factor 2.0.
#pragma once

#include "core/mixer/Mixer.h"

class CVolumeGainMixer final : public IMixer {
public:
    explicit CVolumeGainMixer(float gain) : gain_(gain) {}

    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }

    // Real-time; input and output may be one buffer. No clamping.
    void Process(uint32_t channels, uint32_t frameCount, const float* input, float* output) override;

    // Both give the channel count of the last Process (0 before the first).
    uint32_t GetInputChannels() override { return channelCount_; }
    uint32_t GetOutputChannels() override { return channelCount_; }

private:
    CChainLink chain_;
    float gain_;
    uint32_t channelCount_ = 0;
};
