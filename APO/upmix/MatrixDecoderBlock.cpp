// The audio path of one 8-frame block: input gains, dimension rotation,
// detectors, the audio delay, the gliding matrix, surround filters, output.
//
// Each stage keeps its own state and the stages meet only frame by frame, so
// after the block's input is read they all run in one pass per frame, with
// the carried state held in locals (two lanes where left and right, or center
// and surround, run the same arithmetic). Every value goes through the same
// operations in the same order as stage by stage; only the memory traffic and
// the branching differ.
#include "APO/upmix/Lanes.h"
#include "APO/upmix/MatrixDecoder.h"

namespace upmix {

namespace {

// Share of a surround-side signal for the single back channel.
constexpr double kMonoBackWeight = 0.51582216507231;
// Split of each surround between its side and back channel.
constexpr double kBackWeight = 0.74989420933246;
constexpr double kSideWeight = 0.81752303794365;

// Output pairs of the regrouped matrix weights: (L, C), (R, Ls).
constexpr int kWeightPairs = 2;

// What a block carries from frame to frame, loaded from the state before the
// block and stored after it.
struct BlockLanes {
    BiquadPair lowPass, emphasis;  // detector filters, (left, right)
    Pair envLR, envCS;             // detector envelopes
    Pair cancelLR, cancelCS;
    // Weights of the left and right input by output pair, and their glide.
    Pair left[kWeightPairs], right[kWeightPairs];
    Pair leftStep[kWeightPairs], rightStep[kWeightPairs];
    Pair rs, rsStep;  // Rs weights as stored: (left, right)
    BiquadState surroundLowPass;
    OnePolePair shelfSides, shelfBacks;  // (Ls, Rs), (Lb, Rb)
};

// Per-block constants, copied so that the output stores, which may point
// anywhere, do not force them to be read again for every frame.
struct BlockConstants {
    BiquadCoefficients detectorLowPass, detectorEmphasis, surroundLowPass;
    OnePoleCoefficients shelf;
    double envelopeInput, envelopeKeep;
    double backSideGain, backRearGain;
    bool rotate, invertRight, backSteered;
    // Whether a saturation can act at all this block (see below).
    bool cancelsSaturate, envelopesSaturate, weightsSaturate;
    DimensionRotation rotation;
    int16_t outputClass;
    int16_t surroundFilter;  // 0 none, 1 shelf, 2 low-pass
    int16_t delay;
};

BlockConstants LoadConstants(const MatrixDecoderState& s)
{
    BlockConstants k;
    k.detectorLowPass = s.rate.detectorLowPass;
    k.detectorEmphasis = s.rate.detectorEmphasis;
    k.surroundLowPass = s.rate.surroundLowPass;
    k.shelf = s.rate.shelf;
    k.envelopeInput = s.rate.envelopeInput;
    k.envelopeKeep = s.rate.envelopeKeep;
    k.backSideGain = s.backSideGain;
    k.backRearGain = s.backRearGain;
    k.rotate = s.dimensionIndex != kNeutralDimensionIndex;
    k.rotation = kDimensionTable[s.dimensionIndex];
    k.invertRight = s.rearPolarity == 1;
    k.backSteered = s.backAmount > 0.0;
    k.outputClass = s.outputClass;
    // The shelf stays off while panorama is on.
    k.surroundFilter = s.surroundFilter == 1 && s.panorama != 0 ? int16_t{0} : s.surroundFilter;
    k.delay = s.rate.delay;

    // l - l c, with l within [-1, 1] and c within [0, 1], lies between 0 and
    // l, so its saturation acts only for a gain outside [0, 1].
    const auto withinUnit = [](double c) { return c >= 0.0 && c <= 1.0; };
    k.cancelsSaturate =
        !(withinUnit(s.cancelL) && withinUnit(s.cancelR) && withinUnit(s.cancelC) && withinUnit(s.cancelS));
    // in |x| + keep env, with |x| and env within [-1, 1], stays within
    // [-1, in + keep], and every rate's in + keep rounds to at most 1.
    const auto withinOne = [](double e) { return e >= -1.0 && e <= 1.0; };
    const double in = s.rate.envelopeInput;
    const double keep = s.rate.envelopeKeep;
    k.envelopesSaturate = !(in >= 0.0 && keep >= 0.0 && in + keep <= 1.0 && withinOne(s.envL) && withinOne(s.envR) &&
                            withinOne(s.envC) && withinOne(s.envS));
    // A weight gliding by its step for the block's frames stays within
    // |weight| + frames |step|; with that well inside 1 (the margin covers
    // rounding many times over) its saturation never acts.
    PairBits inside = PairBits{-1, -1};
    for (int i = 0; i < kCoefCount; i += 2) {
        const Pair reach = AbsPair(LoadPair(&s.coef[i])) + kBlockFrames * AbsPair(LoadPair(&s.coefStep[i]));
        inside &= reach <= Both(0.99);  // false for NaN
    }
    k.weightsSaturate = !(inside[0] && inside[1]);
    return k;
}

BlockLanes LoadLanes(const MatrixDecoderState& s)
{
    BlockLanes b;
    b.lowPass = JoinBiquads(s.leftLowPass, s.rightLowPass);
    b.emphasis = JoinBiquads(s.leftEmphasis, s.rightEmphasis);
    b.envLR = Pair{s.envL, s.envR};
    b.envCS = Pair{s.envC, s.envS};
    b.cancelLR = Pair{s.cancelL, s.cancelR};
    b.cancelCS = Pair{s.cancelC, s.cancelS};
    const auto regroup = [](const double* v, Pair* left, Pair* right, Pair& rs) {
        left[0] = Pair{v[0], v[2]};
        right[0] = Pair{v[1], v[3]};
        left[1] = Pair{v[4], v[6]};
        right[1] = Pair{v[5], v[7]};
        rs = LoadPair(&v[8]);
    };
    regroup(s.coef, b.left, b.right, b.rs);
    regroup(s.coefStep, b.leftStep, b.rightStep, b.rsStep);
    b.surroundLowPass = s.surroundLowPass;
    b.shelfSides = JoinOnePoles(s.shelf[0], s.shelf[1]);
    b.shelfBacks = JoinOnePoles(s.shelf[2], s.shelf[3]);
    return b;
}

// Only what changes within a block goes back.
void StoreLanes(const BlockLanes& b, MatrixDecoderState& s)
{
    SplitBiquads(b.lowPass, s.leftLowPass, s.rightLowPass);
    SplitBiquads(b.emphasis, s.leftEmphasis, s.rightEmphasis);
    s.envL = b.envLR[0];
    s.envR = b.envLR[1];
    s.envC = b.envCS[0];
    s.envS = b.envCS[1];
    const double coef[kCoefCount] = {b.left[0][0], b.right[0][0], b.left[0][1], b.right[0][1], b.left[1][0],
                                     b.right[1][0], b.left[1][1], b.right[1][1], b.rs[0], b.rs[1]};
    for (int i = 0; i < kCoefCount; ++i)
        s.coef[i] = coef[i];
    s.surroundLowPass = b.surroundLowPass;
    SplitOnePoles(b.shelfSides, s.shelf[0], s.shelf[1]);
    SplitOnePoles(b.shelfBacks, s.shelf[2], s.shelf[3]);
}

// The whole block is read before anything is written: input and output may
// be the same memory.
void ReadInput(MatrixDecoderState& s, Pair (&frame)[kBlockFrames])
{
    const Pair gain{s.inputGainL, s.inputGainR};
    for (Pair& x : frame) {
        x = SaturatePair(Pair{*s.input[SLOT_L], *s.input[SLOT_R]} * gain);
        s.input[SLOT_L] += s.inputStride[SLOT_L];
        s.input[SLOT_R] += s.inputStride[SLOT_R];
    }
}

// The detectors measure what the current steering leaves over.
void Detect(const BlockConstants& k, BlockLanes& b, Pair x)
{
    const Pair lr = RunBiquadPair(k.detectorEmphasis, b.emphasis, RunBiquadPair(k.detectorLowPass, b.lowPass, x));
    // C = 0.5 l + 0.5 r and S = 0.5 r - 0.5 l, the subtraction as adding the
    // negated term, which is the same operation. Both lie within [-1, 1]
    // because l and r do, so their saturation never acts and is left out.
    const Pair half = 0.5 * lr;
    const Pair cs = half + Pair{half[1], -half[0]};
    Pair lrLeft = lr - lr * b.cancelLR;
    Pair csLeft = cs - cs * b.cancelCS;
    if (k.cancelsSaturate) {
        lrLeft = SaturatePair(lrLeft);
        csLeft = SaturatePair(csLeft);
    }
    b.envLR = k.envelopeInput * AbsPair(lrLeft) + k.envelopeKeep * b.envLR;
    b.envCS = k.envelopeInput * AbsPair(csLeft) + k.envelopeKeep * b.envCS;
    if (k.envelopesSaturate) {
        b.envLR = SaturatePair(b.envLR);
        b.envCS = SaturatePair(b.envCS);
    }
}

// The audio reaches the matrix 5 ms after the detectors saw it. The ring
// holds (L, R) pairs at even positions: every rate's delay is a whole number
// of frames.
Pair DelayAudio(MatrixDecoderState& s, int16_t delay, Pair x)
{
    constexpr int kWrap = kDelayRingSize - 1;
    StorePair(&s.delayRing[(s.delayPos + delay) & kWrap], x);
    const Pair y = LoadPair(&s.delayRing[s.delayPos]);
    s.delayPos = static_cast<int16_t>((s.delayPos + 2) & kWrap);
    return y;
}

// The block's outputs by slot, so that each slot's frames are written in one
// run with its pointer in a register. Only the order of stores into
// different slots changes, which no caller can see.
using BlockOutput = double[SLOT_COUNT][kBlockFrames];

void ApplyMatrix(const BlockConstants& k, BlockLanes& b, Pair x, BlockOutput& out, int n)
{
    const Pair l = Both(x[0]);
    const Pair r = Both(x[1]);
    const Pair lc = l * b.left[0] + r * b.right[0];
    const Pair re = l * b.left[1] + r * b.right[1];
    const Pair rsTerms = x * b.rs;
    const double fSum = rsTerms[0] + rsTerms[1];
    const Pair fronts = SaturatePair(2.0 * lc);
    out[SLOT_L][n] = fronts[0];
    out[SLOT_C][n] = fronts[1];
    out[SLOT_R][n] = Saturate(2.0 * re[0]);
    out[SLOT_LFE][n] = 0.0;
    double e = re[1];
    double f = fSum;
    if (k.outputClass == 6) {
        out[SLOT_LS][n] = Saturate(2.0 * e);
        out[SLOT_RS][n] = Saturate(k.invertRight ? -2.0 * f : 2.0 * f);
        out[SLOT_LB][n] = out[SLOT_RB][n] = 0.0;
    } else {
        Pair sides;
        Pair backs;
        if (k.outputClass == 7) {
            backs = Pair{kMonoBackWeight * (e - f), 0.0};
            sides = Pair{e, k.invertRight ? -f : f};
        } else {
            sides = Pair{e, k.invertRight ? -f : f};
            backs = kBackWeight * sides;
            sides = kSideWeight * sides;
        }
        if (k.backSteered) {
            sides *= k.backSideGain;
            backs *= k.backRearGain;
        }
        const Pair sideOut = SaturatePair(2.0 * sides);
        const Pair backOut = SaturatePair(2.0 * backs);
        out[SLOT_LS][n] = sideOut[0];
        out[SLOT_RS][n] = sideOut[1];
        out[SLOT_LB][n] = backOut[0];
        out[SLOT_RB][n] = backOut[1];
    }
    // Written out so that the weights stay in registers.
    b.left[0] += b.leftStep[0];
    b.left[1] += b.leftStep[1];
    b.right[0] += b.rightStep[0];
    b.right[1] += b.rightStep[1];
    b.rs += b.rsStep;
    if (k.weightsSaturate) {
        for (int i = 0; i < kWeightPairs; ++i) {
            b.left[i] = SaturatePair(b.left[i]);
            b.right[i] = SaturatePair(b.right[i]);
        }
        b.rs = SaturatePair(b.rs);
    }
}

void FilterSurrounds(const BlockConstants& k, BlockLanes& b, BlockOutput& out, int n)
{
    if (k.surroundFilter == 2) {
        out[SLOT_LS][n] = RunBiquad(k.surroundLowPass, b.surroundLowPass, out[SLOT_LS][n]);
        out[SLOT_RS][n] = out[SLOT_LS][n];
        if (k.outputClass >= 7)
            out[SLOT_LB][n] = 0.0;
        if (k.outputClass == 8)
            out[SLOT_RB][n] = 0.0;
    } else if (k.surroundFilter == 1) {
        const Pair sides = RunOnePolePair(k.shelf, b.shelfSides, Pair{out[SLOT_LS][n], out[SLOT_RS][n]});
        const Pair backs = RunOnePolePair(k.shelf, b.shelfBacks, Pair{out[SLOT_LB][n], out[SLOT_RB][n]});
        out[SLOT_LS][n] = sides[0];
        out[SLOT_RS][n] = sides[1];
        out[SLOT_LB][n] = backs[0];
        out[SLOT_RB][n] = backs[1];
    }
}

template <bool kSaturate>
void WriteSlots(MatrixDecoderState& s, const BlockOutput& block)
{
    const double gain = s.outputGain;
    for (int i = 0; i < s.writtenSlotCount; ++i) {
        const int slot = s.writtenSlots[i];
        double* p = s.output[slot];
        const int stride = s.outputStride[slot];
        for (const double v : block[slot]) {
            *p = kSaturate ? Saturate(gain * v) : gain * v;
            p += stride;
        }
        s.output[slot] = p;
    }
}

// Every output lies within [-1, 1], so with a gain of at most 1 their
// products never saturate.
void WriteOutput(MatrixDecoderState& s, const BlockOutput& block)
{
    if (s.outputGain >= -1.0 && s.outputGain <= 1.0)
        WriteSlots<false>(s, block);
    else
        WriteSlots<true>(s, block);
}

}  // namespace

void MatrixDecoder::ProcessBlock()
{
    MatrixDecoderState& s = s_;
    Pair frame[kBlockFrames];
    ReadInput(s, frame);

    const BlockConstants k = LoadConstants(s);
    BlockLanes b = LoadLanes(s);
    BlockOutput block;
    for (int n = 0; n < kBlockFrames; ++n) {
        Pair x = frame[n];
        if (k.rotate)
            x = SaturatePair(k.rotation.c * x + k.rotation.s * Pair{x[1], x[0]});
        Detect(k, b, x);
        x = DelayAudio(s, k.delay, x);

        ApplyMatrix(k, b, x, block, n);
        FilterSurrounds(k, b, block, n);
    }
    StoreLanes(b, s);
    WriteOutput(s, block);
}

}  // namespace upmix
