// Small mixers for tests that need to see what a chain or a crossfade did.
#pragma once

#include "core/mixer/Mixer.h"

#include <string>
#include <vector>

// Writes a fixed value into every output sample, then follows the chain rule.
class ConstantMixer final : public IMixer {
public:
    ConstantMixer(uint32_t outputChannels, float value)
        : outputChannels_(outputChannels), value_(value) {}

    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }
    void Process(uint32_t, uint32_t frames, const float*, float* output) override
    {
        ++calls;
        lastFrames = frames;
        lastOutput = output;
        for (uint32_t i = 0; i < frames * outputChannels_; ++i)
            output[i] = value_;
        chain_.Forward(outputChannels_, frames, output, output);
    }
    uint32_t GetInputChannels() override { return 2; }
    uint32_t GetOutputChannels() override { return outputChannels_; }

    int calls = 0;
    uint32_t lastFrames = ~0u;
    const float* lastOutput = nullptr;

private:
    CChainLink chain_;
    uint32_t outputChannels_;
    float value_;
};

// Appends its name to a shared journal whenever it processes, then follows the
// chain rule in place.
class JournalMixer final : public IMixer {
public:
    JournalMixer(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal) {}

    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }
    void Process(uint32_t channels, uint32_t frames, const float* input, float* output) override
    {
        journal_.push_back(name_);
        for (uint32_t i = 0; i < frames * channels; ++i)
            output[i] = input[i];
        chain_.Forward(channels, frames, output, output);
    }
    uint32_t GetInputChannels() override { return 2; }
    uint32_t GetOutputChannels() override { return 2; }

private:
    CChainLink chain_;
    std::string name_;
    std::vector<std::string>& journal_;
};
