// The decoder's blocks: the audio path of each 8-frame block (input gains,
// dimension rotation, detectors, the audio delay, the gliding matrix,
// surround filters, output), then the steering law after it.
//
// Included by one source file per instruction set, which names the entry
// point UPMIX_BLOCK_KERNEL and chooses the target: the four-lane vectors below
// become two SSE2 registers or one AVX register. Everything here has internal
// linkage, so that no function compiled for the wider set can stand in for
// the baseline one at link time.
//
// Where frames do not depend on each other, a lane holds one frame (or one
// channel of one frame); where they do (the filters, the envelopes, the
// glide), the block runs frame by frame with the channels in lanes. Either
// way each value goes through the operations of the one-sample arithmetic in
// their order, so the results are bit-identical whatever the lane width.
#include "APO/upmix/KernelVectors.h"
#include "APO/upmix/Lanes.h"
#include "APO/upmix/MatrixDecoder.h"
#include "APO/upmix/MatrixDecoderSteering.inl"

#include <cstdint>
#include <cstring>

namespace upmix {

namespace {

// Share of a surround-side signal for the single back channel.
constexpr double kMonoBackWeight = 0.51582216507231;
// Split of each surround between its side and back channel.
constexpr double kBackWeight = 0.74989420933246;
constexpr double kSideWeight = 0.81752303794365;

// Two interleaved channels through one biquad each, 8 frames as 4 quads of
// (left, right, left, right). The input terms need no earlier output, so they
// are summed for all frames first; the feedback terms follow frame by frame,
// subtracted in the order of the one-sample form.
UPMIX_INLINE void RunBiquads(const BiquadCoefficients& c, BiquadState& left, BiquadState& right, const Quad (&x)[4],
                             Quad (&y)[4])
{
    Quad before = {left.x2, right.x2, left.x1, right.x1};  // the two frames before x[0]
    Quad inputTerms[4];
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        const Quad previous = __builtin_shufflevector(before, x[k], 2, 3, 4, 5);
        inputTerms[k] = c.b0 * x[k] + c.b1 * previous + c.b2 * before;
        before = x[k];
    }
    Duo y1 = {left.y1, right.y1};
    Duo y2 = {left.y2, right.y2};
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        const Duo a = Sat(Low(inputTerms[k]) - c.a1 * y1 - c.a2 * y2);
        const Duo b = Sat(High(inputTerms[k]) - c.a1 * a - c.a2 * y1);
        y2 = a;
        y1 = b;
        y[k] = Join(a, b);
    }
    left = {y1[0], y2[0], x[3][2], x[3][0]};
    right = {y1[1], y2[1], x[3][3], x[3][1]};
}

// The detectors measure what the current steering leaves over, and their
// envelopes follow frame by frame as one quad (l, r, c, s).
UPMIX_INLINE void Detect(MatrixDecoderState& s, const Quad (&lr)[4], bool cancelsSaturate, bool envelopesSaturate)
{
    const Quad cancelLR = {s.cancelL, s.cancelR, s.cancelL, s.cancelR};
    const Quad cancelCS = {s.cancelC, s.cancelS, s.cancelC, s.cancelS};
    const double in = s.rate.envelopeInput;
    const double keep = s.rate.envelopeKeep;
    const QuadBits negateRight = {0, INT64_MIN, 0, INT64_MIN};
    Quad env = {s.envL, s.envR, s.envC, s.envS};
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        // C = 0.5 l + 0.5 r and S = 0.5 r + (-0.5 l), which is 0.5 r - 0.5 l.
        // Both lie within [-1, 1] because l and r do, so their saturation
        // never acts and is left out.
        const Quad half = 0.5 * lr[k];
        const Quad cs = half + reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(SwapChannels(half)) ^ negateRight);
        Quad lrLeft = lr[k] - lr[k] * cancelLR;
        Quad csLeft = cs - cs * cancelCS;
        if (cancelsSaturate) {
            lrLeft = Sat(lrLeft);
            csLeft = Sat(csLeft);
        }
        const Quad lrIn = in * Abs(lrLeft);
        const Quad csIn = in * Abs(csLeft);
        env = __builtin_shufflevector(lrIn, csIn, 0, 1, 4, 5) + keep * env;
        if (envelopesSaturate)
            env = Sat(env);
        env = __builtin_shufflevector(lrIn, csIn, 2, 3, 6, 7) + keep * env;
        if (envelopesSaturate)
            env = Sat(env);
    }
    s.envL = env[0];
    s.envR = env[1];
    s.envC = env[2];
    s.envS = env[3];
}

