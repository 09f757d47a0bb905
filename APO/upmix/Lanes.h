// Two doubles handled as one value, for the left/right (and center/surround)
// chains of the decoder that run the same arithmetic side by side. Every lane
// goes through exactly the operations of the one-channel code in the same
// order, so the results are bit-identical; only the instruction count falls.
// Every target we build has SSE2 (x86-64, and i686 built with -msse2); the
// arithmetic is written with GCC's vector operators, the lower clamp with
// maxpd, whose rule (the second operand unless the first is greater) is
// exactly Saturate's.
#pragma once

#include "APO/upmix/Filters.h"
#include "APO/upmix/FixedPoint.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace upmix {

using Pair = __m128d;
using PairBits = int64_t __attribute__((vector_size(16)));

inline Pair Both(double x) { return Pair{x, x}; }

inline Pair LoadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void StorePair(double* p, Pair v) { std::memcpy(p, &v, sizeof(v)); }

// Saturate in both lanes, branch-free: the same thresholds, and exactly 1.0
// and NaN pass as well.
inline Pair SaturatePair(Pair x)
{
    x = x > Both(1.0) ? Both(kFractionMax) : x;
    return _mm_max_pd(Both(-1.0), x);  // x < -1.0 ? -1.0 : x
}

// fabs in both lanes: clears the sign bits.
inline Pair AbsPair(Pair x)
{
    constexpr int64_t kMagnitude = INT64_MAX;
    return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(x) & PairBits{kMagnitude, kMagnitude});
}

struct BiquadPair {
    Pair y1, y2, x1, x2;
};

inline BiquadPair JoinBiquads(const BiquadState& a, const BiquadState& b)
{
    return {Pair{a.y1, b.y1}, Pair{a.y2, b.y2}, Pair{a.x1, b.x1}, Pair{a.x2, b.x2}};
}

inline void SplitBiquads(const BiquadPair& p, BiquadState& a, BiquadState& b)
{
    a = {p.y1[0], p.y2[0], p.x1[0], p.x2[0]};
    b = {p.y1[1], p.y2[1], p.x1[1], p.x2[1]};
}

// RunBiquad in both lanes with shared coefficients.
inline Pair RunBiquadPair(const BiquadCoefficients& c, BiquadPair& s, Pair x)
{
    const Pair y = SaturatePair(c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

struct OnePolePair {
    Pair y1, x1;
};

inline OnePolePair JoinOnePoles(const OnePoleState& a, const OnePoleState& b)
{
    return {Pair{a.y1, b.y1}, Pair{a.x1, b.x1}};
}

inline void SplitOnePoles(const OnePolePair& p, OnePoleState& a, OnePoleState& b)
{
    a = {p.y1[0], p.x1[0]};
    b = {p.y1[1], p.x1[1]};
}

// The one-pole shelf, y = sat(b0 x - a1 y[n-1] + b1 x[n-1]), in both lanes
// with shared coefficients.
inline Pair RunOnePolePair(const OnePoleCoefficients& c, OnePolePair& s, Pair x)
{
    const Pair y = SaturatePair(c.b0 * x - c.a1 * s.y1 + c.b1 * s.x1);
    s.x1 = x;
    s.y1 = y;
    return y;
}

// Two neighbouring floats as doubles, each 0 unless finite (FiniteOrZero's
// bit test: an exponent of all ones is an infinity or a NaN).
inline Pair FinitePairFromFloats(const float* p)
{
    const __m128 x = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    const __m128i nonFinite = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(x), exponent), exponent);
    return _mm_cvtps_pd(_mm_andnot_ps(_mm_castsi128_ps(nonFinite), x));
}

// static_cast<float> of each value, two at a time; `count` a multiple of 4.
inline void ConvertToFloats(const double* in, float* out, size_t count)
{
    for (size_t i = 0; i < count; i += 4) {
        const __m128 low = _mm_cvtpd_ps(LoadPair(in + i));
        const __m128 high = _mm_cvtpd_ps(LoadPair(in + i + 2));
        _mm_storeu_ps(out + i, _mm_movelh_ps(low, high));
    }
}

}  // namespace upmix
