// The mixer that renders every supported speaker layout to two headphone
// channels with the hb engine: it rearranges each frame into the engine's
// channel order, runs the engine over the buffer and hands the stereo result
// to its next mixer.
#pragma once

#include "core/mixer/Mixer.h"
#include "core/hb/hb.h"
#include "core/mixer/StreamFormat.h"

#include <cstdint>

class CVirtualizerMixer final : public IMixer {
public:
    // Allocates the engine once; on failure logs it and stays without an
    // engine, touching nothing in Setup, Reset or Process.
    CVirtualizerMixer();
    ~CVirtualizerMixer() override;
    CVirtualizerMixer(const CVirtualizerMixer&) = delete;
    CVirtualizerMixer& operator=(const CVirtualizerMixer&) = delete;

    void AddMixer(std::shared_ptr<IMixer> mixer) override { chain_.Append(std::move(mixer)); }

    // Real-time. Writes frameCount stereo frames to output, then lets the next
    // mixer work on them in place.
    void Process(uint32_t channels, uint32_t frameCount, const float* input,
                 float* output) override;

    uint32_t GetInputChannels() override { return inputChannels_; }
    uint32_t GetOutputChannels() override { return 2; }

    // Real-time. Takes the stream's channels and mask, and requests the engine
    // configuration of its sample rate (applied, with a reset, at the next
    // Process when it changes).
    void Setup(const UNCOMPRESSEDAUDIOFORMAT& format);

    // Real-time. The next Process starts the engine afresh.
    void Reset()
    {
        engineReady_ = false;
        zerosSinceReset_ = false;
    }

private:
    hb_state* engineState_ = nullptr;
    float* engineBuffer_ = nullptr;
    float* engineInput_ = nullptr;
    uint32_t engineInputSize_ = 0;  // bytes
    uint32_t inputChannels_ = 0;
    uint32_t channelMask_ = 0;
    int configuration_ = 0;  // what the last Setup asked of the engine
    CChainLink chain_;
    bool engineReady_ = false;
    bool zerosSinceReset_ = false;  // zeros passed over since the engine was due to start afresh
};

// Whether `rate` has an engine configuration of its own (other rates play
// with the 48 kHz one).
bool VirtualizerListsRate(uint32_t rate);

// The engine channel count for a Process call of `channels` channels under
// `mask`: a listed layout's own, whatever the frame width; for other masks the
// channels, less one with the LFE bit (never below 0).
uint32_t VirtualizerEngineChannels(uint32_t channels, uint32_t mask);

// Real-time. Writes all `frames` frames of `engineChannels` floats of
// `engineInput`, from `frames` frames of `channels` floats of `input` laid out
// by `mask`, read by position within each frame. An input position at or
// beyond `channels` reads as 0 and further channels are ignored, an engine
// position at or beyond `engineChannels` is dropped, a non-finite sample reads
// as 0, one beyond HB_INPUT_LIMIT as the limit, and a mask outside the table
// gives zeros.
void VirtualizerRearrange(uint32_t mask, const float* input, uint32_t channels, float* engineInput,
                          uint32_t engineChannels, uint32_t frames);
