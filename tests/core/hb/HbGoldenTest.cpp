// Pins the exact output of the engine: the native and both Windows builds
// must compute the same bits, and these constants are the same in all of them.
// The hashes cover the designed FIR taps too: when hb_fir_taps.cpp is
// regenerated, both constants of every configuration are re-pinned from the
// values this test prints (after checking the new taps in a listening test).
#include "core/hb/hb_fir_taps.h"
#include "tests/core/hb/HbTestEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

uint64_t Fnv1a(const void* data, size_t bytes, uint64_t hash = 0xcbf29ce484222325ull)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t TapsHash(int config)
{
    switch (config) {
    case 0: return Fnv1a(hb_fir_taps_config0, sizeof hb_fir_taps_config0);
    case 1: return Fnv1a(hb_fir_taps_config1, sizeof hb_fir_taps_config1);
    case 2: return Fnv1a(hb_fir_taps_config2, sizeof hb_fir_taps_config2);
    case 16: return Fnv1a(hb_fir_taps_config16, sizeof hb_fir_taps_config16);
    default: return Fnv1a(hb_fir_taps_config17, sizeof hb_fir_taps_config17);
    }
}

// Seven channels of noise for 20000 frames (several passes of the wrap point
// through every stretch), in calls of 480 frames, then a change to five and
// to two channels.
uint64_t RenderHash(int config)
{
    HbTestEngine e(config, 7);
    uint64_t hash = 0xcbf29ce484222325ull;
    uint32_t seed = 1;
    for (int channels : {7, 5, 2}) {
        hb_set(&e.state, HB_PARAM_CHANNELS, channels);
        for (int call = 0; call < (channels == 7 ? 42 : 8); ++call) {
            const std::vector<float> in = HbNoise(static_cast<size_t>(channels) * 480, seed++, 0.9f);
            const std::vector<float> out = e.Render(in, 480);
            hash = Fnv1a(out.data(), out.size() * sizeof(float), hash);
        }
    }
    return hash;
}

TEST(HbGolden, EveryConfigurationRendersThePinnedBits)
{
    const struct {
        int config;
        uint64_t taps;
        uint64_t output;
    } pinned[] = {
        {0, 0x7326cd439dab0d13ull, 0xde5e636a269ca9e0ull},
        {1, 0xe09c896857d31d05ull, 0x17ba1697effa7e77ull},
        {2, 0xf2ba8cb60d3eb646ull, 0xc69d5365dc2ec5b1ull},
        {16, 0x149396eb1eb2bb53ull, 0xeeedc693ad1eb4d3ull},
        {17, 0xd34c073bbfc779c1ull, 0x1442ea6c84414706ull},
    };
    for (const auto& p : pinned) {
        const uint64_t taps = TapsHash(p.config);
        const uint64_t output = RenderHash(p.config);
        EXPECT_TRUE(taps == p.taps && output == p.output)
            << std::hex << "configuration " << std::dec << p.config << std::hex << ": taps 0x" << taps
            << "ull, output 0x" << output << "ull";
    }
}

}  // namespace
