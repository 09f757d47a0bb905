#include "APO/effect/BypassMixers.h"

#include <algorithm>

namespace {

// Single-precision constants of the folds; k is the float nearest 1/sqrt(2).
constexpr float k = 0.70710677f;
constexpr float kNear = 0.871f;  // a surround pair's weight on its own side
constexpr float kFar = 0.49f;    // and on the opposite side

// The widest layout has eight channels.
constexpr uint32_t kMaxLayoutChannels = 8;

}  // namespace

void CBypassBaseMixer::Process(uint32_t inputChannels, uint32_t frameCount, const float* input,
                               float* output)
{
    const uint32_t outputChannels = GetOutputChannels();
    const uint32_t layoutChannels = GetInputChannels();
    float* const firstOutput = output;

    if (inputChannels >= layoutChannels) {
        for (uint32_t frame = 0; frame < frameCount; ++frame) {
            MixFrame(input, output);
            input += inputChannels;
            output += outputChannels;
        }
    } else {
        // The caller's frames are narrower than the layout: the positions it
        // does not carry read as silence rather than as the next frame.
        float padded[kMaxLayoutChannels] = {};
        for (uint32_t frame = 0; frame < frameCount; ++frame) {
            std::copy(input, input + inputChannels, padded);
            MixFrame(padded, output);
            input += inputChannels;
            output += outputChannels;
        }
    }

    chain_.Forward(outputChannels, frameCount, firstOutput, firstOutput);
}

void CBypassBaseMixer::MixFrame(const float*, float*) {}

void CBypassMonoMixer::MixFrame(const float* x, float* out)
{
    out[0] = k * x[0];
    out[1] = k * x[0];
}

void CBypassStereoMixer::MixFrame(const float* x, float* out)
{
    out[0] = x[0];
    out[1] = x[1];
}

void CBypass2point1Mixer::MixFrame(const float* x, float* out)
{
    const float lfe = x[2];
    out[0] = x[0] + lfe;
    out[1] = x[1] + lfe;
}

void CBypass3point0Mixer::MixFrame(const float* x, float* out)
{
    const float centre = k * x[2];
    out[0] = x[0] + centre;
    out[1] = x[1] + centre;
}

void CBypass3point1Mixer::MixFrame(const float* x, float* out)
{
    const float c = k * x[2] + x[3];
    out[0] = x[0] + c;
    out[1] = x[1] + c;
}

void CBypassQuadMixer::MixFrame(const float* x, float* out)
{
    const float backLeft = x[2];
    const float backRight = x[3];
    out[0] = x[0] + 0.5f * backLeft;
    out[1] = x[1] + 0.5f * backRight;
}

void CBypassSurroundMixer::MixFrame(const float* x, float* out)
{
    const float m = 0.5f * (x[3] + x[2]);
    out[0] = x[0] + m;
    out[1] = x[1] + m;
}

// Reads FL FR BL BR LFE: the low-frequency channel last, not third as the mask
// order of 0x3B would have it.
void CBypass4point1Mixer::MixFrame(const float* x, float* out)
{
    const float backLeft = x[2];
    const float backRight = x[3];
    const float lfe = x[4];
    out[0] = x[0] + backLeft + lfe;
    out[1] = x[1] + backRight + lfe;
}

void CBypass5point0Mixer::MixFrame(const float* x, float* out)
{
    const float centre = k * x[2];
    out[0] = x[0] + x[3] + centre;
    out[1] = x[1] + x[4] + centre;
}

void CBypass5point1Mixer::MixFrame(const float* x, float* out)
{
    const float c = k * x[2] + x[3];
    out[0] = x[0] + x[4] + c;
    out[1] = x[1] + x[5] + c;
}

// The back centre, scaled by k, is shared by both sides before the side
// channels join; the sum is scaled by k again.
void CBypass6point0Mixer::MixFrame(const float* x, float* out)
{
    const float p = k * (k * x[3] + x[4]);
    const float q = k * (k * x[3] + x[5]);
    const float centre = k * x[2];
    out[0] = x[0] + kNear * p + kFar * q + centre;
    out[1] = x[1] + kNear * q + kFar * p + centre;
}

void CBypass6point1Mixer::MixFrame(const float* x, float* out)
{
    const float c = k * x[2] + x[3];
    const float p = k * (k * x[4] + x[5]);
    const float q = k * (k * x[4] + x[6]);
    out[0] = x[0] + kNear * p + kFar * q + c;
    out[1] = x[1] + kNear * q + kFar * p + c;
}

// Each back channel, scaled by k, joins the channel two places later (front of
// centre or side), and the sum is scaled by k.
void CBypass7point0Mixer::MixFrame(const float* x, float* out)
{
    const float p = k * (k * x[3] + x[5]);
    const float q = k * (k * x[4] + x[6]);
    const float centre = k * x[2];
    out[0] = x[0] + kNear * p + kFar * q + centre;
    out[1] = x[1] + kNear * q + kFar * p + centre;
}

void CBypass7point1Mixer::MixFrame(const float* x, float* out)
{
    const float c = k * x[2] + x[3];
    const float p = k * (k * x[4] + x[6]);
    const float q = k * (k * x[5] + x[7]);
    out[0] = x[0] + kNear * p + kFar * q + c;
    out[1] = x[1] + kNear * q + kFar * p + c;
}
