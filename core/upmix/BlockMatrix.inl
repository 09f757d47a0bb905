// The second half of a block: the gliding matrix over the delayed audio, the
// surround filters and the output. Part of the block kernel (BlockKernel.inl),
// and built with it for each instruction set.
#pragma once

#include "core/upmix/KernelVectors.h"
#include "core/upmix/Lanes.h"
#include "core/upmix/MatrixDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace upmix {

namespace {

// Share of a surround-side signal for the single back channel.
constexpr double kMonoBackWeight = 0.51582216507231;
// Split of each surround between its side and back channel.
constexpr double kBackWeight = 0.74989420933246;
constexpr double kSideWeight = 0.81752303794365;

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

}  // namespace
}  // namespace upmix
