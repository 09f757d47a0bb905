#include "core/upmix/UpmixMixer.h"

#include "core/mixer/ChannelMask.h"
#include "core/mixer/FlushDenormals.h"
#include "core/mixer/FiniteSample.h"
#include "core/upmix/Lanes.h"
#include "core/upmix/UpmixWord.h"
#include "common/log/Logger.h"

#include <cstring>
#include <new>

using namespace upmix;

namespace {

constexpr uint32_t kWorkValues = CUpmixMixer::kMaxPartFrames * CUpmixMixer::kOutputChannels;
// Room for a full part plus the frames still waiting from the previous one.
constexpr uint32_t kOutputValues =
    (CUpmixMixer::kMaxPartFrames + CUpmixMixer::kLatencyFrames) * CUpmixMixer::kOutputChannels;

// Work-buffer positions (also the order handed to the next mixer).
enum Position : uint32_t {
    POS_FL = 0, POS_FR, POS_FC, POS_LFE, POS_BL, POS_BR, POS_SL, POS_SR,
};

// Where each decoder slot lives inside a work frame.
constexpr uint32_t kSlotPositions[SLOT_COUNT] = {POS_FL, POS_FC, POS_FR, POS_SL, POS_SR, POS_LFE, POS_BL, POS_BR};

// About +3 dB on the surrounds made from the rear pair of a multichannel input.
constexpr double kRearGain = 1.41;
constexpr double kHalfPower = 0.707106781;

uint32_t TruncatedRate(float framesPerSecond)
{
    if (!(framesPerSecond >= 0.0f && framesPerSecond < 4294967040.0f))
        return 0;
    return static_cast<uint32_t>(framesPerSecond);
}

bool IsDecodableMask(uint32_t mask)
{
    return mask == MASK_STEREO || mask == MASK_QUAD || mask == MASK_5POINT1 || mask == MASK_5POINT1_SIDE;
}

}  // namespace

CUpmixMixer::CUpmixMixer()
{
    work_ = new (std::nothrow) double[kWorkValues];
    if (work_ == nullptr) {
        LogWrite(LOG_ERROR, "UpmixMixer", 13, this, L"ERROR: Insufficient memory for upmix decoder processing");
        return;
    }
    output_ = new (std::nothrow) float[kOutputValues];
    if (output_ == nullptr) {
        delete[] work_;
        work_ = nullptr;
        LogWrite(LOG_ERROR, "UpmixMixer", 21, this, L"ERROR: Insufficient memory for upmix decoder processing");
        return;
    }
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        slots_[slot] = work_ + kSlotPositions[slot];
}

CUpmixMixer::~CUpmixMixer()
{
    delete[] work_;
    delete[] output_;
    work_ = nullptr;
    output_ = nullptr;
}

void CUpmixMixer::AddMixer(std::shared_ptr<IMixer> mixer) { chain_.Append(std::move(mixer)); }

void CUpmixMixer::Setup(const UNCOMPRESSEDAUDIOFORMAT& format, uint32_t settingsWord)
{
    const bool settingsPresent = UpmixSettingsWord{settingsWord}.SettingsPresent();
    uint32_t word = NormaliseUpmixWord(settingsWord);
    const uint32_t rate = TruncatedRate(format.fFramesPerSecond);
    // The rate counts too: the decoder's filters and delays belong to one rate.
    if (configured_ && format.dwSamplesPerFrame == channelCount_ && format.dwChannelMask == channelMask_ &&
        rate == framesPerSecond_ && (!settingsPresent || word == settingsWord_))
        return;

    if (!settingsPresent)
        word = kDefaultUpmixWord;
    settingsWord_ = word;
    channelCount_ = format.dwSamplesPerFrame;
    channelMask_ = format.dwChannelMask;
    framesPerSecond_ = rate;

    // A stream this decoder has no coefficients for is not decoded at all,
    // rather than with the filters of the previous rate.
    const int rateIndex = DecoderRateIndex(rate);
    configured_ = false;
    if (rateIndex < 0 || work_ == nullptr || output_ == nullptr)
        return;

    surroundDelay_.Init(rate / 100);
    alignmentDelay_.Init(rate / 200);

    for (int16_t& stride : strides_)
        stride = static_cast<int16_t>(kOutputChannels);
    const DecoderWords words = DecoderWordsFromUpmixWord(word, static_cast<uint32_t>(rateIndex));
    config_.inputChannels = slots_;
    config_.inputStrides = strides_;
    config_.outputChannels = slots_;
    config_.outputStrides = strides_;
    config_.modeWord = words.modeWord;
    config_.flagsWord = words.flagsWord;
    config_.blockCount = 0;
    config_.gain = 1.0;

    DecoderResult result;
    decoder_.Execute(DecoderCommand{DECODER_RESET, &config_}, result);
    command_ = DecoderCommand{DECODER_PROCESS, &config_};
    Restart();
    configured_ = true;
}

