// The decoder's blocks: the audio path of each 8-frame block (input gains,
// dimension rotation, detectors, the audio delay, the gliding matrix,
// surround filters, output; the matrix half in BlockMatrix.inl), then the
// steering law after it (MatrixDecoderSteering.inl).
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
#include "core/upmix/BlockMatrix.inl"
#include "core/upmix/KernelVectors.h"
#include "core/upmix/MatrixDecoder.h"
#include "core/upmix/MatrixDecoderSteering.inl"

#include <cstdint>
#include <cstring>

namespace upmix {

namespace {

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
