// Widens stereo, quadraphonic and 5.1 streams to 7.1 with the matrix decoder
// and hands the eight channels to the next mixer of its chain.
#pragma once

#include "core/mixer/Mixer.h"
#include "core/upmix/DecoderRecords.h"
#include "core/upmix/DelayLine.h"
#include "core/upmix/MatrixDecoder.h"
#include "core/mixer/StreamFormat.h"

#include <cstdint>

// Channel order of the eight output channels: FL, FR, FC, LFE, BL, BR, SL, SR.
class CUpmixMixer final : public IMixer {
public:
    // Most frames decoded and handed on in one go; longer calls run in parts.
    static constexpr uint32_t kMaxPartFrames = 480;
    // The decoder works in whole 8-frame blocks; frames short of a block wait
    // for the next call, so every frame leaves this much later than it came.
    static constexpr uint32_t kLatencyFrames = upmix::kBlockFrames - 1;
    static constexpr uint32_t kOutputChannels = 8;

    // Control thread. Allocates both buffers; a failure is logged and leaves
    // the mixer unable to decode (CanDecode false).
    CUpmixMixer();
    ~CUpmixMixer() override;
    CUpmixMixer(const CUpmixMixer&) = delete;
    CUpmixMixer& operator=(const CUpmixMixer&) = delete;

    void AddMixer(std::shared_ptr<IMixer> mixer) override;

    // Real-time. Decodes frameCount frames and hands exactly frameCount frames
    // of 8 channels to the next mixer (in parts of at most kMaxPartFrames),
    // which writes into output. Writes nothing when the mixer cannot decode
    // the stored layout with `channels` channels per frame.
    void Process(uint32_t channels, uint32_t frameCount, const float* input, float* output) override;

    uint32_t GetInputChannels() override { return channelCount_; }
    uint32_t GetOutputChannels() override { return kOutputChannels; }

    // Real-time, before every non-silent buffer. Reconfigures and restarts the
    // decoder when the channel count, mask, frame rate or settings word
    // changed; a word without its settings-present bit counts as the built-in
    // default only when something else forces a reconfiguration.
    void Setup(const UNCOMPRESSEDAUDIOFORMAT& format, uint32_t settingsWord);

    // True when the mixer is configured for a supported rate, has its buffers,
    // and the layout is stereo, quadraphonic or 5.1 (or any 2-channel stream).
    bool CanDecode(uint32_t channels, uint32_t mask) const;

    // Real-time. After silence: the next Setup rebuilds everything.
    void Reset();

    // For tests and diagnostics.
    const upmix::MatrixDecoder& Decoder() const { return decoder_; }
    uint32_t SettingsWord() const { return settingsWord_; }

private:
    struct Route {
        uint32_t first;   // input channel of the decoded pair's left
        uint32_t second;  // and right
        uint32_t fronts;  // front channels passed around the decoder
    };
    static constexpr uint32_t kCarriedValues = 6;  // the pair and up to four fronts

    bool Ready() const { return configured_ && work_ != nullptr && output_ != nullptr; }
    bool ChooseRoute(uint32_t channels, Route& route) const;
    void Restart();
    void LoadDecoderInput(const Route& route, uint32_t channels, const float* input, uint32_t frames);
    void CarryRest(const Route& route, uint32_t channels, const float* input, uint32_t decoded, uint32_t available);
    void DecodePart(const Route& route, uint32_t channels, const float* input, uint32_t frames);
    void ClearUnwrittenSlots(uint32_t frames);
    void PlaceMultichannel(const Route& route, uint32_t frames);
    void HandOn(uint32_t frames, float* output);

    CChainLink chain_;
    double* work_ = nullptr;   // kMaxPartFrames frames of 8, the decoder's input and output
    float* output_ = nullptr;  // decoded frames waiting for the next mixer
    double* slots_[upmix::SLOT_COUNT] = {};
    int16_t strides_[upmix::SLOT_COUNT] = {};
    upmix::MatrixDecoderConfig config_{};
    upmix::DecoderCommand command_{};
    bool configured_ = false;
    uint32_t channelCount_ = 0;
    uint32_t channelMask_ = 0;
    uint32_t framesPerSecond_ = 0;
    uint32_t settingsWord_ = 0;
    upmix::MatrixDecoder decoder_;
    upmix::DelayLine surroundDelay_;   // 10 ms on the four surround positions in movie mode
    upmix::DelayLine alignmentDelay_;  // 5 ms on the front channels that bypass the decoder
    double alignedFronts_[kMaxPartFrames][4] = {};
    float carried_[upmix::kBlockFrames - 1][kCarriedValues] = {};
    uint32_t carriedFrames_ = 0;  // input frames short of a whole block
    uint32_t waitingFrames_ = 0;  // decoded frames not yet handed on
};
