// The layout a stream that arrives without a channel mask is taken to have.
#pragma once

#include <cstdint>

// By channel count: 1 mono, 2 stereo, 3 2.1, 4 quad, 5 4.1, 6 5.1, 7 6.1,
// 8 7.1; 0 (no layout) for any other count.
constexpr uint32_t RepairedChannelMask(uint32_t channels)
{
    constexpr uint32_t kByCount[] = {0, 0x4, 0x3, 0xB, 0x33, 0x3B, 0x3F, 0x70F, 0xFF};
    return channels < sizeof kByCount / sizeof kByCount[0] ? kByCount[channels] : 0;
}
