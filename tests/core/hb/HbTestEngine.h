// One engine instance with its own state and buffer, for the engine tests.
#pragma once

#include "core/hb/hb.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct HbTestEngine {
    hb_state state{};
    std::vector<float> buffer = std::vector<float>(hb_buffer_size() / sizeof(float));

    HbTestEngine() { hb_init(&state, buffer.data()); }

    HbTestEngine(int config, int channels) : HbTestEngine()
    {
        hb_set(&state, HB_PARAM_CONFIG, config);
        hb_set(&state, HB_PARAM_CHANNELS, channels);
        hb_apply_request(&state);
    }

    // Renders the frames of `input` (interleaved at the active channel count)
    // and returns the interleaved ear signals.
    std::vector<float> Render(const std::vector<float>& input, int frames)
    {
        std::vector<float> out(2 * static_cast<std::size_t>(frames));
        hb_process(&state, input.data(), out.data(), frames);
        return out;
    }

    std::vector<float> RenderSilence(int frames)
    {
        return Render(std::vector<float>(static_cast<std::size_t>(frames) * 7 + 1), frames);
    }
};

// The filled configurations with their line delays.
struct HbConfigCase {
    int config;
    int d1;
};
inline const HbConfigCase kHbConfigs[] = {{0, 599}, {1, 550}, {2, 399}, {16, 1199}, {17, 1102}};

// A reproducible full-scale-ish test signal.
inline std::vector<float> HbNoise(std::size_t count, uint32_t seed, float scale = 0.5f)
{
    std::vector<float> v(count);
    uint32_t x = seed;
    for (float& s : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s = scale * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}
