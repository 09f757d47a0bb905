// The vectors of the decoder's block kernel: four doubles (two SSE2
// registers, or one AVX register) and two, with the saturation of the
// decoder's arithmetic. Internal linkage, like everything the kernel files
// share: each is built for its own instruction set.
#pragma once

#include "core/upmix/FixedPoint.h"

#include <immintrin.h>

#include <cstdint>

// The four-lane vectors never cross a boundary another file sees, so the
// baseline build's note on how they would be passed is moot.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace upmix {
namespace {

using Quad = double __attribute__((vector_size(32)));
using Duo = double __attribute__((vector_size(16)));
using QuadBits = int64_t __attribute__((vector_size(32)));
using DuoBits = int64_t __attribute__((vector_size(16)));

#define UPMIX_INLINE inline __attribute__((always_inline))

UPMIX_INLINE Duo Low(Quad q) { return __builtin_shufflevector(q, q, 0, 1); }
UPMIX_INLINE Duo High(Quad q) { return __builtin_shufflevector(q, q, 2, 3); }
UPMIX_INLINE Quad Join(Duo a, Duo b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3); }

// Saturate in every lane; exactly 1.0 and NaN pass. The lower clamp is
// maxpd, whose rule (the second operand unless the first is greater) is
// exactly x < -1.0 ? -1.0 : x.
UPMIX_INLINE Duo ClampBelow(Duo x) { return _mm_max_pd(Duo{-1.0, -1.0}, x); }
UPMIX_INLINE Duo Sat(Duo x) { return ClampBelow(x > 1.0 ? Duo{} + kFractionMax : x); }

// Without AVX in halves: the compiler would test a four-lane comparison one
// lane at a time.
UPMIX_INLINE Quad Sat(Quad x)
{
#ifdef __AVX__
    return _mm256_max_pd(Quad{} - 1.0, x > 1.0 ? Quad{} + kFractionMax : x);
#else
    return Join(Sat(Low(x)), Sat(High(x)));
#endif
}

UPMIX_INLINE Quad Abs(Quad x)
{
    return reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(x) & (QuadBits{} + INT64_MAX));
}

UPMIX_INLINE Duo Abs(Duo x) { return reinterpret_cast<Duo>(reinterpret_cast<DuoBits>(x) & (DuoBits{} + INT64_MAX)); }

// (l, r) to (r, l) in each frame.
UPMIX_INLINE Quad SwapChannels(Quad q) { return __builtin_shufflevector(q, q, 1, 0, 3, 2); }

// Whether every lane lies within [low, high] (false for NaN).
UPMIX_INLINE bool AllWithin(Duo v, double low, double high)
{
    return _mm_movemask_pd(reinterpret_cast<Duo>((v >= low) & (v <= high))) == 3;
}

UPMIX_INLINE bool AllWithin(Quad v, double low, double high)
{
#ifdef __AVX__
    return _mm256_movemask_pd(reinterpret_cast<Quad>((v >= low) & (v <= high))) == 0xF;
#else
    return AllWithin(Low(v), low, high) && AllWithin(High(v), low, high);
#endif
}

UPMIX_INLINE Quad LoadQuad(const double* p)
{
    Quad v;
    __builtin_memcpy(&v, p, sizeof(v));
    return v;
}

UPMIX_INLINE void StoreQuad(double* p, Quad v) { __builtin_memcpy(p, &v, sizeof(v)); }

}  // namespace
}  // namespace upmix
