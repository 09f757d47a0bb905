// Vectors of floats, each lane one frame, and the few operations on them that
// the engine's rendering and the virtualizer mixer share. Every lane gets
// exactly what a scalar operation would give it.
//
// Everything here has internal linkage: the rendering is compiled once per
// instruction set, and no build's copy of a helper may stand in for another's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

typedef float f4 __attribute__((vector_size(16)));
typedef int32_t i4 __attribute__((vector_size(16)));

template <typename V>
inline V hb_load(const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
inline void hb_store(float* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename V>
inline V hb_splat(float x)
{
    V v;
    for (unsigned i = 0; i < sizeof(V) / sizeof(float); ++i)
        v[i] = x;
    return v;
}

// a < b ? a : b, lane by lane (b when either is a NaN), in one instruction
// where there is one.
template <typename V>
inline V hb_min(V a, V b)
{
#if defined(__AVX__)
    if constexpr (sizeof(V) == 32)
        return __builtin_ia32_minps256(a, b);
#endif
#if defined(__SSE__)
    if constexpr (sizeof(V) == 16)
        return __builtin_ia32_minps(a, b);
#endif
    return a < b ? a : b;
}

// a > b ? a : b, lane by lane (b when either is a NaN).
template <typename V>
inline V hb_max(V a, V b)
{
#if defined(__AVX__)
    if constexpr (sizeof(V) == 32)
        return __builtin_ia32_maxps256(a, b);
#endif
#if defined(__SSE__)
    if constexpr (sizeof(V) == 16)
        return __builtin_ia32_maxps(a, b);
#endif
    return a > b ? a : b;
}

// Rows to columns: lane k of the results is row k.
inline void hb_transpose(f4& a, f4& b, f4& c, f4& d)
{
    const f4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const f4 ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const f4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const f4 cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// The first 4 * Halves floats of four frames `stride` floats apart as one
// vector per position, lane f from frame f. Each frame is read whole, 4 *
// Halves floats from its start, whatever its own width.
template <int Halves>
inline void hb_load_frames(const float* first, size_t stride, f4* rows)
{
#pragma GCC unroll 2
    for (int half = 0; half < Halves; ++half) {
        f4* v = rows + 4 * half;
#pragma GCC unroll 4
        for (size_t f = 0; f < 4; ++f)
            v[f] = hb_load<f4>(first + f * stride + 4 * half);
        hb_transpose(v[0], v[1], v[2], v[3]);
    }
}

}  // namespace
