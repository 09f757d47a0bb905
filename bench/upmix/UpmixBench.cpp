// Frames per second of the matrix decoder alone and of the upmix mixer,
// stereo at 48 kHz in 480-frame periods, for the movie, music and custom modes.
#include "APO/upmix/MatrixDecoder.h"
#include "APO/upmix/UpmixMixer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kPeriod = 480;
constexpr double kRealTimeFramesPerSecond = 48000.0;

// Mode in the top nibble; settings present; the mixer's other defaults.
uint32_t SettingsWord(uint32_t mode) { return (mode << 28) | 0x07390041u | (mode == 7 ? 0x20u : 0u); }

std::vector<float> StereoNoise(size_t frames)
{
    std::vector<float> v(frames * 2);
    uint32_t s = 1;
    for (size_t i = 0; i < v.size(); ++i) {
        s = s * 1664525u + 1013904223u;
        // Mostly correlated, so that the steering keeps moving.
        v[i] = static_cast<float>((s >> 8) / 16777216.0 - 0.5) * (i % 2 ? 0.6f : 0.9f);
    }
    return v;
}

class NullMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t, uint32_t, const float* input, float*) override { benchmark::DoNotOptimize(input[0]); }
    uint32_t GetInputChannels() override { return 8; }
    uint32_t GetOutputChannels() override { return 2; }
};

void Report(benchmark::State& state)
{
    const double frames = static_cast<double>(state.iterations()) * kPeriod;
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(frames / kRealTimeFramesPerSecond, benchmark::Counter::kIsRate);
}

void BM_Decoder(benchmark::State& state)
{
    using namespace upmix;
    const uint32_t mode = static_cast<uint32_t>(state.range(0));
    const std::vector<float> noise = StereoNoise(kPeriod * 100);
    std::vector<double> work(kPeriod * 8);
    const double* in[SLOT_COUNT];
    double* out[SLOT_COUNT];
    int16_t strides[SLOT_COUNT];
    constexpr int kPositions[SLOT_COUNT] = {0, 2, 1, 6, 7, 3, 4, 5};
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        in[slot] = out[slot] = work.data() + kPositions[slot];
        strides[slot] = 8;
    }
    MatrixDecoderConfig config{in, strides, out, strides,
                               static_cast<uint16_t>(9 | 16 | (mode << 5) | (2 << 12)),
                               static_cast<uint16_t>(0x0730 | (mode == 7 ? 0x2 : 0)), kPeriod / 8, 1.0};
    auto decoder = std::make_unique<MatrixDecoder>();
    DecoderResult result;
    size_t period = 0;
    for (auto _ : state) {
        const float* src = noise.data() + (period++ % 100) * kPeriod * 2;
        for (uint32_t k = 0; k < kPeriod; ++k) {
            work[8 * k] = src[2 * k];
            work[8 * k + 1] = src[2 * k + 1];
        }
        decoder->Execute(DecoderCommand{DECODER_PROCESS, &config}, result);
        benchmark::DoNotOptimize(work.data());
    }
    Report(state);
}

void BM_Mixer(benchmark::State& state)
{
    const uint32_t mode = static_cast<uint32_t>(state.range(0));
    const std::vector<float> noise = StereoNoise(kPeriod * 100);
    std::vector<float> out(kPeriod * 2);
    auto mixer = std::make_shared<CUpmixMixer>();
    mixer->AddMixer(std::make_shared<NullMixer>());
    UNCOMPRESSEDAUDIOFORMAT format{};
    format.dwSamplesPerFrame = 2;
    format.fFramesPerSecond = 48000.0f;
    format.dwChannelMask = 0x3;
    size_t period = 0;
    for (auto _ : state) {
        mixer->Setup(format, SettingsWord(mode));
        mixer->Process(2, kPeriod, noise.data() + (period++ % 100) * kPeriod * 2, out.data());
    }
    Report(state);
}

}  // namespace

BENCHMARK(BM_Decoder)->ArgName("mode")->Arg(3)->Arg(2)->Arg(7);
BENCHMARK(BM_Mixer)->ArgName("mode")->Arg(3)->Arg(2)->Arg(7);
