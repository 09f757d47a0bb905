// The audio path of one 8-frame block: input gains, dimension rotation,
// detectors, the audio delay, the gliding matrix, surround filters, output.
#include "APO/upmix/MatrixDecoder.h"

#include <cmath>

namespace upmix {

namespace {

// Share of a surround-side signal for the single back channel.
constexpr double kMonoBackWeight = 0.51582216507231;
// Split of each surround between its side and back channel.
constexpr double kBackWeight = 0.74989420933246;
constexpr double kSideWeight = 0.81752303794365;

void ReadInput(MatrixDecoderState& s)
{
    for (int k = 0; k < kBlockFrames; ++k) {
        s.frame[2 * k] = Saturate(*s.input[SLOT_L] * s.inputGainL);
        s.frame[2 * k + 1] = Saturate(*s.input[SLOT_R] * s.inputGainR);
        s.input[SLOT_L] += s.inputStride[SLOT_L];
        s.input[SLOT_R] += s.inputStride[SLOT_R];
    }
}

void RotateAndCopyForDetectors(MatrixDecoderState& s)
{
    if (s.dimensionIndex != kNeutralDimensionIndex) {
        const DimensionRotation& rot = kDimensionTable[s.dimensionIndex];
        for (int k = 0; k < kBlockFrames; ++k) {
            const double l = s.frame[2 * k];
            const double r = s.frame[2 * k + 1];
            s.frame[2 * k] = Saturate(rot.c * l + rot.s * r);
            s.frame[2 * k + 1] = Saturate(rot.c * r + rot.s * l);
        }
    }
    for (int k = 0; k < kBlockFrames; ++k) {
        s.detectorL[k] = s.frame[2 * k];
        s.detectorR[k] = s.frame[2 * k + 1];
    }
}

// Each of the four filters runs over the block in order with its own state;
// the independent left and right chains are interleaved for speed only.
void FilterDetectorInputs(MatrixDecoderState& s)
{
    for (int k = 0; k < kBlockFrames; ++k) {
        s.detectorL[k] = RunBiquad(s.rate.detectorLowPass, s.leftLowPass, s.detectorL[k]);
        s.detectorR[k] = RunBiquad(s.rate.detectorLowPass, s.rightLowPass, s.detectorR[k]);
    }
    for (int k = 0; k < kBlockFrames; ++k) {
        s.detectorL[k] = RunBiquad(s.rate.detectorEmphasis, s.leftEmphasis, s.detectorL[k]);
        s.detectorR[k] = RunBiquad(s.rate.detectorEmphasis, s.rightEmphasis, s.detectorR[k]);
    }
}

// The detectors measure what the current steering leaves over.
void Detect(MatrixDecoderState& s)
{
    const double in = s.rate.envelopeInput;
    const double keep = s.rate.envelopeKeep;
    for (int k = 0; k < kBlockFrames; ++k) {
        const double l = s.detectorL[k];
        const double r = s.detectorR[k];
        s.detectorC[k] = Saturate(0.5 * l + 0.5 * r);
        s.detectorS[k] = Saturate(0.5 * r - 0.5 * l);
        const double lc = Saturate(l - l * s.cancelL);
        const double rc = Saturate(r - r * s.cancelR);
        const double cc = Saturate(s.detectorC[k] - s.detectorC[k] * s.cancelC);
        const double sc = Saturate(s.detectorS[k] - s.detectorS[k] * s.cancelS);
        s.envL = Saturate(in * std::fabs(lc) + keep * s.envL);
        s.envR = Saturate(in * std::fabs(rc) + keep * s.envR);
        s.envC = Saturate(in * std::fabs(cc) + keep * s.envC);
        s.envS = Saturate(in * std::fabs(sc) + keep * s.envS);
    }
}

// The audio reaches the matrix 5 ms after the detectors saw it.
void DelayAudio(MatrixDecoderState& s)
{
    constexpr int kWrap = kDelayRingSize - 1;
    for (double& v : s.frame) {
        s.delayRing[(s.delayPos + s.rate.delay) & kWrap] = v;
        v = s.delayRing[s.delayPos];
        s.delayPos = static_cast<int16_t>((s.delayPos + 1) & kWrap);
    }
}

void ApplyMatrix(MatrixDecoderState& s)
{
    double* const c = s.coef;
    const bool invertRight = s.rearPolarity == 1;
    for (int k = 0; k < kBlockFrames; ++k) {
        const double l = s.frame[2 * k];
        const double r = s.frame[2 * k + 1];
        double* const out = s.blockOutput[k];
        out[SLOT_L] = Saturate(2.0 * (l * c[0] + r * c[1]));
        out[SLOT_C] = Saturate(2.0 * (l * c[2] + r * c[3]));
        out[SLOT_R] = Saturate(2.0 * (l * c[4] + r * c[5]));
        out[SLOT_LFE] = 0.0;
        double e = l * c[6] + r * c[7];
        double f = l * c[8] + r * c[9];
        if (s.outputClass == 6) {
            out[SLOT_LS] = Saturate(2.0 * e);
            out[SLOT_RS] = Saturate(invertRight ? -2.0 * f : 2.0 * f);
            out[SLOT_LB] = out[SLOT_RB] = 0.0;
        } else {
            double u;
            double t;
            if (s.outputClass == 7) {
                u = kMonoBackWeight * (e - f);
                if (invertRight)
                    f = -f;
                t = 0.0;
            } else {
                if (invertRight)
                    f = -f;
                u = kBackWeight * e;
                t = kBackWeight * f;
                e = kSideWeight * e;
                f = kSideWeight * f;
            }
            if (s.backAmount > 0.0) {
                e *= s.backSideGain;
                f *= s.backSideGain;
                u *= s.backRearGain;
                t *= s.backRearGain;
            }
            out[SLOT_LS] = Saturate(2.0 * e);
            out[SLOT_RS] = Saturate(2.0 * f);
            out[SLOT_LB] = Saturate(2.0 * u);
            out[SLOT_RB] = Saturate(2.0 * t);
        }
        for (int i = 0; i < kCoefCount; ++i)
            c[i] = Saturate(c[i] + s.coefStep[i]);
    }
}

void FilterSurrounds(MatrixDecoderState& s)
{
    if (s.surroundFilter == 2) {
        for (auto& out : s.blockOutput) {
            out[SLOT_LS] = RunBiquad(s.rate.surroundLowPass, s.surroundLowPass, out[SLOT_LS]);
            out[SLOT_RS] = out[SLOT_LS];
            if (s.outputClass >= 7)
                out[SLOT_LB] = 0.0;
            if (s.outputClass == 8)
                out[SLOT_RB] = 0.0;
        }
    } else if (s.surroundFilter == 1 && s.panorama == 0) {
        constexpr int kShelfSlots[4] = {SLOT_LS, SLOT_RS, SLOT_LB, SLOT_RB};
        for (auto& out : s.blockOutput) {
            for (int i = 0; i < 4; ++i)
                out[kShelfSlots[i]] = RunOnePole(s.rate.shelf, s.shelf[i], out[kShelfSlots[i]]);
        }
    }
}

void WriteOutput(MatrixDecoderState& s)
{
    const uint16_t layout = kOutputLayoutWords[s.outputConfig];
    for (const auto& out : s.blockOutput) {
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            if (layout & (0x8000u >> slot)) {
                *s.output[slot] = Saturate(s.outputGain * out[slot]);
                s.output[slot] += s.outputStride[slot];
            }
        }
    }
}

}  // namespace

void MatrixDecoder::ProcessBlock()
{
    ReadInput(s_);
    RotateAndCopyForDetectors(s_);
    FilterDetectorInputs(s_);
    Detect(s_);
    DelayAudio(s_);
    ApplyMatrix(s_);
    FilterSurrounds(s_);
    WriteOutput(s_);
}

}  // namespace upmix
