// Runs one named processing path for a given number of frames, in 480-frame
// periods at 48 kHz, through the public interfaces only. Its set-up costs the
// same whatever the frame count, so the difference between the instruction
// counts of two runs divided by the difference of their frame counts is the
// path's cost per frame.
//
//   path_probe PATH FRAMES
//
// PATH: hb-7ch; upmix-movie, upmix-music, upmix-custom (the upmix mixer
// alone); call-PATH-LAYOUT for the whole processing call, with PATH one of
// bypass, virtualizer, upmix, crossfade and LAYOUT one of stereo, 5.1, 7.1;
// with "-zeros" after it, digital zeros counted after a second of sound.
#include "core/pipeline/ProcessingPipeline.h"
#include "core/hb/hb.h"
#include "core/upmix/UpmixMixer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPeriod = 480;
constexpr uint32_t kNoisePeriods = 16;

// Quiet noise of `channels` channels, the same at every run.
std::vector<float> Noise(uint32_t channels)
{
    std::vector<float> samples(static_cast<size_t>(kPeriod) * kNoisePeriods * channels);
    uint32_t state = 1;
    for (float& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = 0.25f * static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
    }
    return samples;
}

// Calls `period(input, frames)` over `frames` frames of `signal` (Noise's
// size), repeated.
template <class Period>
void RunPeriods(const std::vector<float>& signal, uint32_t channels, uint64_t frames, Period period)
{
    for (uint64_t done = 0, index = 0; done < frames; ++index) {
        const uint32_t n = frames - done < kPeriod ? static_cast<uint32_t>(frames - done) : kPeriod;
        period(signal.data() + (index % kNoisePeriods) * kPeriod * channels, n);
        done += n;
    }
}

bool RunEngine(uint64_t frames)
{
    constexpr int kChannels = 7;
    std::vector<unsigned char> record(static_cast<size_t>(hb_state_size()));
    std::vector<float> buffer(static_cast<size_t>(hb_buffer_size()) / sizeof(float));
    hb_state* hb = reinterpret_cast<hb_state*>(record.data());
    hb_init(hb, buffer.data());
    hb_set(hb, HB_PARAM_CONFIG, 0);
    hb_set(hb, HB_PARAM_CHANNELS, kChannels);
    std::vector<float> out(2 * kPeriod);
    RunPeriods(Noise(kChannels), kChannels, frames, [&](const float* in, uint32_t n) {
        hb_process(hb, in, out.data(), static_cast<int>(n));
    });
    return true;
}

// Stands in for the virtualizer behind the upmix mixer, so that only the
// mixer is counted.
class CDiscardingMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t, uint32_t, const float*, float*) override {}
    uint32_t GetInputChannels() override { return CUpmixMixer::kOutputChannels; }
    uint32_t GetOutputChannels() override { return 2; }
};

bool RunUpmixMixer(const std::string& mode, uint64_t frames)
{
    uint32_t code;
    if (mode == "movie")
        code = 3;
    else if (mode == "music")
        code = 2;
    else if (mode == "custom")
        code = 7;
    else
        return false;
    // The mode in the top nibble, settings present, the mixer's other defaults.
    const uint32_t word = (code << 28) | 0x07390041u | (code == 7 ? 0x20u : 0u);
    auto mixer = std::make_shared<CUpmixMixer>();
    mixer->AddMixer(std::make_shared<CDiscardingMixer>());
    UNCOMPRESSEDAUDIOFORMAT format{{}, 2, 4, 32, 48000.0f, 0x3};
    std::vector<float> out(2 * kPeriod);
    RunPeriods(Noise(2), 2, frames, [&](const float* in, uint32_t n) {
        mixer->Setup(format, word);
        mixer->Process(2, n, in, out.data());
    });
    return true;
}

bool RunCall(const std::string& path, std::string layout, uint64_t frames)
{
    const std::string zerosSuffix = "-zeros";
    const bool zeros = layout.size() > zerosSuffix.size() &&
                       layout.compare(layout.size() - zerosSuffix.size(), zerosSuffix.size(), zerosSuffix) == 0;
    if (zeros)
        layout.resize(layout.size() - zerosSuffix.size());
    uint32_t channels;
    uint32_t mask;
    if (layout == "stereo") {
        channels = 2;
        mask = 0x3;
    } else if (layout == "5.1") {
        channels = 6;
        mask = 0x3F;
    } else if (layout == "7.1") {
        channels = 8;
        mask = 0x63F;
    } else {
        return false;
    }
    PipelineSettings settings;
    if (path == "bypass") {
        settings.virtualizerEnabled = false;
    } else if (path == "virtualizer") {
        settings.virtualizerEnabled = true;
        settings.upmixSettings = 0x37390043u;  // upmix disabled
    } else if (path == "upmix" || path == "crossfade") {
        settings.virtualizerEnabled = true;
    } else {
        return false;
    }
    const bool toggle = path == "crossfade";
    CProcessingPipeline pipeline;
    UNCOMPRESSEDAUDIOFORMAT format{{}, channels, 4, 32, 48000.0f, mask};
    std::vector<float> output(2 * kPeriod);
    const auto play = [&](const float* in, uint32_t n) {
        // A switch flipped on every call keeps every call inside a crossfade.
        if (toggle)
            settings.virtualizerEnabled = !settings.virtualizerEnabled;
        pipeline.Process(settings, format, 2, {in, n, BlockState::Valid}, output.data());
    };
    std::vector<float> signal = Noise(channels);
    if (zeros) {
        RunPeriods(signal, channels, 48000, play);
        signal.assign(signal.size(), 0.0f);
    }
    RunPeriods(signal, channels, frames, play);
    return true;
}

bool Run(const std::string& path, uint64_t frames)
{
    if (path == "hb-7ch")
        return RunEngine(frames);
    if (path.rfind("upmix-", 0) == 0)
        return RunUpmixMixer(path.substr(6), frames);
    if (path.rfind("call-", 0) == 0) {
        const size_t dash = path.find('-', 5);
        if (dash == std::string::npos)
            return false;
        return RunCall(path.substr(5, dash - 5), path.substr(dash + 1), frames);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const unsigned long long frames = argc == 3 ? std::strtoull(argv[2], &end, 10) : 0;
    if (argc != 3 || end == argv[2] || *end != '\0' || !Run(argv[1], frames)) {
        std::fprintf(stderr,
                     "usage: path_probe PATH FRAMES\n"
                     "PATH: hb-7ch, upmix-{movie,music,custom},\n"
                     "      call-{bypass,virtualizer,upmix,crossfade}-{stereo,5.1,7.1}[-zeros]\n");
        return 2;
    }
    return 0;
}