bool CUpmixMixer::CanDecode(uint32_t channels, uint32_t mask) const
{
    if (!Ready())
        return false;
    if (channels == 2)
        return true;
    return IsDecodableMask(mask) && channels >= ChannelMaskPositions(mask);
}

void CUpmixMixer::Reset()
{
    configured_ = false;
    DecoderResult result;
    decoder_.Execute(DecoderCommand{DECODER_RESET, nullptr}, result);
}

// The decoding starts over with a silent backlog of kLatencyFrames frames, so
// that every call can hand on as many frames as it received.
void CUpmixMixer::Restart()
{
    carriedFrames_ = 0;
    waitingFrames_ = kLatencyFrames;
    std::memset(output_, 0, sizeof(float) * kLatencyFrames * kOutputChannels);
}

bool CUpmixMixer::ChooseRoute(uint32_t channels, Route& route) const
{
    if (channels == 2) {
        route = {0, 1, 0};
        return true;
    }
    // The stored layout must fit in a frame of `channels` samples.
    if (!IsDecodableMask(channelMask_) || channels < ChannelMaskPositions(channelMask_))
        return false;
    switch (channelMask_) {
    case MASK_STEREO:
        route = {0, 1, 0};
        break;
    case MASK_QUAD:
        route = {2, 3, 2};
        break;
    default:  // 5.1 with back or side surrounds
        route = {4, 5, 4};
        break;
    }
    return true;
}

void CUpmixMixer::Process(uint32_t channels, uint32_t frameCount, const float* input, float* output)
{
    Route route;
    if (!Ready() || !ChooseRoute(channels, route))
        return;

    // The decoder's filters and envelopes decay toward zero in silence; held
    // at zero instead of in the subnormal range, a pause costs no more than
    // sound. Values in the normal range compute exactly as without the guard.
    const CFlushDenormals flush;

    IMixer* const next = chain_.Next();
    const uint32_t outputStride = next != nullptr ? next->GetOutputChannels() : 0;
    uint32_t done = 0;
    do {
        const uint32_t part = frameCount - done < kMaxPartFrames ? frameCount - done : kMaxPartFrames;
        DecodePart(route, channels, input + static_cast<size_t>(done) * channels, part);
        HandOn(part, output + static_cast<size_t>(done) * outputStride);
        done += part;
    } while (done < frameCount);
}

// The carried frames, then the input: the pair goes to its decoder input
// positions, the fronts that pass around the decoder to alignedFronts_.
// Nothing else is set: the decoder writes the other positions or
// ClearUnwrittenSlots clears them.
void CUpmixMixer::LoadDecoderInput(const Route& route, uint32_t channels, const float* input, uint32_t frames)
{
    const uint32_t carried = carriedFrames_ < frames ? carriedFrames_ : frames;
    for (uint32_t k = 0; k < carried; ++k) {
        double* const w = work_ + static_cast<size_t>(k) * kOutputChannels;
        w[POS_FL] = carried_[k][0];
        w[POS_FR] = carried_[k][1];
        for (uint32_t i = 0; i < route.fronts; ++i)
            alignedFronts_[k][i] = carried_[k][2 + i];
    }
    // The decoded pair's channels are neighbours in every route.
    const float* src = input + route.first;
#pragma GCC unroll 4
    for (uint32_t k = carried; k < frames; ++k, src += channels)
        StorePair(work_ + static_cast<size_t>(k) * kOutputChannels + POS_FL, FinitePairFromFloats(src));
    if (route.fronts != 0) {
        src = input;
        for (uint32_t k = carried; k < frames; ++k, src += channels) {
            for (uint32_t i = 0; i < route.fronts; ++i)
                alignedFronts_[k][i] = FiniteOrZero(src[i]);
        }
        alignmentDelay_.Run(&alignedFronts_[0][0], frames, DelayLine::kLanes);
    }
}

