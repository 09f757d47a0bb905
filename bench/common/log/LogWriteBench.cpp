// What a log call costs the real-time thread when its level is filtered out
// (every trace line of a processing call in normal operation), and what
// formatting a passing line costs.
#include "common/log/LogFormat.h"
#include "common/log/Logger.h"

#include <benchmark/benchmark.h>

namespace {

void BM_FilteredLogWrite(benchmark::State& state)
{
    LogSetLevel(LOG_FATAL);
    int frames = 480;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frames);
        LogWrite(LOG_TRACE, "OrvaneAPOLFX", 321, &frames, L"--> COrvaneAPOLFX::APOProcess %u frames", frames);
    }
}
BENCHMARK(BM_FilteredLogWrite);

void BM_FormatTypicalLine(benchmark::State& state)
{
    wchar_t line[1024];
    int frames = 480;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frames);
        LogFormat(line, 1024, L"%04d-%02d-%02d %02d:%02d:%02d.%03d %08p (%S:%d): ", 2026, 12, 18, 14, 7, 9, 42,
                  &frames, "OrvaneAPOLFX", 321);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_FormatTypicalLine);

}  // namespace
