// The figure a listener cares about beside frames per second: how many times
// faster than the stream the code runs on one core.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

// Call after the timed loop; `framesPerIteration` frames of a stream at
// `sampleRate` frames per second were processed in every iteration.
inline void ReportRealTimeFactor(benchmark::State& state, int64_t framesPerIteration,
                                 double sampleRate = 48000.0)
{
    const int64_t frames = state.iterations() * framesPerIteration;
    state.SetItemsProcessed(frames);
    // Seconds of audio per second of CPU: a rate counter divides by the time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(frames) / sampleRate, benchmark::Counter::kIsRate);
}
