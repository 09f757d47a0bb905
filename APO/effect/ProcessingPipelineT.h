// The real-time processing call of the effect, portable: settings already
// polled, it takes one period of input and leaves headphone (or bypass, or
// crossfaded) audio in the output. Written over the two processing mixer types
// so that tests can stand in observable mixers; the effect and the Linux hosts
// use CProcessingPipeline (ProcessingPipeline.h).
#pragma once

#include "APO/effect/BypassMixerFactory.h"
#include "APO/effect/FadingMixer.h"
#include "APO/effect/MaskRepair.h"
#include "APO/effect/Mixer.h"
#include "APO/effect/StreamCapture.h"
#include "APO/effect/VolumeGainMixer.h"
#include "common/log/Logger.h"
#include "common/settings/SettingsWords.h"
#include "platform-standins/AudioEngineTypes.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

// The settings of one call, as the settings poll left them.
struct PipelineSettings {
    bool virtualizerEnabled = false;
    uint32_t upmixSettings = 0;  // UpmixSettingsWord
    bool incomingCapture = false;  // capture switches already combined with debug mode
    bool outgoingCapture = false;
    std::wstring_view outputPath;  // capture folder; empty when not set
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

    // False when a mixer could not be built for lack of memory; Process then
    // does nothing.
    bool IsReady() const noexcept { return virtualizer_ && upmix_ && scratch_; }

    // The first buffer after this starts in the switch's state, without a
    // crossfade (what Initialize asks for).
    void Restart() noexcept { fadeState_ = FADE_UNSET; }

    // Real-time: no lock, no throw; allocates only while a crossfade or the
    // bypass path plays (the bypass and fading mixers of the call), and for
    // the scratch copy only when a longer period than any before arrives.
    // `inputFormat` is the format cached at lock time; a zero channel mask is
    // repaired in it, so the repair lasts until the next lock. `outputs` holds
    // `outputConnectionCount` connections, of which the first is written; its
    // buffer holds frames x outputChannelCount floats and may be the input's.
    void Process(const PipelineSettings& settings, UNCOMPRESSEDAUDIOFORMAT& inputFormat,
                 uint32_t outputChannelCount, const APO_CONNECTION_PROPERTY& input,
                 uint32_t outputConnectionCount, APO_CONNECTION_PROPERTY* outputs) noexcept;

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
        bool inPlace;  // input and output overlap
    };

    // Output channels of every played path; a narrower output cannot hold them.
    static constexpr uint32_t kPlayedChannels = 2;
    // Scratch preallocated for a 10 ms period of 7.1 at 48 kHz.
    static constexpr uint64_t kInitialScratch = 480 * 8;

    void RepairChannelMask(UNCOMPRESSEDAUDIOFORMAT& format) const noexcept;
    static bool IsDigitalSilence(const float* samples, uint64_t count) noexcept;
    static uint32_t TruncatedRate(float framesPerSecond) noexcept;
    // The input copied to the scratch buffer, or null when no memory.
    const float* CopyToScratch(const Call& call) noexcept;

    void PlaySwitchedOn(const Call& call, const std::shared_ptr<IMixer>& processed,
                        uint32_t rate) noexcept;
    void PlaySwitchedOff(const Call& call, const std::shared_ptr<IMixer>& processed,
                         uint32_t rate) noexcept;
    void PlayBypass(const Call& call, IMixer& bypass) noexcept;
    // One call of a crossfade from `from` to `to`; advances fadePosition.
    void Crossfade(const Call& call, const std::shared_ptr<IMixer>& from,
                   const std::shared_ptr<IMixer>& to) noexcept;

    const void* owner_;
    std::shared_ptr<VirtualizerMixer> virtualizer_;
    std::shared_ptr<UpmixMixer> upmix_;
    int32_t fadeState_ = FADE_UNSET;
    uint32_t fadePosition_ = 0;
    uint32_t fadeLength_ = 0;
    std::unique_ptr<float[]> scratch_;
    uint64_t scratchCapacity_ = 0;
};

template <class V, class U>
CProcessingPipelineT<V, U>::CProcessingPipelineT(const void* owner) noexcept : owner_(owner)
{
    std::shared_ptr<IMixer> gain = MakeSharedNoThrow<CVolumeGainMixer>(2.0f);
    virtualizer_ = MakeSharedNoThrow<V>();
    upmix_ = MakeSharedNoThrow<U>();
    scratch_.reset(new (std::nothrow) float[kInitialScratch]);
    if (!gain || !virtualizer_ || !upmix_ || !scratch_) {
        virtualizer_.reset();
        upmix_.reset();
        return;
    }
    scratchCapacity_ = kInitialScratch;
    upmix_->AddMixer(virtualizer_);
    upmix_->AddMixer(std::move(gain));
}

