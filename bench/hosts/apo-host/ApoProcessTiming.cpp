// Per call, OrvaneAPO.dll's APOProcess as the audio engine calls it (created
// through COM, locked with connection descriptors) against the portable
// processing pipeline alone, on the same input with the same settings, at
// 48 kHz with 10 ms periods. The difference is what the DLL adds: the settings
// poll and the COM shell. The poll's zero-time wait is timed alone and
// together with the pipeline, since under Wine it is a round trip to the
// wineserver that also leaves the caches colder for the pipeline. A plain
// timing program run under Wine, since Google Benchmark is not built for
// mingw; it prints medians of many rounds.
#include "core/pipeline/ProcessingPipeline.h"
#include "hosts/apo-host/EffectHostWin32.h"
#include "hosts/apo-host/HostMediaTypeWin32.h"
#include "hosts/apo-host/SettingsChangerWin32.h"
#include "hosts/apo-host/SystemProgramWin32.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kRate = 48000;
constexpr uint32_t kPeriod = 480;
constexpr int kWarmUpCalls = 200;
constexpr int kRounds = 41;
constexpr int kCallsPerRound = 200;

double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class Call>
double NanosecondsPerCall(Call&& call)
{
    const double start = Seconds();
    for (int i = 0; i < kCallsPerRound; ++i)
        call();
    return (Seconds() - start) * 1e9 / kCallsPerRound;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool Time(const char* name, uint32_t channels, uint32_t mask, uint32_t upmixWord)
{
    HostOptions options;
    options.upmixWord = upmixWord;
    std::string error;
    if (!WriteStartSettings(options, error))
        return std::fprintf(stderr, "%s\n", error.c_str()), false;

    std::vector<float> input(kPeriod * channels);
    uint32_t noise = 1;
    for (float& sample : input) {
        noise = noise * 1664525u + 1013904223u;
        sample = 0.25f * static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f;
    }
    std::vector<float> dllOutput(kPeriod * 2), pipelineOutput(kPeriod * 2);

    CEffectHost effect;
    const UNCOMPRESSEDAUDIOFORMAT stream = FloatStreamFormat(channels, mask, kRate);
    if (!effect.Create(error) || !effect.Initialize(error) ||
        !effect.Start(stream, kPeriod, input.data(), dllOutput.data(), error))
        return std::fprintf(stderr, "%s\n", error.c_str()), false;

    CProcessingPipeline pipeline;
    UNCOMPRESSEDAUDIOFORMAT format = stream;
    PipelineSettings settings;
    settings.virtualizerEnabled = true;
    settings.upmixSettings = upmixWord;
    const InputBlock in{input.data(), kPeriod, BlockState::Valid};

    // What the settings poll costs when nothing changed: one wait of no time
    // on an event that is not signalled.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const auto dllCall = [&] { effect.Process(kPeriod, error); };
    const auto pipelineCall = [&] { pipeline.Process(settings, format, 2, in, pipelineOutput.data()); };
    const auto waitCall = [&] { WaitForSingleObject(event, 0); };
    // The DLL's work without its COM shell: the poll's wait, then the pipeline.
    const auto polledCall = [&] {
        waitCall();
        pipelineCall();
    };
    for (int i = 0; i < kWarmUpCalls; ++i) {
        dllCall();
        pipelineCall();
    }
    std::vector<double> dll, alone, wait, polled;
    for (int round = 0; round < kRounds; ++round) {
        // Interleaved, so that a slow stretch of the machine hits all alike.
        dll.push_back(NanosecondsPerCall(dllCall));
        alone.push_back(NanosecondsPerCall(pipelineCall));
        wait.push_back(NanosecondsPerCall(waitCall));
        polled.push_back(NanosecondsPerCall(polledCall));
    }
    CloseHandle(event);
    const double a = Median(dll), b = Median(alone);
    std::printf("%s\n  APOProcess %8.0f ns  pipeline alone %8.0f ns  difference %+7.0f ns (%+.1f%%)  %4.0fx real time\n"
                "  the wait alone %6.0f ns; the wait then the pipeline %8.0f ns\n",
                name, a, b, a - b, 100.0 * (a - b) / b, 1e9 * kPeriod / kRate / a, Median(wait),
                Median(polled));
    return effect.Stop(error);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: apo_process_timing PATH-TO-OrvaneAPO.dll\n");
        return 1;
    }
    DWORD exitCode = 1;
    std::string error;
    if (!RunSystemProgram(L"regsvr32.exe", {L"/s", WideFromUtf8(AbsoluteFolder(Utf8FromWide(argv[1])))}, exitCode, error) ||
        exitCode != 0)
        return std::fprintf(stderr, "cannot register %ls %s\n", argv[1], error.c_str()), 1;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::printf("Per call at 48 kHz, 480-frame periods, switch on; medians of %d rounds of %d calls\n",
                kRounds, kCallsPerRound);
    const bool ok = Time("5.1 through the upmix decoder", 6, 0x3F, 0) &&
                    Time("stereo through the upmix decoder", 2, 0x3, 0) &&
                    Time("7.1 through the virtualizer", 8, 0x63F, 0);
    CoUninitialize();
    return ok ? 0 : 1;
}
