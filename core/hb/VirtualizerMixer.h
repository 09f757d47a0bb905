// The mixer that renders every supported speaker layout to two headphone
// channels with the hb engine: it rearranges each frame into the engine's
// channel order, runs the engine over the buffer and hands the stereo result
// to its next mixer.
#pragma once

#include "core/mixer/Mixer.h"
#include "core/hb/FilterTableExchange.h"
#include "core/hb/hb.h"
#include "core/hb/hb_filter_set.h"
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

    // Not real-time; one caller at a time, from any thread. Builds the
    // engine's records with the set's head-related filters and hands them to
    // the real-time side. A playing engine crossfades to them over 10 ms from
    // its next Process (the two filters' outputs from one memory of the
    // past, so nothing clicks); an engine that has rendered nothing since it
    // started takes them at once. False, with the current filters playing on,
    // for an invalid set or a mixer without room for a second set.
    bool SetFilters(const hb_filter_set& set);

private:
    struct Engine {
        hb_state* state = nullptr;
        float* buffer = nullptr;
    };
    static constexpr uint32_t kFadeChunk = 256;  // frames rendered twice per step of a fade

    void StartEngine();
    void TakeOfferedFilters();
    void RenderFading(uint32_t engineChannels, uint32_t frameCount, float* output);

    Engine engines_[2];  // the one playing and the one a fade goes to
    int playing_ = 0;
    CFilterTableExchange filters_;
    bool filtersReady_ = false;        // filters_ and the second engine are there
    bool rendered_ = false;            // since the engine last started
    uint32_t fadeFrames_ = 480;        // 10 ms at the stream's rate
    uint32_t fadeDone_ = 0;            // frames of the running fade rendered
    bool fading_ = false;
    float fadeOutput_[2 * kFadeChunk] = {};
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
