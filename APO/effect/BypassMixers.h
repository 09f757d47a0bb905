// The bypass mixers: plain downmixes of every supported layout to front left
// and front right, played while the virtualizer switch is off and as one side of
// every crossfade.
#pragma once

#include "APO/effect/Mixer.h"

// Holds everything but the per-frame fold. On its own (an unsupported layout)
// it folds nothing and leaves the output as it found it.
class CBypassBaseMixer : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }

    // Real-time. Input and output may be one buffer for layouts of two or more
    // channels: no fold writes a sample before reading its frame, and output
    // frame i ends before input frame i + 1 begins.
    void Process(uint32_t inputChannels, uint32_t frameCount, const float* input,
                 float* output) override;

    // The channels a fold reads; 0 for the base, which reads none.
    uint32_t GetInputChannels() override { return 0; }
    uint32_t GetOutputChannels() override { return 2; }

protected:
    // Folds one input frame of GetInputChannels() samples into one stereo frame.
    virtual void MixFrame(const float* in, float* out);

private:
    CChainLink chain_;
};

#define ORVANE_BYPASS_MIXER(Name, channels)                                    \
    class Name final : public CBypassBaseMixer {                               \
    public:                                                                    \
        uint32_t GetInputChannels() override { return channels; }             \
                                                                               \
    protected:                                                                 \
        void MixFrame(const float* in, float* out) override;                   \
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
