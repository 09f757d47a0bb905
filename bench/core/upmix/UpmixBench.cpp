// Frames per second of the matrix decoder alone and of the upmix mixer,
// stereo at 48 kHz in 480-frame periods, for the movie, music and custom modes;
// and of the mixer in the digital silence after sound, which must cost no more
// than sound; and what a change of format costs the real-time thread.
#include "core/upmix/MatrixDecoder.h"
#include "core/upmix/UpmixMixer.h"
#include "bench/support/RealTimeFactor.h"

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

// Frames per second as items per second, and the real-time factor.
void Report(benchmark::State& state) { ReportRealTimeFactor(state, kPeriod, kRealTimeFramesPerSecond); }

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

struct StereoMixer {
    explicit StereoMixer(uint32_t mode) : word(SettingsWord(mode))
    {
        mixer->AddMixer(std::make_shared<NullMixer>());
        format.dwSamplesPerFrame = 2;
        format.fFramesPerSecond = 48000.0f;
        format.dwChannelMask = 0x3;
    }
    void Play(const float* period)
    {
        mixer->Setup(format, word);
        mixer->Process(2, kPeriod, period, out.data());
    }

    const uint32_t word;
    std::shared_ptr<CUpmixMixer> mixer = std::make_shared<CUpmixMixer>();
    UNCOMPRESSEDAUDIOFORMAT format{};
    std::vector<float> out = std::vector<float>(kPeriod * 2);
};

void BM_Mixer(benchmark::State& state)
{
    const std::vector<float> noise = StereoNoise(kPeriod * 100);
    StereoMixer rig(static_cast<uint32_t>(state.range(0)));
    size_t period = 0;
    for (auto _ : state)
        rig.Play(noise.data() + (period++ % 100) * kPeriod * 2);
    Report(state);
}

// A paused player: one second of sound, then exact zeros, timed once the
// decoder's filters would have decayed into the subnormal range.
void BM_MixerSilenceAfterSound(benchmark::State& state)
{
    const std::vector<float> noise = StereoNoise(kPeriod * 100);
    const std::vector<float> zeros(kPeriod * 2, 0.0f);
    StereoMixer rig(static_cast<uint32_t>(state.range(0)));
    for (size_t period = 0; period < 100; ++period)
        rig.Play(noise.data() + period * kPeriod * 2);
    for (int period = 0; period < 1000; ++period)
        rig.Play(zeros.data());
    for (auto _ : state)
        rig.Play(zeros.data());
    Report(state);
}

// The format's setup on the real-time thread when the stream changes between
// stereo and 5.1 at one rate: the decoder starts over, and its delays are
// cleared as far as that rate uses them.
void BM_FormatChange(benchmark::State& state)
{
    CUpmixMixer mixer;
    UNCOMPRESSEDAUDIOFORMAT stereo{};
    stereo.dwSamplesPerFrame = 2;
    stereo.fFramesPerSecond = static_cast<float>(state.range(0));
    stereo.dwChannelMask = 0x3;
    UNCOMPRESSEDAUDIOFORMAT surround = stereo;
    surround.dwSamplesPerFrame = 6;
    surround.dwChannelMask = 0x3F;
    bool odd = false;
    for (auto _ : state) {
        mixer.Setup(odd ? surround : stereo, SettingsWord(3));
        odd = !odd;
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_FormatChange)->ArgName("rate")->Arg(48000)->Arg(192000);
BENCHMARK(BM_Decoder)->ArgName("mode")->Arg(3)->Arg(2)->Arg(7);
BENCHMARK(BM_Mixer)->ArgName("mode")->Arg(3)->Arg(2)->Arg(7);
BENCHMARK(BM_MixerSilenceAfterSound)->ArgName("mode")->Arg(3)->Arg(2)->Arg(7);
