#include "core/mixer/BypassMixers.h"

#include "core/mixer/FiniteSample.h"

#include <cstddef>
#include <type_traits>

namespace {

// Single-precision constants of the folds; k is the float nearest 1/sqrt(2).
// The folds are forced inline: called out of line, each frame's two results
// went through memory, which cost more than the fold.
constexpr float k = 0.70710677f;
constexpr float kNear = 0.871f;  // a surround pair's weight on its own side
constexpr float kFar = 0.49f;    // and on the opposite side

struct StereoFrame {
    float left, right;
};

// No fold weighs its inputs by more than 4.4 in all, so that a fold of samples
// within this limit stays finite.
constexpr float kFoldInputLimit = 0x1p124f;

inline float FoldInput(float x)
{
    x = FiniteOrZero(x);
    x = x > kFoldInputLimit ? kFoldInputLimit : x;
    return x < -kFoldInputLimit ? -kFoldInputLimit : x;
}

// The fold of one frame with every NaN or infinity as 0, samples so large
// that their sum overflowed as the limit, and the positions the caller does
// not carry (beyond `carried`) as silence. Out of line: only frames with such
// samples come here.
template <uint32_t Channels, class Fold>
[[gnu::noinline, gnu::cold]] StereoFrame FoldFinite(const float* in, uint32_t carried, Fold fold)
{
    float x[Channels];
    for (uint32_t c = 0; c < Channels; ++c)
        x[c] = c < carried ? FoldInput(in[c]) : 0.0f;
    float folded[2];
    fold(x, folded);
    return {folded[0], folded[1]};
}

// Folds one frame of which the caller carries `carried` samples (all of them
// when Whole): positions it does not carry read as silence rather than as the
// next frame. The whole frame is read before any output is written. A NaN, an
// infinity or finite samples whose sum overflows make the fold non-finite,
// and only then is the frame folded again from finite, limited samples, which
// keeps the usual frame at the cost of one test.
template <uint32_t Channels, bool Whole, class Fold>
void FoldFrame(const float* in, uint32_t carried, float* out, Fold fold)
{
    float folded[2];
    if constexpr (Whole) {
        fold(in, folded);
    } else {
        float x[Channels];
        for (uint32_t c = 0; c < Channels; ++c)
            x[c] = c < carried ? in[c] : 0.0f;
        fold(x, folded);
    }
    // x - x is 0 for every finite x and NaN otherwise: one test for both.
    const float residue = (folded[0] - folded[0]) + (folded[1] - folded[1]);
    if (residue != residue) {
        const StereoFrame finite = FoldFinite<Channels>(in, Whole ? Channels : carried, fold);
        folded[0] = finite.left;
        folded[1] = finite.right;
    }
    out[0] = folded[0];
    out[1] = folded[1];
}

[[gnu::always_inline]] inline void FoldMono(const float* x, float* out)
{
    out[0] = k * x[0];
    out[1] = k * x[0];
}

[[gnu::always_inline]] inline void FoldStereo(const float* x, float* out)
{
    out[0] = x[0];
    out[1] = x[1];
}

[[gnu::always_inline]] inline void Fold2point1(const float* x, float* out)
{
    const float lfe = x[2];
    out[0] = x[0] + lfe;
    out[1] = x[1] + lfe;
}

[[gnu::always_inline]] inline void Fold3point0(const float* x, float* out)
{
    const float centre = k * x[2];
    out[0] = x[0] + centre;
    out[1] = x[1] + centre;
}

[[gnu::always_inline]] inline void Fold3point1(const float* x, float* out)
{
    const float c = k * x[2] + x[3];
    out[0] = x[0] + c;
    out[1] = x[1] + c;
}

[[gnu::always_inline]] inline void FoldQuad(const float* x, float* out)
{
    const float backLeft = x[2];
    const float backRight = x[3];
    out[0] = x[0] + 0.5f * backLeft;
    out[1] = x[1] + 0.5f * backRight;
}

[[gnu::always_inline]] inline void FoldSurround(const float* x, float* out)
{
    const float m = 0.5f * (x[3] + x[2]);
    out[0] = x[0] + m;
    out[1] = x[1] + m;
}

// Reads FL FR BL BR LFE: the low-frequency channel last, not third as the mask
// order of 0x3B would have it.
[[gnu::always_inline]] inline void Fold4point1(const float* x, float* out)
{
    const float backLeft = x[2];
    const float backRight = x[3];
    const float lfe = x[4];
    out[0] = x[0] + backLeft + lfe;
    out[1] = x[1] + backRight + lfe;
}

[[gnu::always_inline]] inline void Fold5point0(const float* x, float* out)
{
    const float centre = k * x[2];
    out[0] = x[0] + x[3] + centre;
    out[1] = x[1] + x[4] + centre;
}

[[gnu::always_inline]] inline void Fold5point1(const float* x, float* out)
{
    const float c = k * x[2] + x[3];
    out[0] = x[0] + x[4] + c;
    out[1] = x[1] + x[5] + c;
}

// The back centre, scaled by k, is shared by both sides before the side
// channels join; the sum is scaled by k again.
[[gnu::always_inline]] inline void Fold6point0(const float* x, float* out)
{
    const float p = k * (k * x[3] + x[4]);
    const float q = k * (k * x[3] + x[5]);
    const float centre = k * x[2];
    out[0] = x[0] + kNear * p + kFar * q + centre;
    out[1] = x[1] + kNear * q + kFar * p + centre;
}

[[gnu::always_inline]] inline void Fold6point1(const float* x, float* out)
{
    const float c = k * x[2] + x[3];
    const float p = k * (k * x[4] + x[5]);
    const float q = k * (k * x[4] + x[6]);
    out[0] = x[0] + kNear * p + kFar * q + c;
    out[1] = x[1] + kNear * q + kFar * p + c;
}

// Each back channel, scaled by k, joins the channel two places later (front of
// centre or side), and the sum is scaled by k.
[[gnu::always_inline]] inline void Fold7point0(const float* x, float* out)
{
    const float p = k * (k * x[3] + x[5]);
    const float q = k * (k * x[4] + x[6]);
    const float centre = k * x[2];
    out[0] = x[0] + kNear * p + kFar * q + centre;
    out[1] = x[1] + kNear * q + kFar * p + centre;
}

[[gnu::always_inline]] inline void Fold7point1(const float* x, float* out)
{
    const float c = k * x[2] + x[3];
    const float p = k * (k * x[4] + x[6]);
    const float q = k * (k * x[5] + x[7]);
    out[0] = x[0] + kNear * p + kFar * q + c;
    out[1] = x[1] + kNear * q + kFar * p + c;
}

}  // namespace