// Frames short of a whole block wait for the next call. Until a block is
// complete the carried frames stay where they are; once one is, every frame
// left over comes from the input.
void CUpmixMixer::CarryRest(const Route& route, uint32_t channels, const float* input, uint32_t decoded,
                            uint32_t available)
{
    const uint32_t first = decoded > carriedFrames_ ? decoded : carriedFrames_;
    for (uint32_t frame = first; frame < available; ++frame) {
        const float* const src = input + static_cast<size_t>(frame - carriedFrames_) * channels;
        float* const values = carried_[frame - decoded];
        values[0] = FiniteOrZero(src[route.first]);
        values[1] = FiniteOrZero(src[route.second]);
        for (uint32_t i = 0; i < route.fronts; ++i)
            values[2 + i] = FiniteOrZero(src[i]);
    }
    carriedFrames_ = available - decoded;
}

void CUpmixMixer::DecodePart(const Route& route, uint32_t channels, const float* input, uint32_t frames)
{
    const uint32_t available = carriedFrames_ + frames;
    const uint32_t decoded = available - available % kBlockFrames;  // at most kMaxPartFrames

    LoadDecoderInput(route, channels, input, decoded);
    config_.blockCount = static_cast<int16_t>(decoded / kBlockFrames);
    DecoderResult result;
    decoder_.Execute(command_, result);
    ClearUnwrittenSlots(decoded);

    if (UpmixSettingsWord{settingsWord_}.DecodingModeValue() == UpmixSettingsWord::kMovie)
        surroundDelay_.Run(work_ + POS_BL, decoded, kOutputChannels);
    if (route.fronts != 0)
        PlaceMultichannel(route, decoded);
    ConvertToFloats(work_, output_ + static_cast<size_t>(waitingFrames_) * kOutputChannels,
                    static_cast<size_t>(decoded) * kOutputChannels);
    waitingFrames_ += decoded;

    CarryRest(route, channels, input, decoded, available);
}

// Positions the decoder does not write in this configuration are silent,
// apart from the pair's own, which keep the input.
void CUpmixMixer::ClearUnwrittenSlots(uint32_t frames)
{
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const uint32_t position = kSlotPositions[slot];
        if (position == POS_FL || position == POS_FR || decoder_.WritesSlot(slot))
            continue;
#pragma GCC unroll 4
        for (uint32_t k = 0; k < frames; ++k)
            work_[static_cast<size_t>(k) * kOutputChannels + position] = 0.0;
    }
}

// The decoded rear pair becomes the side (its left and right) and back (its
// surrounds and center) surrounds; the fronts pass around the decoder.
void CUpmixMixer::PlaceMultichannel(const Route& route, uint32_t frames)
{
    for (uint32_t k = 0; k < frames; ++k) {
        double* const w = work_ + static_cast<size_t>(k) * kOutputChannels;
        const double center = kHalfPower * w[POS_FC];
        w[POS_BL] = w[POS_SL] + center;
        w[POS_BR] = w[POS_SR] + center;
        w[POS_SL] = w[POS_FL];
        w[POS_SR] = w[POS_FR];
        w[POS_FC] = w[POS_LFE] = 0.0;
        for (uint32_t i = 0; i < route.fronts; ++i)
            w[i] = alignedFronts_[k][i];
        for (uint32_t p = POS_BL; p <= POS_SR; ++p)
            w[p] *= kRearGain;
    }
}

void CUpmixMixer::HandOn(uint32_t frames, float* output)
{
    chain_.Forward(kOutputChannels, frames, output_, output);
    waitingFrames_ -= frames;
    std::memmove(output_, output_ + static_cast<size_t>(frames) * kOutputChannels,
                 sizeof(float) * waitingFrames_ * kOutputChannels);
}
