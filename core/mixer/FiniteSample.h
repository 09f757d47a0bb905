// Stops a NaN or an infinity at the edge of a mixer, before it can reach a
// filter or an envelope that would carry it on for as long as the stream
// plays.
#pragma once

#include <cstdint>
#include <cstring>

// Real-time. False for an infinity or a NaN (exponent bits all ones), read
// from the bit pattern like FiniteOrZero.
inline bool IsFinite(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// Real-time. x when it is finite, else 0. Reads the bit pattern (exponent
// bits all ones means infinity or NaN), so that the test holds whatever the
// compiler's floating-point options and needs no library call.
inline float FiniteOrZero(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : x;
}