template <uint32_t Channels, class Fold>
void CBypassBaseMixer::FoldFrames(uint32_t inputChannels, uint32_t frameCount, const float* input,
                                  float* output, Fold fold)
{
    const auto foldAll = [&](auto whole) {
        const auto foldAt = [&](uint32_t i) {
            FoldFrame<Channels, decltype(whole)::value>(input + static_cast<size_t>(i) * inputChannels,
                                                        inputChannels,
                                                        output + static_cast<size_t>(i) * kOutputChannels, fold);
        };
        if (inputChannels >= kOutputChannels) {
            for (uint32_t i = 0; i < frameCount; ++i)
                foldAt(i);
        } else {
            for (uint32_t i = frameCount; i-- > 0;)
                foldAt(i);
        }
    };
    if (inputChannels >= Channels)
        foldAll(std::true_type{});
    else
        foldAll(std::false_type{});
    chain_.Forward(kOutputChannels, frameCount, output, output);
}

void CBypassBaseMixer::Process(uint32_t, uint32_t frameCount, const float*, float* output)
{
    chain_.Forward(kOutputChannels, frameCount, output, output);
}

#define ORVANE_BYPASS_FOLD(Name, fold)                                                        \
    void Name::Process(uint32_t inputChannels, uint32_t frameCount, const float* input,       \
                       float* output)                                                         \
    {                                                                                         \
        /* a type of its own per fold, so that the fold is inlined */                         \
        FoldFrames<kChannels>(inputChannels, frameCount, input, output,                      \
                              [](const float* x, float* out) { fold(x, out); });             \
    }

ORVANE_BYPASS_FOLD(CBypassMonoMixer, FoldMono)
ORVANE_BYPASS_FOLD(CBypassStereoMixer, FoldStereo)
ORVANE_BYPASS_FOLD(CBypass2point1Mixer, Fold2point1)
ORVANE_BYPASS_FOLD(CBypass3point0Mixer, Fold3point0)
ORVANE_BYPASS_FOLD(CBypass3point1Mixer, Fold3point1)
ORVANE_BYPASS_FOLD(CBypassQuadMixer, FoldQuad)
ORVANE_BYPASS_FOLD(CBypassSurroundMixer, FoldSurround)
ORVANE_BYPASS_FOLD(CBypass4point1Mixer, Fold4point1)
ORVANE_BYPASS_FOLD(CBypass5point0Mixer, Fold5point0)
ORVANE_BYPASS_FOLD(CBypass5point1Mixer, Fold5point1)
ORVANE_BYPASS_FOLD(CBypass6point0Mixer, Fold6point0)
ORVANE_BYPASS_FOLD(CBypass6point1Mixer, Fold6point1)
ORVANE_BYPASS_FOLD(CBypass7point0Mixer, Fold7point0)
ORVANE_BYPASS_FOLD(CBypass7point1Mixer, Fold7point1)

#undef ORVANE_BYPASS_FOLD
