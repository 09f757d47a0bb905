// The vectors of the decoder's block kernel: four doubles (two SSE2
// registers, or one AVX register) and two, with the saturation of the
// decoder's arithmetic. Internal linkage, like everything the kernel files
// share: each is built for its own instruction set.
#pragma once

#include "APO/upmix/FixedPoint.h"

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

// Saturate in every lane; exactly 1.0 and NaN pass. The lower clamp is
// maxpd, whose rule (the second operand unless the first is greater) is
// exactly x < -1.0 ? -1.0 : x.
UPMIX_INLINE Duo ClampBelow(Duo x) { return _mm_max_pd(Duo{-1.0, -1.0}, x); }
UPMIX_INLINE Quad ClampBelow(Quad x)
{
#ifdef __AVX__
    return _mm256_max_pd(Quad{} - 1.0, x);
#else
    const Duo low = ClampBelow(__builtin_shufflevector(x, x, 0, 1));
    const Duo high = ClampBelow(__builtin_shufflevector(x, x, 2, 3));
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
#endif
}

template <class V>
UPMIX_INLINE V Sat(V x)
{
    return ClampBelow(x > 1.0 ? V{} + kFractionMax : x);
}

UPMIX_INLINE Quad Abs(Quad x)
{
    return reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(x) & (QuadBits{} + INT64_MAX));
}

UPMIX_INLINE Duo Abs(Duo x) { return reinterpret_cast<Duo>(reinterpret_cast<DuoBits>(x) & (DuoBits{} + INT64_MAX)); }

UPMIX_INLINE Duo Low(Quad q) { return __builtin_shufflevector(q, q, 0, 1); }
UPMIX_INLINE Duo High(Quad q) { return __builtin_shufflevector(q, q, 2, 3); }
UPMIX_INLINE Quad Join(Duo a, Duo b) { return __builtin_shufflevector(a, b, 0, 1, 2, 3); }
// (l, r) to (r, l) in each frame.
UPMIX_INLINE Quad SwapChannels(Quad q) { return __builtin_shufflevector(q, q, 1, 0, 3, 2); }

UPMIX_INLINE bool AllSet(QuadBits m)
{
#ifdef __AVX__
    return _mm256_movemask_pd(reinterpret_cast<Quad>(m)) == 0xF;
#else
    const Quad q = reinterpret_cast<Quad>(m);
    return (_mm_movemask_pd(__builtin_shufflevector(q, q, 0, 1)) &
            _mm_movemask_pd(__builtin_shufflevector(q, q, 2, 3))) == 3;
#endif
}

UPMIX_INLINE bool AllSet(DuoBits m) { return _mm_movemask_pd(reinterpret_cast<Duo>(m)) == 3; }

inline bool WithinUnit(Quad v) { return AllSet((v >= 0.0) & (v <= 1.0)); }
inline bool WithinOne(Quad v) { return AllSet((v >= -1.0) & (v <= 1.0)); }

UPMIX_INLINE Quad LoadQuad(const double* p)
{
    Quad v;
    __builtin_memcpy(&v, p, sizeof(v));
    return v;
}

UPMIX_INLINE void StoreQuad(double* p, Quad v) { __builtin_memcpy(p, &v, sizeof(v)); }

}  // namespace
}  // namespace upmix
