// Frames per second of the hb engine for every configuration and channel
// count, of each instruction set's build, and of the virtualizer mixer, on the
// audio engine's usual 480-frame period; each with its real-time factor.
#include "core/hb/VirtualizerMixer.h"
#include "core/hb/hb.h"
#include "core/hb/hb_filter_set.h"
#include "core/hb/hb_render.h"
#include "bench/support/RealTimeFactor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kFrames = 480;

double RateOf(int config)
{
    switch (config) {
    case 1: return 44100.0;
    case 2: return 32000.0;
    case 16: return 96000.0;
    case 17: return 88200.0;
    default: return 48000.0;
    }
}

std::vector<float> Noise(size_t count)
{
    std::vector<float> v(count);
    uint32_t x = 1;
    for (float& s : v) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

struct Engine {
    std::vector<unsigned char> record = std::vector<unsigned char>(static_cast<size_t>(hb_state_size()));
    std::vector<float> buffer = std::vector<float>(static_cast<size_t>(hb_buffer_size()) / sizeof(float));
    hb_state* state = reinterpret_cast<hb_state*>(record.data());

    Engine(int config, int channels)
    {
        hb_init(state, buffer.data());
        hb_set(state, HB_PARAM_CONFIG, config);
        hb_set(state, HB_PARAM_CHANNELS, channels);
        hb_apply_request(state);
    }
};

void BM_HbProcess(benchmark::State& state)
{
    const int config = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    Engine e(config, channels);
    const std::vector<float> input = Noise(static_cast<size_t>(kFrames) * channels + 1);
    std::vector<float> output(2 * kFrames);
    for (auto _ : state) {
        hb_process(e.state, input.data(), output.data(), kFrames);
        benchmark::DoNotOptimize(output.data());
    }
    ReportRealTimeFactor(state, kFrames, RateOf(config));
}

void Configurations(benchmark::internal::Benchmark* b)
{
    for (int config : {0, 1, 2, 16, 17})
        for (int channels : {1, 2, 5, 7})
            b->Args({config, channels});
    b->ArgNames({"config", "channels"});
}

BENCHMARK(BM_HbProcess)->Apply(Configurations);

// The two builds of the rendering side by side: 48 kHz, seven channels.
template <void (*Render)(hb_state&, const float*, float*, int)>
void BM_HbInstructionSet(benchmark::State& state)
{
    Engine e(0, 7);
    const std::vector<float> input = Noise(7 * kFrames);
    std::vector<float> output(2 * kFrames);
    for (auto _ : state) {
        Render(*e.state, input.data(), output.data(), kFrames);
        benchmark::DoNotOptimize(output.data());
    }
    ReportRealTimeFactor(state, kFrames);
}

BENCHMARK(BM_HbInstructionSet<hb_render_sse2>)->Name("BM_HbInstructionSet/SSE2");
#if HB_HAVE_AVX
void BM_HbAvx(benchmark::State& state)
{
    if (!hb_avx_usable()) {
        state.SkipWithError("no AVX on this processor");
        return;
    }
    BM_HbInstructionSet<hb_render_avx>(state);
}
BENCHMARK(BM_HbAvx)->Name("BM_HbInstructionSet/AVX");
#endif

// The mixer at 48 kHz: rearrangement and engine. `silent` plays zeros after
// one second of noise and 20 s of zeros, when the reverberation would have
// decayed into subnormal numbers had they not been flushed; it must cost no
// more than sound.
void BM_VirtualizerMixer(benchmark::State& state)
{
    const uint32_t channels = static_cast<uint32_t>(state.range(0));
    const uint32_t mask = static_cast<uint32_t>(state.range(1));
    const bool silent = state.range(2) != 0;
    const UNCOMPRESSEDAUDIOFORMAT format = {{}, channels, 4, 32, 48000.0f, mask};
    CVirtualizerMixer mixer;
    const std::vector<float> noise = Noise(size_t{channels} * kFrames);
    const std::vector<float> zeros(size_t{channels} * kFrames);
    std::vector<float> output(2 * kFrames);
    auto play = [&](const std::vector<float>& input) {
        mixer.Setup(format);
        mixer.Process(channels, kFrames, input.data(), output.data());
    };
    if (silent) {
        for (int call = 0; call < 100; ++call)
            play(noise);
        for (int call = 0; call < 2000; ++call)
            play(zeros);
    }
    for (auto _ : state) {
        play(silent ? zeros : noise);
        benchmark::DoNotOptimize(output.data());
    }
    ReportRealTimeFactor(state, kFrames);
}

BENCHMARK(BM_VirtualizerMixer)
    ->ArgNames({"channels", "mask", "silent"})
    ->Args({2, 0x3, 0})
    ->Args({6, 0x3F, 0})
    ->Args({8, 0xFF, 0})
    ->Args({8, 0xFF, 1});

// A change of filters while 5.1 plays at 48 kHz: the period that fades over
// (10 ms, one whole period: both engines render it) against a steady one, and
// the building of the records on the control side.
void BM_VirtualizerMixerFilterChange(benchmark::State& state)
{
    const bool fading = state.range(0) != 0;
    const UNCOMPRESSEDAUDIOFORMAT format = {{}, 6, 4, 32, 48000.0f, 0x3F};
    CVirtualizerMixer mixer;
    hb_filter_set sets[2];
    hb_builtin_filter_set(&sets[0]);
    sets[1] = sets[0];
    for (float& tap : sets[1].taps[0])
        tap *= 0.5f;
    const std::vector<float> noise = Noise(6 * kFrames);
    std::vector<float> output(2 * kFrames);
    mixer.Setup(format);
    mixer.Process(6, kFrames, noise.data(), output.data());
    int next = 0;
    for (auto _ : state) {
        if (fading) {
            state.PauseTiming();
            mixer.SetFilters(sets[next ^= 1]);
            state.ResumeTiming();
        }
        mixer.Process(6, kFrames, noise.data(), output.data());
        benchmark::DoNotOptimize(output.data());
    }
    ReportRealTimeFactor(state, kFrames);
}

BENCHMARK(BM_VirtualizerMixerFilterChange)->ArgNames({"fading"})->Arg(0)->Arg(1);

void BM_HbBuildTable(benchmark::State& state)
{
    hb_filter_set set;
    hb_builtin_filter_set(&set);
    hb_filter_table table;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hb_build_table(set, &table));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_HbBuildTable);

}  // namespace