template <class V, class U>
void CProcessingPipelineT<V, U>::Process(const PipelineSettings& settings,
                                         UNCOMPRESSEDAUDIOFORMAT& inputFormat,
                                         uint32_t outputChannelCount,
                                         const APO_CONNECTION_PROPERTY& input,
                                         uint32_t outputConnectionCount,
                                         APO_CONNECTION_PROPERTY* outputs) noexcept
{
    if (!IsReady())
        return;
    const bool haveOutput = outputConnectionCount > 0 && outputs != nullptr;
    if (fadeState_ == FADE_UNSET)
        fadeState_ = settings.virtualizerEnabled ? FADE_PROCESSED : FADE_BYPASS;

    switch (input.u32BufferFlags) {
    case BUFFER_SILENT:
        fadePosition_ = fadeLength_;
        upmix_->Reset();
        if (haveOutput) {
            outputs[0].u32ValidFrameCount = input.u32ValidFrameCount;
            outputs[0].u32BufferFlags = input.u32BufferFlags;
        }
        return;
    case BUFFER_VALID:
        break;
    default:
        return;
    }
    if (!haveOutput)
        return;
    APO_CONNECTION_PROPERTY& output = outputs[0];

    Call call;
    call.channels = inputFormat.dwSamplesPerFrame;
    call.frames = input.u32ValidFrameCount;
    call.total = static_cast<uint64_t>(call.frames) * call.channels;
    call.input = reinterpret_cast<const float*>(input.pBuffer);
    call.output = reinterpret_cast<float*>(output.pBuffer);
    const uint64_t outputSamples = static_cast<uint64_t>(call.frames) * outputChannelCount;
    call.inPlace = input.pBuffer < output.pBuffer + outputSamples * sizeof(float) &&
                   output.pBuffer < input.pBuffer + call.total * sizeof(float);

    RepairChannelMask(inputFormat);
    call.channelMask = inputFormat.dwChannelMask;

    if (IsDigitalSilence(call.input, call.total))
        virtualizer_->Reset();

    if (settings.incomingCapture) {
        CaptureSamples(owner_, settings.outputPath, L"sound_in.wav", call.channels,
                       call.total * sizeof(float), call.input, kIncomingCaptureLines);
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

    output.u32ValidFrameCount = input.u32ValidFrameCount;
    output.u32BufferFlags = input.u32BufferFlags;

    if (settings.outgoingCapture) {
        CaptureSamples(owner_, settings.outputPath, L"sound_out.wav", outputChannelCount,
                       outputSamples * sizeof(float), call.output, kOutgoingCaptureLines);
    }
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
        fadeState_ = FADE_PROCESSED;
        return;
    }
    std::shared_ptr<IMixer> bypass = CreateBypassMixer(call.channelMask);
    if (bypass)
        Crossfade(call, bypass, processed);
    else
        processed->Process(call.channels, call.frames, call.input, call.output);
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
    // Without memory for a bypass mixer there is nothing left to play.
    std::shared_ptr<IMixer> bypass = CreateBypassMixer(call.channelMask);
    if (bypass) {
        if (fadeState_ == FADE_PROCESSED || fadePosition_ < fadeLength_)
            Crossfade(call, processed, bypass);
        else
            PlayBypass(call, *bypass);
    }
    fadeState_ = FADE_BYPASS;
}

template <class V, class U>
void CProcessingPipelineT<V, U>::PlayBypass(const Call& call, IMixer& bypass) noexcept
{
    // A mono fold writes two samples per sample read, so in place it would
    // overwrite input it has yet to read: fold from a copy.
    const float* source = call.input;
    if (call.inPlace && call.channels < kPlayedChannels) {
        source = CopyToScratch(call);
        if (!source)
            return;
    }
    bypass.Process(call.channels, call.frames, source, call.output);
}

template <class V, class U>
void CProcessingPipelineT<V, U>::Crossfade(const Call& call, const std::shared_ptr<IMixer>& from,
                                           const std::shared_ptr<IMixer>& to) noexcept
{
    // Both sides read the same input, and the first may write its output over
    // an in-place input: they share a copy. Without memory the target path
    // plays alone for this call.
    const float* scratch = CopyToScratch(call);
    std::shared_ptr<CFadingMixer> fading;
    if (scratch)
        fading = MakeSharedNoThrow<CFadingMixer>(fadePosition_, fadeLength_, from, to);
    if (fading)
        fading->Process(call.channels, call.frames, scratch, call.output);
    else
        to->Process(call.channels, call.frames, call.input, call.output);
    fadePosition_ += call.frames;
}

template <class V, class U>
const float* CProcessingPipelineT<V, U>::CopyToScratch(const Call& call) noexcept
{
    if (call.total > scratchCapacity_) {
        if (call.total > SIZE_MAX / sizeof(float))
            return nullptr;
        std::unique_ptr<float[]> larger(new (std::nothrow) float[call.total]);
        if (!larger)
            return nullptr;
        scratch_ = std::move(larger);
        scratchCapacity_ = call.total;
    }
    if (call.total > 0)
        std::memcpy(scratch_.get(), call.input, call.total * sizeof(float));
    return scratch_.get();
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
