// The run-time fit of KEMAR's set, whole (reading, targets, the five rates'
// fits and the cue report through the engine) and in its two main steps.
#include "core/hrtf/EngineRender.h"
#include "core/hrtf/HeadFit.h"

#include <benchmark/benchmark.h>

namespace orvane::hrtf {
namespace {

// Times FitHead from the file path to the finished filters, so loading the set is part of every
// iteration.
void BM_FitHead(benchmark::State& state)
{
    for (auto _ : state) {
        HeadFit fit;
        std::string error;
        if (!FitHead(kDefaultKemarPath, {}, fit, error)) {
            // Once SkipWithError is called the loop has to be left explicitly; the error text
            // becomes the benchmark's result.
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(fit.filters);
    }
}
BENCHMARK(BM_FitHead)->Unit(benchmark::kMillisecond)->Iterations(3);

// The set is loaded before the loop, so only the computation of the targets is timed.
void BM_Targets(benchmark::State& state)
{
    const MeasuredSet set = MeasuredSet::Load(kDefaultKemarPath);
    for (auto _ : state) {
        benchmark::DoNotOptimize(TargetsFor(set));
    }
}
BENCHMARK(BM_Targets)->Unit(benchmark::kMillisecond);

// Loading and targets stay outside the timing; what remains is the design step with default
// options.
void BM_DesignAllConfigs(benchmark::State& state)
{
    const Targets targets = TargetsFor(MeasuredSet::Load(kDefaultKemarPath));
    for (auto _ : state) {
        benchmark::DoNotOptimize(DesignAllConfigs(targets, FitOptions{}));
    }
}
BENCHMARK(BM_DesignAllConfigs)->Unit(benchmark::kMillisecond)->Iterations(3);

// Measures the cues of the built-in filter set rather than a fitted one, so no design has to run
// first. The callback renders an impulse for each model and role that MeasureAllRoles asks for,
// and that rendering is part of the measured time.
void BM_CueReport(benchmark::State& state)
{
    const Targets targets = TargetsFor(MeasuredSet::Load(kDefaultKemarPath));
    hb_filter_set set{};
    hb_builtin_filter_set(&set);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeasureAllRoles(targets, [&](const ConfigModel& model, Role role, int frames) {
            return RenderImpulse(set, model.config, role, frames);
        }));
    }
}
BENCHMARK(BM_CueReport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orvane::hrtf
