// Keeps subnormal numbers out of every engine's state for the length of one
// call. Long decaying tails (filters, envelopes, reverberation) fed with exact
// zeros shrink into the subnormal range, where each operation costs the CPU
// tens of times more: a paused game would cost more than a playing one.
// Flush-to-zero and denormals-are-zero make those values 0 instead.
//
// The audio engine's thread is not ours, so the mode is set for the call and
// the caller's mode restored on the way out. Nested guards are harmless.
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

class CFlushDenormals {
public:
    // Real-time: two register moves, no call into the runtime.
    CFlushDenormals() noexcept
    {
#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
#elif defined(__aarch64__)
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
        const uint64_t flushed = saved_ | kFlushToZeroA64;
        __asm__ __volatile__("msr fpcr, %0" : : "r"(flushed));
#endif
    }

    ~CFlushDenormals()
    {
#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
        _mm_setcsr(saved_);
#elif defined(__aarch64__)
        __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
#endif
    }

    CFlushDenormals(const CFlushDenormals&) = delete;
    CFlushDenormals& operator=(const CFlushDenormals&) = delete;

private:
#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
    static constexpr unsigned kFlushToZero = 0x8000;       // MXCSR.FTZ
    static constexpr unsigned kDenormalsAreZero = 0x0040;  // MXCSR.DAZ
    unsigned saved_ = 0;
#elif defined(__aarch64__)
    static constexpr uint64_t kFlushToZeroA64 = uint64_t{1} << 24;  // FPCR.FZ
    uint64_t saved_ = 0;
#endif
};
