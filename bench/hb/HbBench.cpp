// Frames per second of the hb engine for every configuration and channel
// count, on the audio engine's usual 480-frame period. The real-time factor is
// frames per second divided by the configuration's sample rate.
#include "APO/hb/hb.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kFrames = 480;

void BM_HbProcess(benchmark::State& state)
{
    const int config = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    std::vector<unsigned char> record(static_cast<size_t>(hb_state_size()));
    std::vector<float> buffer(static_cast<size_t>(hb_buffer_size()) / sizeof(float));
    hb_state* hb = reinterpret_cast<hb_state*>(record.data());
    hb_init(hb, buffer.data());
    hb_set(hb, HB_PARAM_CONFIG, config);
    hb_set(hb, HB_PARAM_CHANNELS, channels);

    std::vector<float> input(static_cast<size_t>(kFrames) * channels + 1), output(2 * kFrames);
    uint32_t x = 1;
    for (float& s : input) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
    }
    for (auto _ : state) {
        hb_process(hb, input.data(), output.data(), kFrames);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel("items = frames");
}

void Configurations(benchmark::internal::Benchmark* b)
{
    for (int config : {0, 1, 2, 16, 17})
        for (int channels : {1, 2, 5, 7})
            b->Args({config, channels});
    b->ArgNames({"config", "channels"});
}

BENCHMARK(BM_HbProcess)->Apply(Configurations);

}  // namespace
