// The bypass mixers: plain downmixes of every supported layout to front left
// and front right, played while the virtualizer switch is off and as one side of
// every crossfade.
#pragma once

#include "core/mixer/Mixer.h"

// Holds everything but the per-frame fold. On its own (an unsupported layout)
// it folds nothing and leaves the output as it found it.
class CBypassBaseMixer : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }

    // Real-time. Input and output may be one buffer, whatever the stride: each
    // fold reads all of a frame before it writes any of it, and frames
    // narrower than the output are folded from the last one back, so that no
    // output frame covers input still to be read. A NaN or an infinity is
    // folded as 0; a frame of finite samples whose fold would overflow is
    // folded from samples limited to 2^124, so its output stays finite.
    void Process(uint32_t inputChannels, uint32_t frameCount, const float* input,
                 float* output) override;

    // The channels a fold reads; 0 for the base, which reads none.
    uint32_t GetInputChannels() override { return 0; }
    uint32_t GetOutputChannels() override { return kOutputChannels; }

protected:
    static constexpr uint32_t kOutputChannels = 2;

    // Folds every frame with `fold` (const float* frame of Channels samples,
    // float* stereo frame), reading `inputChannels` samples per frame, then
    // follows the chain rule.
    template <uint32_t Channels, class Fold>
    void FoldFrames(uint32_t inputChannels, uint32_t frameCount, const float* input,
                    float* output, Fold fold);

private:
    CChainLink chain_;
};

#define ORVANE_BYPASS_MIXER(Name, channels)                                    \
    class Name final : public CBypassBaseMixer {                               \
    public:                                                                    \
        static constexpr uint32_t kChannels = channels;                        \
        void Process(uint32_t inputChannels, uint32_t frameCount,              \
                     const float* input, float* output) override;              \
        uint32_t GetInputChannels() override { return kChannels; }             \
    }

ORVANE_BYPASS_MIXER(CBypassMonoMixer, 1);
ORVANE_BYPASS_MIXER(CBypassStereoMixer, 2);
ORVANE_BYPASS_MIXER(CBypass2point1Mixer, 3);
ORVANE_BYPASS_MIXER(CBypass3point0Mixer, 3);
ORVANE_BYPASS_MIXER(CBypass3point1Mixer, 4);
ORVANE_BYPASS_MIXER(CBypassQuadMixer, 4);
ORVANE_BYPASS_MIXER(CBypassSurroundMixer, 4);
ORVANE_BYPASS_MIXER(CBypass4point1Mixer, 5);
ORVANE_BYPASS_MIXER(CBypass5point0Mixer, 5);
ORVANE_BYPASS_MIXER(CBypass5point1Mixer, 6);
ORVANE_BYPASS_MIXER(CBypass6point0Mixer, 6);
ORVANE_BYPASS_MIXER(CBypass6point1Mixer, 7);
ORVANE_BYPASS_MIXER(CBypass7point0Mixer, 7);
ORVANE_BYPASS_MIXER(CBypass7point1Mixer, 8);

#undef ORVANE_BYPASS_MIXER