// The audio reaches the matrix 5 ms after the detectors saw it. The ring
// holds (L, R) pairs at even positions; every rate's delay is a whole number
// of frames and longer than a block, so the block's reads and writes never
// meet. A block that would cross the ring's end goes pair by pair.
UPMIX_INLINE void DelayAudio(MatrixDecoderState& s, Quad (&x)[4])
{
    constexpr int kWrap = kDelayRingSize - 1;
    constexpr int kBlockValues = 2 * kBlockFrames;
    const int pos = s.delayPos;
    const int write = (pos + s.rate.delay) & kWrap;
    double* const ring = s.delayRing;
    if (pos + kBlockValues <= kDelayRingSize && write + kBlockValues <= kDelayRingSize) {
#pragma GCC unroll 8
        for (int k = 0; k < 4; ++k) {
            std::memcpy(&ring[write + 4 * k], &x[k], sizeof(Quad));
            std::memcpy(&x[k], &ring[pos + 4 * k], sizeof(Quad));
        }
    } else {
#pragma GCC unroll 8
        for (int i = 0; i < kBlockValues; i += 2) {
            Quad& q = x[i / 4];
            const Duo in = i % 4 ? High(q) : Low(q);
            Duo out;
            std::memcpy(&ring[(write + i) & kWrap], &in, sizeof(Duo));
            std::memcpy(&out, &ring[(pos + i) & kWrap], sizeof(Duo));
            q = i % 4 ? Join(Low(q), out) : Join(out, High(q));
        }
    }
    s.delayPos = static_cast<int16_t>((pos + kBlockValues) & kWrap);
}

// What the matrix stage reads for a whole block.
struct MatrixConstants {
    bool weightsSaturate;
    QuadBits invertRight;  // sign of the right surround in lanes 1 and 3
    Quad sideBackWeights;  // class 8's split of each surround, else 1
    Quad backGains;        // (side, side, rear, rear) while steered, else 1
};

MatrixConstants LoadMatrixConstants(const MatrixDecoderState& s)
{
    MatrixConstants k;
    const int64_t sign = s.rearPolarity == 1 ? INT64_MIN : 0;
    k.invertRight = QuadBits{0, sign, 0, sign};
    k.sideBackWeights = s.outputClass == 8 ? Quad{kSideWeight, kSideWeight, kBackWeight, kBackWeight}
                                           : Quad{1.0, 1.0, 1.0, 1.0};
    // Only classes 7 and 8 steer the back channels; x 1 changes nothing.
    k.backGains = s.backAmount > 0.0 && s.outputClass != 6
                      ? Quad{s.backSideGain, s.backSideGain, s.backRearGain, s.backRearGain}
                      : Quad{1.0, 1.0, 1.0, 1.0};
    // A weight gliding by its step for the block's frames stays within
    // |weight| + frames |step|; with that well inside 1 (the margin covers
    // rounding many times over) its saturation never acts.
    const auto inside = [](auto c, auto step) { return AllWithin(Abs(c) + kBlockFrames * Abs(step), 0.0, 0.99); };
    k.weightsSaturate = !(inside(LoadQuad(&s.coef[0]), LoadQuad(&s.coefStep[0])) &&
                          inside(LoadQuad(&s.coef[4]), LoadQuad(&s.coefStep[4])) &&
                          inside(LoadPair(&s.coef[8]), LoadPair(&s.coefStep[8])));
    return k;
}

// The matrix weights as two quads of (L, R, C, Ls) weights, of the left and
// of the right input, and the Rs pair.
struct Weights {
    Quad left, right;
    Duo rs;
};

UPMIX_INLINE void SplitWeights(const double* v, Weights& w)
{
    Quad first, second;
    std::memcpy(&first, v, sizeof(first));
    std::memcpy(&second, v + 4, sizeof(second));
    w.left = __builtin_shufflevector(first, second, 0, 4, 2, 6);   // c0 c4 c2 c6
    w.right = __builtin_shufflevector(first, second, 1, 5, 3, 7);  // c1 c5 c3 c7
    std::memcpy(&w.rs, v + 8, sizeof(w.rs));
}

UPMIX_INLINE void JoinWeights(const Weights& w, double* v)
{
    const Quad first = __builtin_shufflevector(w.left, w.right, 0, 4, 2, 6);
    const Quad second = __builtin_shufflevector(w.left, w.right, 1, 5, 3, 7);
    std::memcpy(v, &first, sizeof(first));
    std::memcpy(v + 4, &second, sizeof(second));
    std::memcpy(v + 8, &w.rs, sizeof(w.rs));
}

// The block's outputs by frame: (L, R, C, unused) and (Ls, Rs, Lb, Rb).
struct BlockOutput {
    Quad fronts[kBlockFrames];
    Quad surrounds[kBlockFrames];
};

