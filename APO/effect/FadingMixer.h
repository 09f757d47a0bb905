// Runs two mixers on the same input and crossfades their outputs linearly, one
// gain step per frame.
#pragma once

#include "APO/effect/Mixer.h"

// Built for one processing call of a crossfade; the crossfade's progress lives
// with the caller, which passes the position reached so far, so the gains run
// on smoothly across calls.
class CFadingMixer final : public IMixer {
public:
    // position and length in frames; `from` fades out, `to` fades in.
    CFadingMixer(uint32_t position, uint32_t length, std::shared_ptr<IMixer> from,
                 std::shared_ptr<IMixer> to);

    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }

    // Real-time apart from its two temporary buffers, which it allocates without
    // throwing; if either cannot be had, the output is left as it was.
    void Process(uint32_t inputChannels, uint32_t frameCount, const float* input,
                 float* output) override;

    uint32_t GetInputChannels() override { return fromMixer_->GetInputChannels(); }
    uint32_t GetOutputChannels() override { return toMixer_->GetOutputChannels(); }

private:
    std::shared_ptr<IMixer> fromMixer_;
    std::shared_ptr<IMixer> toMixer_;
    CChainLink chain_;
    float step_;
    float toGain_;
    float fromGain_;
};
