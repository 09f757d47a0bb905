// Frames per second of every bypass fold and of the fading mixer, on the
// engine's usual 480-frame period.
#include "core/mixer/BypassMixers.h"
#include "core/mixer/FadingMixer.h"
#include "bench/support/RealTimeFactor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr uint32_t kFrames = 480;

// Works for any mixer that is default constructible and has GetInputChannels and Process. The
// buffers follow the mixer's own channel count: six channels need 480 * 6 = 2880 input samples,
// while the output is stereo, 960 samples.
template <class Mixer>
void BM_Bypass(benchmark::State& state)
{
    // One mixer serves the whole run, so its construction is not timed.
    Mixer mixer;
    const uint32_t channels = mixer.GetInputChannels();
    std::vector<float> input(kFrames * channels, 0.25f), output(kFrames * 2);
    for (auto _ : state) {
        mixer.Process(channels, kFrames, input.data(), output.data());
        benchmark::DoNotOptimize(output.data());
    }
    ReportRealTimeFactor(state, kFrames);
}

void BM_Fading(benchmark::State& state)
{
    // Two separate mixers of the same layout, so both accept the same six-channel input block.
    auto from = std::make_shared<CBypass5point1Mixer>();
    auto to = std::make_shared<CBypass5point1Mixer>();
    std::vector<float> input(kFrames * 6, 0.25f), output(kFrames * 2);
    // Kept and restarted for every call, as the processing call does.
    CFadingMixer fade;
    for (auto _ : state) {
        // Start runs inside the timed loop, so every measured Process call is the first one after
        // a Start, and the cost of Start is included in the result.
        fade.Start(24000, 48000, from, to);
        fade.Process(6, kFrames, input.data(), output.data());
        benchmark::DoNotOptimize(output.data());
    }
    ReportRealTimeFactor(state, kFrames);
    state.SetLabel("5.1 to 5.1");
}

}  // namespace

// A bypass mixer is measured only if it has a line here.
BENCHMARK(BM_Bypass<CBypassMonoMixer>);
BENCHMARK(BM_Bypass<CBypassStereoMixer>);
BENCHMARK(BM_Bypass<CBypass2point1Mixer>);
BENCHMARK(BM_Bypass<CBypass3point0Mixer>);
BENCHMARK(BM_Bypass<CBypass3point1Mixer>);
BENCHMARK(BM_Bypass<CBypassQuadMixer>);
BENCHMARK(BM_Bypass<CBypassSurroundMixer>);
BENCHMARK(BM_Bypass<CBypass4point1Mixer>);
BENCHMARK(BM_Bypass<CBypass5point0Mixer>);
BENCHMARK(BM_Bypass<CBypass5point1Mixer>);
BENCHMARK(BM_Bypass<CBypass6point0Mixer>);
BENCHMARK(BM_Bypass<CBypass6point1Mixer>);
BENCHMARK(BM_Bypass<CBypass7point0Mixer>);
BENCHMARK(BM_Bypass<CBypass7point1Mixer>);
BENCHMARK(BM_Fading);