// The gliding matrix over the block, for one output class (6: no back
// channels, 7: Lb only, 8: Lb and Rb).
template <int kClass>
void RunMatrix(MatrixDecoderState& s, const Quad (&x)[4], BlockOutput& out)
{
    const MatrixConstants k = LoadMatrixConstants(s);
    Weights w, step;
    SplitWeights(s.coef, w);
    SplitWeights(s.coefStep, step);
#pragma GCC unroll 8
    for (int n = 0; n < kBlockFrames; ++n) {
        const Duo lr = n % 2 ? High(x[n / 2]) : Low(x[n / 2]);
        const Quad sums = lr[0] * w.left + lr[1] * w.right;  // L, R, C, and E for the surrounds
        const Duo rsTerms = lr * w.rs;
        const double e = sums[3];
        const double f = rsTerms[0] + rsTerms[1];
        out.fronts[n] = Sat(2.0 * sums);

        // (Ls, Rs, Lb, Rb) before the doubling; the polarity turns the
        // right surround only after the single back channel took its share.
        const Quad sides = reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(Quad{e, f, e, f}) ^ k.invertRight);
        Quad surround;
        if (kClass == 6)
            surround = Quad{sides[0], sides[1], 0.0, 0.0};
        else if (kClass == 7)
            surround = Quad{sides[0], sides[1], kMonoBackWeight * (e - f), 0.0} * k.backGains;
        else
            surround = sides * k.sideBackWeights * k.backGains;
        out.surrounds[n] = Sat(2.0 * surround);

        w.left += step.left;
        w.right += step.right;
        w.rs += step.rs;
        if (k.weightsSaturate) {
            w.left = Sat(w.left);
            w.right = Sat(w.right);
            w.rs = Sat(w.rs);
        }
    }
    JoinWeights(w, s.coef);
}

// Mode 0's mono surround: Ls through the 7 kHz low-pass, y = sat(b0 x +
// b1 x1 + b2 x2 - a1 y1 - a2 y2), and the same in Rs; no back channels.
void LowPassSurround(MatrixDecoderState& s, BlockOutput& out)
{
    const BiquadCoefficients c = s.rate.surroundLowPass;
    BiquadState st = s.surroundLowPass;
#pragma GCC unroll 8
    for (Quad& q : out.surrounds) {
        const double x = q[0];
        const double y = Saturate(c.b0 * x + c.b1 * st.x1 + c.b2 * st.x2 - c.a1 * st.y1 - c.a2 * st.y2);
        st = BiquadState{y, st.y1, x, st.x1};
        q = Quad{y, y, 0.0, 0.0};
    }
    s.surroundLowPass = st;
}

// The four surround channels through the shelf: y = sat(b0 x - a1 y1 + b1 x1).
void ShelveSurrounds(MatrixDecoderState& s, BlockOutput& out)
{
    const OnePoleCoefficients c = s.rate.shelf;
    Quad y1 = {s.shelf[0].y1, s.shelf[1].y1, s.shelf[2].y1, s.shelf[3].y1};
    Quad x1 = {s.shelf[0].x1, s.shelf[1].x1, s.shelf[2].x1, s.shelf[3].x1};
#pragma GCC unroll 8
    for (Quad& q : out.surrounds) {
        const Quad y = Sat(c.b0 * q - c.a1 * y1 + c.b1 * x1);
        x1 = q;
        y1 = y;
        q = y;
    }
    for (int i = 0; i < 4; ++i)
        s.shelf[i] = OnePoleState{y1[i], x1[i]};
}

// sat(gain v) on every output. Every output lies within [-1, 1], so with a
// gain of at most 1 the products never saturate, and a gain of exactly 1
// leaves them as they are.
void ApplyOutputGain(const MatrixDecoderState& s, BlockOutput& out)
{
    const double gain = s.outputGain;
    if (gain == 1.0)
        return;
    const bool saturates = !(gain >= -1.0 && gain <= 1.0);
#pragma GCC unroll 8
    for (int n = 0; n < kBlockFrames; ++n) {
        out.fronts[n] = gain * out.fronts[n];
        out.surrounds[n] = gain * out.surrounds[n];
        if (saturates) {
            out.fronts[n] = Sat(out.fronts[n]);
            out.surrounds[n] = Sat(out.surrounds[n]);
        }
    }
}

