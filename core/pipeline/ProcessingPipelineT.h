// The real-time processing call of the effect, portable: settings already
// polled, it takes one period of input and leaves headphone (or bypass, or
// crossfaded) audio in the output. Written over the two processing mixer types
// so that tests can stand in observable mixers; the effect and the Linux hosts
// use CProcessingPipeline (ProcessingPipeline.h).
#pragma once

#include "core/pipeline/BypassMixerFactory.h"
#include "core/mixer/FadingMixer.h"
#include "core/mixer/FlushDenormals.h"
#include "core/mixer/MaskRepair.h"
#include "core/mixer/Mixer.h"
#include "core/capture/StreamCapture.h"
#include "core/mixer/VolumeGainMixer.h"
#include "common/log/Logger.h"
#include "common/settings/SettingsWords.h"
#include "core/mixer/StreamFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

// The settings of one call, as the settings poll left them.
struct PipelineSettings {
    bool virtualizerEnabled = false;
    uint32_t upmixSettings = 0;  // UpmixSettingsWord
    bool incomingCapture = false;  // capture switches already combined with debug mode
    bool outgoingCapture = false;
    std::wstring_view outputPath;  // capture folder; empty when not set
};

// What a block of frames holds: sound, digital silence the engine vouches
// for (its samples need not be read), or nothing to play.
enum class BlockState : uint32_t {
    Invalid,
    Valid,
    Silent,
};

// The input of one call: interleaved frames of the format's channel count.
struct InputBlock {
    const float* samples = nullptr;
    uint32_t frames = 0;
    BlockState state = BlockState::Invalid;
};

// fadeState values.
enum PipelineFadeState : int32_t {
    FADE_UNSET = -1,
    FADE_BYPASS = 0,     // the last valid buffer played the bypass path
    FADE_PROCESSED = 1,  // it played the processed path
};

template <class VirtualizerMixer, class UpmixMixer>
class CProcessingPipelineT {
public:
    // Builds the processed chain upmix -> virtualizer -> volume gain 2.0 and
    // keeps the virtualizer at hand to run it alone. `owner` is the object the
    // log lines are written for (the effect object).
    explicit CProcessingPipelineT(const void* owner = nullptr) noexcept;

    // False when a mixer or the crossfade's buffers could not be had at
    // construction (logged then); Process then plays silence.
    bool IsReady() const noexcept { return ready_; }

    // The first buffer after this starts in the switch's state, without a
    // crossfade (what Initialize asks for).
    void Restart() noexcept { fadeState_ = FADE_UNSET; }

    // Real-time: no lock, no throw. Every path, the crossfades and a switch
    // flipped in the middle of one included, allocates nothing, except that a
    // longer period than any before widens the crossfade's buffers on
    // whichever path it arrives; without memory for that the call's crossfade
    // becomes a cut to its target. Subnormal numbers are flushed to zero for
    // the length of the call, and the caller's floating-point mode restored.
    // `inputFormat` is the format cached at lock time; a zero channel mask is
    // repaired in it, so the repair lasts until the next lock. `output` holds
    // input.frames x outputChannelCount floats and may be the input's samples;
    // null when there is nothing to play into. Returns what the output now
    // holds, input.frames frames of it: Valid (written), Silent (not written,
    // silence), or Invalid (nothing happened to it).
    BlockState Process(const PipelineSettings& settings, UNCOMPRESSEDAUDIOFORMAT& inputFormat,
                       uint32_t outputChannelCount, const InputBlock& input, float* output) noexcept;

    int32_t FadeState() const noexcept { return fadeState_; }
    uint32_t FadePosition() const noexcept { return fadePosition_; }
    uint32_t FadeLength() const noexcept { return fadeLength_; }
    const std::shared_ptr<VirtualizerMixer>& Virtualizer() const noexcept { return virtualizer_; }
    const std::shared_ptr<UpmixMixer>& Upmix() const noexcept { return upmix_; }

private:
    // Everything the steps of one valid buffer share.
    struct Call {
        uint32_t channels;
        uint32_t frames;
        uint64_t total;  // input samples
        uint32_t channelMask;
        const float* input;
        float* output;
        bool canFade;  // the crossfade's buffers hold this call
    };

    // Output channels of every played path; a narrower output cannot hold them.
    static constexpr uint32_t kPlayedChannels = 2;
    // Crossfade buffers reserved at construction: a 20 ms period at 192 kHz,
    // so that no usual format ever widens them.
    static constexpr uint64_t kReservedFrames = 3840;

    // The most channels either side of a crossfade writes per frame.
    uint32_t FadeChannels() const noexcept;
    // Widens the crossfade's buffers for `frames`; logs the first failure of
    // a run of them.
    bool ReserveFade(uint64_t frames) noexcept;
    void LogNoMemory() const noexcept;
    void RepairChannelMask(UNCOMPRESSEDAUDIOFORMAT& format) const noexcept;
    static bool IsDigitalSilence(const float* samples, uint64_t count) noexcept;
    static uint32_t TruncatedRate(float framesPerSecond) noexcept;

