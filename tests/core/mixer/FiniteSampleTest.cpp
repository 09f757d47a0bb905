#include "core/mixer/FiniteSample.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

TEST(FiniteOrZero, PassesEveryFiniteValueAndZeroesTheRest)
{
    // Finite values pass bit for bit, the sign of zero and subnormals too.
    for (float x : {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN})
        EXPECT_TRUE(SameBits(FiniteOrZero(x), x)) << x;
    for (float x : {INFINITY, -INFINITY, std::nanf(""), -std::nanf("")})
        EXPECT_TRUE(SameBits(FiniteOrZero(x), 0.0f)) << x;
    // A signalling NaN pattern and one with a full mantissa.
    for (uint32_t bits : {0x7F800001u, 0xFFFFFFFFu}) {
        float x;
        std::memcpy(&x, &bits, sizeof(x));
        EXPECT_TRUE(SameBits(FiniteOrZero(x), 0.0f)) << std::hex << bits;
    }
}

}  // namespace
