// Frames per second of the whole processing call, per path and layout, at
// 48 kHz with 10 ms periods; and per path, digital zeros after a second of
// sound, which must cost no more than the sound (no state may decay into
// subnormal numbers).
#include "core/pipeline/ProcessingPipeline.h"
#include "bench/support/RealTimeFactor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kPeriod = 480;
constexpr int kPeriodsPerSecond = 100;

enum class Path { Bypass, Virtualizer, UpmixVirtualizer, Crossfade };
enum class Signal { Sound, ZerosAfterSound };

void ProcessingCall(benchmark::State& state, Path path, uint32_t channels, uint32_t mask,
                    Signal signal)
{
    CProcessingPipeline pipeline;
    UNCOMPRESSEDAUDIOFORMAT format{{}, channels, 4, 32, 48000.0f, mask};
    PipelineSettings settings;
    settings.virtualizerEnabled = path != Path::Bypass;
    settings.upmixSettings = path == Path::Virtualizer ? 0x37390043u : 0u;
    std::vector<float> input(kPeriod * channels);
    uint32_t noise = 1;
    for (float& sample : input) {
        noise = noise * 1664525u + 1013904223u;
        sample = 0.25f * static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f;
    }
    std::vector<float> output(kPeriod * 2);
    const InputBlock in{input.data(), kPeriod, BlockState::Valid};
    // A switch flipped on every call keeps every call inside a crossfade.
    const auto play = [&] {
        if (path == Path::Crossfade)
            settings.virtualizerEnabled = !settings.virtualizerEnabled;
        pipeline.Process(settings, format, 2, in, output.data());
    };
    play();
    if (signal == Signal::ZerosAfterSound) {
        for (int period = 0; period < kPeriodsPerSecond; ++period)
            play();
        input.assign(input.size(), 0.0f);
    }

    for (auto _ : state) {
        play();
        benchmark::DoNotOptimize(output.data());
    }
    ReportRealTimeFactor(state, kPeriod);
}

#define PIPELINE_BENCH(path, name, channels, mask)                                           \
    BENCHMARK_CAPTURE(ProcessingCall, path##_##name, Path::path, channels, mask, Signal::Sound)
#define PIPELINE_ZEROS_BENCH(path, name, channels, mask)                                     \
    BENCHMARK_CAPTURE(ProcessingCall, path##_##name##_zeros, Path::path, channels, mask,    \
                      Signal::ZerosAfterSound)

PIPELINE_BENCH(Bypass, stereo, 2, 0x3);
PIPELINE_BENCH(Bypass, 5_1, 6, 0x3F);
PIPELINE_BENCH(Bypass, 7_1, 8, 0x63F);
PIPELINE_BENCH(Virtualizer, stereo, 2, 0x3);
PIPELINE_BENCH(Virtualizer, 5_1, 6, 0x3F);
PIPELINE_BENCH(Virtualizer, 7_1, 8, 0x63F);
PIPELINE_BENCH(UpmixVirtualizer, stereo, 2, 0x3);
PIPELINE_BENCH(UpmixVirtualizer, 5_1, 6, 0x3F);
// 7.1 cannot be decoded: this path plays the virtualizer alone.
PIPELINE_BENCH(UpmixVirtualizer, 7_1, 8, 0x63F);
PIPELINE_BENCH(Crossfade, stereo, 2, 0x3);
PIPELINE_BENCH(Crossfade, 5_1, 6, 0x3F);
PIPELINE_BENCH(Crossfade, 7_1, 8, 0x63F);

PIPELINE_ZEROS_BENCH(Bypass, stereo, 2, 0x3);
PIPELINE_ZEROS_BENCH(Virtualizer, stereo, 2, 0x3);
PIPELINE_ZEROS_BENCH(Virtualizer, 5_1, 6, 0x3F);
PIPELINE_ZEROS_BENCH(UpmixVirtualizer, stereo, 2, 0x3);
PIPELINE_ZEROS_BENCH(UpmixVirtualizer, 5_1, 6, 0x3F);
PIPELINE_ZEROS_BENCH(Crossfade, stereo, 2, 0x3);
PIPELINE_ZEROS_BENCH(Crossfade, 5_1, 6, 0x3F);

}  // namespace
