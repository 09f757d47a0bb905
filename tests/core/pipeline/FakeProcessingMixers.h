// Stand-ins for the two processing mixers that let a pipeline test see every
// call the pipeline makes, with output that tells the paths apart.
#pragma once

#include "core/mixer/Mixer.h"
#include "core/mixer/StreamFormat.h"

#include <string>
#include <vector>

// Writes kLevel on both ears (the processed chain's gain then doubles it).
class FakeVirtualizerMixer final : public IMixer {
public:
    static constexpr float kLevel = 1.0f;

    void Setup(const UNCOMPRESSEDAUDIOFORMAT& format)
    {
        journal.push_back("setup");
        lastFormat = format;
    }
    void Reset() { journal.push_back("reset"); }

    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }
    void Process(uint32_t channels, uint32_t frames, const float*, float* output) override
    {
        journal.push_back("process");
        // Whether arithmetic on a subnormal state flushes to zero in here.
        volatile float subnormal = 1e-39f;
        flushesSubnormals = subnormal * 1.0f == 0.0f;
        lastChannels = channels;
        lastOutput = output;
        for (uint32_t i = 0; i < frames * 2; ++i)
            output[i] = kLevel;
        chain_.Forward(2, frames, output, output);
    }
    uint32_t GetInputChannels() override { return lastFormat.dwSamplesPerFrame; }
    uint32_t GetOutputChannels() override { return 2; }

    int Count(const char* event) const
    {
        int count = 0;
        for (const std::string& e : journal)
            count += e == event;
        return count;
    }

    std::vector<std::string> journal;
    UNCOMPRESSEDAUDIOFORMAT lastFormat{};
    uint32_t lastChannels = 0;
    const float* lastOutput = nullptr;
    bool flushesSubnormals = false;

private:
    CChainLink chain_;
};

// Hands eight channels of silence on to its chain, like a decoder would.
class FakeUpmixMixer final : public IMixer {
public:
    void Setup(const UNCOMPRESSEDAUDIOFORMAT& format, uint32_t word)
    {
        ++setups;
        lastFormat = format;
        lastWord = word;
    }
    bool CanDecode(uint32_t, uint32_t) const { return canDecode; }
    void Reset() { ++resets; }

    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }
    void Process(uint32_t, uint32_t frames, const float*, float* output) override
    {
        ++processes;
        decoded_.assign(static_cast<size_t>(frames) * 8, 0.0f);
        chain_.Forward(8, frames, decoded_.data(), output);
    }
    uint32_t GetInputChannels() override { return lastFormat.dwSamplesPerFrame; }
    uint32_t GetOutputChannels() override { return 8; }

    bool canDecode = true;
    int setups = 0;
    int resets = 0;
    int processes = 0;
    UNCOMPRESSEDAUDIOFORMAT lastFormat{};
    uint32_t lastWord = 0;

private:
    CChainLink chain_;
    std::vector<float> decoded_;
};