    void PlaySwitchedOn(const Call& call, const std::shared_ptr<IMixer>& processed,
                        uint32_t rate) noexcept;
    void PlaySwitchedOff(const Call& call, const std::shared_ptr<IMixer>& processed,
                         uint32_t rate) noexcept;
    // One call of a crossfade from `from` to `to`; advances fadePosition.
    void Crossfade(const Call& call, const std::shared_ptr<IMixer>& from,
                   const std::shared_ptr<IMixer>& to) noexcept;

    const void* owner_;
    std::shared_ptr<VirtualizerMixer> virtualizer_;
    std::shared_ptr<UpmixMixer> upmix_;
    CBypassMixerSet bypassMixers_;
    CFadingMixer fader_;
    bool ready_ = false;
    bool fadeMemoryMissing_ = false;
    CaptureFailure incomingCaptureFailure_;
    CaptureFailure outgoingCaptureFailure_;
    // The virtualizer processed since it was last reset (or may have: it
    // starts as it was handed over).
    bool virtualizerRan_ = true;
    int32_t fadeState_ = FADE_UNSET;
    uint32_t fadePosition_ = 0;
    uint32_t fadeLength_ = 0;
};

template <class V, class U>
CProcessingPipelineT<V, U>::CProcessingPipelineT(const void* owner) noexcept : owner_(owner)
{
    std::shared_ptr<IMixer> gain = MakeSharedNoThrow<CVolumeGainMixer>(2.0f);
    virtualizer_ = MakeSharedNoThrow<V>();
    upmix_ = MakeSharedNoThrow<U>();
    if (!gain || !virtualizer_ || !upmix_ || !bypassMixers_.IsComplete() ||
        !fader_.Reserve(kReservedFrames * FadeChannels())) {
        virtualizer_.reset();
        upmix_.reset();
        LogNoMemory();
        return;
    }
    upmix_->AddMixer(virtualizer_);
    upmix_->AddMixer(std::move(gain));
    ready_ = true;
}

template <class V, class U>
BlockState CProcessingPipelineT<V, U>::Process(const PipelineSettings& settings,
                                               UNCOMPRESSEDAUDIOFORMAT& inputFormat,
                                               uint32_t outputChannelCount, const InputBlock& input,
                                               float* output) noexcept
{
    const CFlushDenormals flushDenormals;
    if (fadeState_ == FADE_UNSET)
        fadeState_ = settings.virtualizerEnabled ? FADE_PROCESSED : FADE_BYPASS;

    switch (input.state) {
    case BlockState::Silent:
        fadePosition_ = fadeLength_;
        if (upmix_)
            upmix_->Reset();
        return BlockState::Silent;
    case BlockState::Valid:
        break;
    default:
        return BlockState::Invalid;
    }
    if (output == nullptr)
        return BlockState::Invalid;
    const uint64_t outputSamples = static_cast<uint64_t>(input.frames) * outputChannelCount;

    if (!ready_) {
        // Nothing to play with: the period still goes out, as silence.
        if (outputSamples > 0)
            std::memset(output, 0, outputSamples * sizeof(float));
        return BlockState::Valid;
    }

    Call call;
    call.channels = inputFormat.dwSamplesPerFrame;
    call.frames = input.frames;
    call.total = static_cast<uint64_t>(call.frames) * call.channels;
    call.input = input.samples;
    call.output = output;
    // Sized on every path, so that a later switch finds the room made.
    call.canFade = ReserveFade(call.frames);

    RepairChannelMask(inputFormat);
    call.channelMask = inputFormat.dwChannelMask;

    // A virtualizer that has not run since its last reset is still clear, so
    // the scan for zeros is skipped: over a whole period of them it cost the
    // bypass path more than its fold.
    if (virtualizerRan_ && IsDigitalSilence(call.input, call.total)) {
        virtualizer_->Reset();
        virtualizerRan_ = false;
    }

    if (settings.incomingCapture) {
        CaptureSamples(owner_, settings.outputPath, L"sound_in.wav", call.channels,
                       call.total * sizeof(float), call.input, kIncomingCaptureLines, incomingCaptureFailure_);
    }

    virtualizer_->Setup(inputFormat);
    upmix_->Setup(inputFormat, settings.upmixSettings);

    std::shared_ptr<IMixer> processed;
    if (UpmixSettingsWord{settings.upmixSettings}.UpmixDisabled() ||
        !upmix_->CanDecode(call.channels, call.channelMask))
        processed = virtualizer_;
    else
        processed = upmix_;

    // Every path writes two-channel frames; an output narrower than that would
    // be overrun, so it is left as it is.
    if (outputChannelCount >= kPlayedChannels) {
        const uint32_t rate = TruncatedRate(inputFormat.fFramesPerSecond);
        if (settings.virtualizerEnabled)
            PlaySwitchedOn(call, processed, rate);
        else
            PlaySwitchedOff(call, processed, rate);
    }

    if (settings.outgoingCapture) {
        CaptureSamples(owner_, settings.outputPath, L"sound_out.wav", outputChannelCount,
                       outputSamples * sizeof(float), call.output, kOutgoingCaptureLines, outgoingCaptureFailure_);
    }
    return BlockState::Valid;
}

