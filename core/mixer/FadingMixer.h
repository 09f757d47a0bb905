// Runs two mixers on the same input and crossfades their outputs linearly, one
// gain step per frame.
#pragma once

#include "core/mixer/Mixer.h"

#include <cstdint>
#include <memory>

// The crossfade's progress lives with the caller, which passes the position
// reached so far at every start, so the gains run on smoothly across calls.
// The caller that must not allocate on the real-time thread keeps one fading
// mixer, reserves its buffers ahead and starts it afresh for every call.
class CFadingMixer final : public IMixer {
public:
    // No sides yet: Start before the first Process.
    CFadingMixer() = default;
    // position and length in frames; `from` fades out, `to` fades in.
    CFadingMixer(uint32_t position, uint32_t length, std::shared_ptr<IMixer> from,
                 std::shared_ptr<IMixer> to);

    // Real-time: copies two shared pointers, allocates nothing.
    void Start(uint32_t position, uint32_t length, std::shared_ptr<IMixer> from,
               std::shared_ptr<IMixer> to) noexcept;

    // Makes room for calls whose wider side writes up to `samples` floats, so
    // that they allocate nothing. Allocates only when it holds less; false
    // when memory ran out (the room held so far stays).
    bool Reserve(uint64_t samples) noexcept;

    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }

    // Real-time once enough is reserved; otherwise it reserves first, and if
    // that fails the output is left as it was. A side's NaN or infinity plays
    // as 0 (a gain of 0 would make NaN of an infinity).
    void Process(uint32_t inputChannels, uint32_t frameCount, const float* input,
                 float* output) override;

    uint32_t GetInputChannels() override { return fromMixer_ ? fromMixer_->GetInputChannels() : 0; }
    uint32_t GetOutputChannels() override { return toMixer_ ? toMixer_->GetOutputChannels() : 0; }

private:
    std::shared_ptr<IMixer> fromMixer_;
    std::shared_ptr<IMixer> toMixer_;
    CChainLink chain_;
    float step_ = 0.0f;
    float toGain_ = 1.0f;
    float fromGain_ = 0.0f;
    std::unique_ptr<float[]> fromOut_;
    std::unique_ptr<float[]> toOut_;
    uint64_t capacity_ = 0;  // floats in each of the two
};
