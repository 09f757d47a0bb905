#include "core/mixer/FadingMixer.h"

#include "core/mixer/FiniteSample.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A side's NaN or infinity as 0, and a sum beyond the largest float as that
// float of its sign.
float MixFinite(float toGain, float to, float fromGain, float from)
{
    const float mixed = toGain * FiniteOrZero(to) + fromGain * FiniteOrZero(from);
    if (IsFinite(mixed))
        return mixed;
    return mixed > 0.0f ? FLT_MAX : -FLT_MAX;
}

}  // namespace

CFadingMixer::CFadingMixer(uint32_t position, uint32_t length, std::shared_ptr<IMixer> from,
                           std::shared_ptr<IMixer> to)
{
    Start(position, length, std::move(from), std::move(to));
}

void CFadingMixer::Start(uint32_t position, uint32_t length, std::shared_ptr<IMixer> from,
                         std::shared_ptr<IMixer> to) noexcept
{
    fromMixer_ = std::move(from);
    toMixer_ = std::move(to);
    if (length == 0) {
        // A crossfade of no frames is already complete; 1/0 would make both
        // gains infinite or NaN.
        step_ = 0.0f;
        toGain_ = 1.0f;
    } else {
        step_ = 1.0f / static_cast<float>(length);
        toGain_ = static_cast<float>(position) * step_;
    }
    fromGain_ = 1.0f - toGain_;
}

bool CFadingMixer::Reserve(uint64_t samples) noexcept
{
    if (samples <= capacity_)
        return true;
    if (samples > SIZE_MAX / sizeof(float))
        return false;
    std::unique_ptr<float[]> fromOut(new (std::nothrow) float[samples]);
    if (!fromOut)
        return false;
    std::unique_ptr<float[]> toOut(new (std::nothrow) float[samples]);
    if (!toOut)
        return false;
    fromOut_ = std::move(fromOut);
    toOut_ = std::move(toOut);
    capacity_ = samples;
    return true;
}

void CFadingMixer::Process(uint32_t inputChannels, uint32_t frameCount, const float* input,
                           float* output)
{
    const uint32_t fromChannels = fromMixer_->GetOutputChannels();
    const uint32_t toChannels = toMixer_->GetOutputChannels();
    const uint32_t channels = std::min(fromChannels, toChannels);

    // The sides are mixed as frames of the narrower side's channels, but a side
    // may write frames of all the channels it reports, so each buffer holds the
    // wider count.
    // Even a call of no frames hands each side a buffer: a side may insist on
    // one, and a fading mixer that never reserved would have none.
    const uint64_t samples = static_cast<uint64_t>(frameCount) * std::max(fromChannels, toChannels);
    if (!Reserve(std::max<uint64_t>(samples, 1)))
        return;
    float* const a = fromOut_.get();
    float* const b = toOut_.get();
    if (samples > 0) {
        std::memset(a, 0, samples * sizeof(float));
        std::memset(b, 0, samples * sizeof(float));
    }

    fromMixer_->Process(inputChannels, frameCount, input, a);
    toMixer_->Process(inputChannels, frameCount, input, b);

    size_t at = 0;
    for (uint32_t frame = 0; frame < frameCount; ++frame) {
        for (uint32_t c = 0; c < channels; ++c, ++at) {
            float mixed = toGain_ * b[at] + fromGain_ * a[at];
            // Non-finite when a side is, or when two sides near the largest
            // float overflow their sum: only then mixed again.
            if (!IsFinite(mixed))
                mixed = MixFinite(toGain_, b[at], fromGain_, a[at]);
            output[at] = mixed;
        }
        fromGain_ = std::max(fromGain_ - step_, 0.0f);
        toGain_ = std::min(toGain_ + step_, 1.0f);
    }

    chain_.Forward(GetOutputChannels(), frameCount, output, output);
}