template <class V, class U>
void CProcessingPipelineT<V, U>::PlaySwitchedOn(const Call& call,
                                                const std::shared_ptr<IMixer>& processed,
                                                uint32_t rate) noexcept
{
    if (fadeState_ == FADE_BYPASS) {
        fadePosition_ = 0;
        fadeLength_ = rate;
    } else if (fadePosition_ >= fadeLength_) {
        processed->Process(call.channels, call.frames, call.input, call.output);
        virtualizerRan_ = true;
        fadeState_ = FADE_PROCESSED;
        return;
    }
    Crossfade(call, bypassMixers_.For(call.channelMask), processed);
    fadeState_ = FADE_PROCESSED;
}

template <class V, class U>
void CProcessingPipelineT<V, U>::PlaySwitchedOff(const Call& call,
                                                 const std::shared_ptr<IMixer>& processed,
                                                 uint32_t rate) noexcept
{
    if (fadeState_ == FADE_PROCESSED) {
        fadePosition_ = 0;
        fadeLength_ = rate;
    }
    const std::shared_ptr<IMixer>& bypass = bypassMixers_.For(call.channelMask);
    if (fadeState_ == FADE_PROCESSED || fadePosition_ < fadeLength_)
        Crossfade(call, processed, bypass);
    else
        bypass->Process(call.channels, call.frames, call.input, call.output);
    fadeState_ = FADE_BYPASS;
}

template <class V, class U>
void CProcessingPipelineT<V, U>::Crossfade(const Call& call, const std::shared_ptr<IMixer>& from,
                                           const std::shared_ptr<IMixer>& to) noexcept
{
    // Both sides read the caller's input and write buffers of the fader's
    // own, so the input is whole until the mix writes the output. Without
    // room for the period the target path plays alone: every path plays
    // safely in place.
    // One side is the processed path.
    virtualizerRan_ = true;
    if (call.canFade) {
        fader_.Start(fadePosition_, fadeLength_, from, to);
        fader_.Process(call.channels, call.frames, call.input, call.output);
    } else {
        to->Process(call.channels, call.frames, call.input, call.output);
    }
    fadePosition_ += call.frames;
}

template <class V, class U>
uint32_t CProcessingPipelineT<V, U>::FadeChannels() const noexcept
{
    return std::max({kPlayedChannels, virtualizer_->GetOutputChannels(), upmix_->GetOutputChannels()});
}

template <class V, class U>
bool CProcessingPipelineT<V, U>::ReserveFade(uint64_t frames) noexcept
{
    const bool reserved = fader_.Reserve(frames * FadeChannels());
    if (!reserved && !fadeMemoryMissing_)
        LogNoMemory();
    fadeMemoryMissing_ = !reserved;
    return reserved;
}

template <class V, class U>
void CProcessingPipelineT<V, U>::LogNoMemory() const noexcept
{
    LogWrite(LOG_ERROR, "OrvaneAPOLFX", 96, owner_,
             L"ERROR: Insufficient memory for headphone virtualizer processing");
}

template <class V, class U>
void CProcessingPipelineT<V, U>::RepairChannelMask(UNCOMPRESSEDAUDIOFORMAT& format) const noexcept
{
    if (format.dwChannelMask != 0)
        return;
    format.dwChannelMask = RepairedChannelMask(format.dwSamplesPerFrame);
    LogWrite(LOG_DEBUG, "OrvaneAPOLFX", 149, owner_, L"Input channel mask was corrected to: (0x%x)",
             format.dwChannelMask);
}

template <class V, class U>
bool CProcessingPipelineT<V, U>::IsDigitalSilence(const float* samples, uint64_t count) noexcept
{
    for (uint64_t i = 0; i < count; ++i)
        if (!(samples[i] == 0.0f))
            return false;
    return true;
}

template <class V, class U>
uint32_t CProcessingPipelineT<V, U>::TruncatedRate(float framesPerSecond) noexcept
{
    // Toward zero, with the values no rate can have (NaN, negative, beyond
    // 32 bits) kept from the undefined conversion.
    if (!(framesPerSecond > 0.0f))
        return 0;
    if (framesPerSecond >= 4294967296.0f)
        return UINT32_MAX;
    return static_cast<uint32_t>(framesPerSecond);
}
