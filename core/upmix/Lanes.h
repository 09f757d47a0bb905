// Two doubles handled as one value: the steering's paired controls and
// gains, its two curves, and the mixer's conversions. Every lane goes
// through exactly the operations of the one-lane arithmetic in the same
// order, so the results are bit-identical. Every target we build has SSE2
// (x86-64, and i686 built with -msse2).
#pragma once

#include "core/upmix/KernelVectors.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace upmix {

// Internal linkage: the decoder's kernel files include this with different
// instruction sets, and no copy built for one may stand in for another.
namespace {

using Pair = __m128d;
using PairBits = int64_t __attribute__((vector_size(16)));
using PairUnsigned = uint64_t __attribute__((vector_size(16)));

inline Pair Both(double x) { return Pair{x, x}; }

inline Pair LoadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void StorePair(double* p, Pair v) { std::memcpy(p, &v, sizeof(v)); }

inline Pair Select(PairBits condition, Pair whenSet, Pair otherwise)
{
    return reinterpret_cast<Pair>((reinterpret_cast<PairBits>(whenSet) & condition) |
                                  (reinterpret_cast<PairBits>(otherwise) & ~condition));
}

// 2 to the power n (|n| < 1000) in each lane, the exponent field built
// directly as TimesPowerOfTwo does.
inline Pair PowerOfTwo(PairBits n) { return reinterpret_cast<Pair>((PairBits{1023, 1023} + n) << 52); }

// A whole double 0 <= v < 2^52 as an integer, exactly.
inline PairBits WholeToBits(Pair v)
{
    return reinterpret_cast<PairBits>(v + Both(0x1p52)) - PairBits{0x4330000000000000, 0x4330000000000000};
}

// Exp2Scaled in both lanes, branch-free, with the same operations on every
// value that the one-lane form computes.
inline Pair Exp2ScaledPair(Pair x)
{
    const Pair y = 16.0 * x;
    Pair halvings = _mm_cvtepi32_pd(_mm_cvttpd_epi32(-y));
    halvings = Select(halvings + y >= 0.0, halvings - 1.0, halvings);
    const Pair r = halvings + y;  // in [-1, 0)
    const Pair p = Sat((0.6715729 * r + 0.999969 + 0.1715729 * r * r) * PowerOfTwo(-WholeToBits(halvings)));
    return Select(x <= -1.0, Both(kFractionMin), Select(x >= 0.0, Both(kFractionMax), p));
}

// Log2Scaled in both lanes, branch-free. Below 0.5 (binary exponent below -1)
// x is doubled into [0.5, 1) by setting its exponent.
inline Pair Log2ScaledPair(Pair x)
{
    const PairUnsigned bits = reinterpret_cast<PairUnsigned>(x);
    const PairBits biased = reinterpret_cast<PairBits>((bits >> 52) & PairUnsigned{0x7FF, 0x7FF});
    const PairBits doublings = (PairBits{1022, 1022} - biased) & (x < 0.5);
    const Pair d = reinterpret_cast<Pair>(doublings + PairBits{0x4330000000000000, 0x4330000000000000}) - Both(0x1p52);
    const Pair scaled = x * PowerOfTwo(doublings);
    const Pair p = Sat(0.25 * (0.99642469 * scaled + (-0.6654749) + (-0.3309498) * scaled * scaled) -
                                0.0625 * d);
    return Select(x >= kFractionMax, Both(0.0), Select(x <= kFractionMin, Both(-1.0), p));
}

// Two neighbouring floats as doubles, each 0 unless finite (FiniteOrZero's
// bit test: an exponent of all ones is an infinity or a NaN). The floats are
// only 4-byte aligned, so they are loaded by a load made for any alignment.
inline Pair FinitePairFromFloats(const float* p)
{
    const __m128 x = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    const __m128i nonFinite = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(x), exponent), exponent);
    return _mm_cvtps_pd(_mm_andnot_ps(_mm_castsi128_ps(nonFinite), x));
}

// static_cast<float> of each value, two at a time; `count` a multiple of 4.
inline void ConvertToFloats(const double* in, float* out, size_t count)
{
#pragma GCC unroll 4
    for (size_t i = 0; i < count; i += 4) {
        const __m128 low = _mm_cvtpd_ps(LoadPair(in + i));
        const __m128 high = _mm_cvtpd_ps(LoadPair(in + i + 2));
        _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
    }
}

}  // namespace
}  // namespace upmix