// Only the order of stores into different slots differs from slot by slot,
// which no caller can see. The common layout, all seven slots one stride
// apart, keeps its seven pointers in registers.
void WriteOutput(MatrixDecoderState& s, const BlockOutput& out)
{
    if (s.uniformOutput) {
        const int stride = s.outputStride[SLOT_L];
        double* const l = s.output[SLOT_L];
        double* const c = s.output[SLOT_C];
        double* const r = s.output[SLOT_R];
        double* const ls = s.output[SLOT_LS];
        double* const rs = s.output[SLOT_RS];
        double* const lb = s.output[SLOT_LB];
        double* const rb = s.output[SLOT_RB];
#pragma GCC unroll 8
        for (int n = 0; n < kBlockFrames; ++n) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(n) * stride;
            l[at] = out.fronts[n][0];
            r[at] = out.fronts[n][1];
            c[at] = out.fronts[n][2];
            ls[at] = out.surrounds[n][0];
            rs[at] = out.surrounds[n][1];
            lb[at] = out.surrounds[n][2];
            rb[at] = out.surrounds[n][3];
        }
        const ptrdiff_t advance = static_cast<ptrdiff_t>(kBlockFrames) * stride;
        s.output[SLOT_L] = l + advance;
        s.output[SLOT_C] = c + advance;
        s.output[SLOT_R] = r + advance;
        s.output[SLOT_LS] = ls + advance;
        s.output[SLOT_RS] = rs + advance;
        s.output[SLOT_LB] = lb + advance;
        s.output[SLOT_RB] = rb + advance;
        return;
    }
    // Each slot's lane: fronts 0..3, surrounds 4..7 (LFE is never written).
    constexpr int kLane[SLOT_COUNT] = {0, 2, 1, 4, 5, -1, 6, 7};
    for (int i = 0; i < s.writtenSlotCount; ++i) {
        const int slot = s.writtenSlots[i];
        const int lane = kLane[slot];
        const Quad* const from = lane < 4 ? out.fronts : out.surrounds;
        double* p = s.output[slot];
        for (int n = 0; n < kBlockFrames; ++n, p += s.outputStride[slot])
            *p = from[n][lane % 4];
        s.output[slot] = p;
    }
}

void ProcessBlock(MatrixDecoderState& s)
{
    // The whole block is read before anything is written: input and output
    // may be the same memory.
    const double* inL = s.input[SLOT_L];
    const double* inR = s.input[SLOT_R];
    const int strideL = s.inputStride[SLOT_L];
    const int strideR = s.inputStride[SLOT_R];
    const Quad gain = {s.inputGainL, s.inputGainR, s.inputGainL, s.inputGainR};
    Quad x[4];
#pragma GCC unroll 8
    for (int k = 0; k < 4; ++k) {
        x[k] = Sat(Quad{inL[0], inR[0], inL[strideL], inR[strideR]} * gain);
        inL += 2 * strideL;
        inR += 2 * strideR;
    }
    s.input[SLOT_L] = inL;
    s.input[SLOT_R] = inR;

    if (s.dimensionIndex != kNeutralDimensionIndex) {
        const DimensionRotation rotation = kDimensionTable[s.dimensionIndex];
#pragma GCC unroll 8
        for (Quad& q : x)
            q = Sat(rotation.c * q + rotation.s * SwapChannels(q));
    }

    // l - l c, with l within [-1, 1] and c within [0, 1], lies between 0 and
    // l, so its saturation acts only for a gain outside [0, 1]. in |x| + keep
    // env, with |x| and env within [-1, 1], stays within [-1, in + keep], and
    // every rate's in + keep rounds to at most 1.
    const bool cancelsSaturate = !AllWithin(Quad{s.cancelL, s.cancelR, s.cancelC, s.cancelS}, 0.0, 1.0);
    const double in = s.rate.envelopeInput;
    const double keep = s.rate.envelopeKeep;
    const bool envelopesSaturate =
        !(in >= 0.0 && keep >= 0.0 && in + keep <= 1.0 && AllWithin(Quad{s.envL, s.envR, s.envC, s.envS}, -1.0, 1.0));

    Quad lowPassed[4], emphasised[4];
    RunBiquads(s.rate.detectorLowPass, s.leftLowPass, s.rightLowPass, x, lowPassed);
    RunBiquads(s.rate.detectorEmphasis, s.leftEmphasis, s.rightEmphasis, lowPassed, emphasised);
    Detect(s, emphasised, cancelsSaturate, envelopesSaturate);

    DelayAudio(s, x);

    BlockOutput out;
    if (s.outputClass == 6)
        RunMatrix<6>(s, x, out);
    else if (s.outputClass == 7)
        RunMatrix<7>(s, x, out);
    else
        RunMatrix<8>(s, x, out);
    // The shelf stays off while panorama is on.
    if (s.surroundFilter == 2)
        LowPassSurround(s, out);
    else if (s.surroundFilter == 1 && s.panorama == 0)
        ShelveSurrounds(s, out);
    ApplyOutputGain(s, out);
    WriteOutput(s, out);
}

}  // namespace

void UPMIX_BLOCK_KERNEL(MatrixDecoderState& s, int blocks)
{
    for (int block = 0; block < blocks; ++block) {
        ProcessBlock(s);
        UpdateSteering(s);
    }
}

}  // namespace upmix
