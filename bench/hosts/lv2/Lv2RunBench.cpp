// The plugin's run() against the processing call it wraps, per plugin and
// block size: what the channel buffers and the controls cost on top.
#include "core/pipeline/ProcessingPipeline.h"
#include "bench/support/RealTimeFactor.h"
#include "hosts/lv2/ControlSettings.h"
#include "hosts/lv2/HeadphonePlugin.h"
#include "hosts/lv2/PluginPorts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace orvane::lv2;

constexpr double kRate = 48000.0;

std::vector<float> Noise(size_t count)
{
    std::vector<float> samples(count);
    uint32_t state = 1;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = 0.1f * static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
    }
    return samples;
}

void PipelineCall(benchmark::State& state, size_t pluginIndex)
{
    const PluginInfo& plugin = Plugins()[pluginIndex];
    const auto frames = static_cast<uint32_t>(state.range(0));
    CProcessingPipeline pipeline;
    UNCOMPRESSEDAUDIOFORMAT format{{}, plugin.inputChannels, 4, 32, static_cast<float>(kRate), plugin.channelMask};
    PipelineSettings settings;
    settings.virtualizerEnabled = true;
    settings.upmixSettings = kBuiltInUpmixWord;
    std::vector<float> input = Noise(static_cast<size_t>(frames) * plugin.inputChannels);
    std::vector<float> output(static_cast<size_t>(frames) * 2);
    const InputBlock in{input.data(), frames, BlockState::Valid};
    pipeline.Process(settings, format, 2, in, output.data());
    for (auto _ : state) {
        pipeline.Process(settings, format, 2, in, output.data());
        benchmark::DoNotOptimize(output.data());
    }
    ReportRealTimeFactor(state, frames, kRate);
}

void PluginRun(benchmark::State& state, size_t pluginIndex)
{
    const PluginInfo& plugin = Plugins()[pluginIndex];
    const auto frames = static_cast<uint32_t>(state.range(0));
    CreateFailure failure;
    auto instance = CHeadphonePlugin::Create(plugin, kRate, frames, failure);
    if (!instance) {
        state.SkipWithError("no instance");
        return;
    }
    // The same samples as the pipeline's interleaved input.
    const std::vector<float> interleaved = Noise(static_cast<size_t>(frames) * plugin.inputChannels);
    std::vector<std::vector<float>> inputs(plugin.inputChannels, std::vector<float>(frames));
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < plugin.inputChannels; ++c)
            inputs[c][i] = interleaved[static_cast<size_t>(i) * plugin.inputChannels + c];
    std::vector<std::vector<float>> outputs(2, std::vector<float>(frames));
    std::vector<float> controls(plugin.controlCount);
    for (uint32_t c = 0; c < plugin.inputChannels; ++c)
        instance->ConnectPort(c, inputs[c].data());
    for (uint32_t c = 0; c < 2; ++c)
        instance->ConnectPort(plugin.OutputPort(c), outputs[c].data());
    for (uint32_t c = 0; c < plugin.controlCount; ++c) {
        const auto control = static_cast<Control>(c);
        controls[c] = DescribePort(plugin, plugin.ControlPort(control)).defaultValue;
        instance->ConnectPort(plugin.ControlPort(control), &controls[c]);
    }
    instance->Activate();
    instance->Run(frames);
    for (auto _ : state) {
        instance->Run(frames);
        benchmark::DoNotOptimize(outputs[0].data());
    }
    ReportRealTimeFactor(state, frames, kRate);
}

// The fastest of the repetitions is the figure least disturbed by whatever
// else the machine runs; compare it with --benchmark_repetitions=N.
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

#define RUN_PAIR(name, index)                                                                              \
    BENCHMARK_CAPTURE(PipelineCall, name, index)->Arg(64)->Arg(256)->Arg(1024)->ComputeStatistics("min", Fastest); \
    BENCHMARK_CAPTURE(PluginRun, name, index)->Arg(64)->Arg(256)->Arg(1024)->ComputeStatistics("min", Fastest)

RUN_PAIR(stereo, 0);
RUN_PAIR(surround51, 1);
RUN_PAIR(surround71, 2);

}  // namespace
