#include "hosts/orvane-render/Render.h"

#include "common/log/Logger.h"
#include "core/capture/PathJoin.h"
#include "core/capture/WaveFile.h"
#include "core/pipeline/ProcessingPipeline.h"
#include "hosts/shared/OutputGain.h"
#include "hosts/shared/PathLatency.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

constexpr uint32_t kDecodedMask = 0x63F;  // FL FR FC LFE BL BR SL SR

// The end of the upmix-only chain: keeps the eight decoded channels.
class CDecodedChannelSink final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t channels, uint32_t frames, const float* input, float* output) override
    {
        std::memmove(output, input, static_cast<size_t>(frames) * channels * sizeof(float));
    }
    uint32_t GetInputChannels() override { return CUpmixMixer::kOutputChannels; }
    uint32_t GetOutputChannels() override { return CUpmixMixer::kOutputChannels; }
};

}  // namespace

// What a source's periods are played with.
struct CRenderer::Stream {
    UNCOMPRESSEDAUDIOFORMAT format{};
    uint32_t period = 0;
    uint32_t outputChannels = 0;
};

struct CRenderer::State {
    CProcessingPipeline pipeline;
    std::shared_ptr<CUpmixMixer> upmixOnly;
    std::wstring captureDir;
    PipelineSettings settings;
    std::optional<Stream> last;  // the stream of the source rendered last
    std::vector<float> input;
    std::vector<float> output;
};

uint32_t RenderOutputChannels(const RenderOptions& options)
{
    return options.upmixOnly ? CUpmixMixer::kOutputChannels : 2;
}

uint32_t RenderOutputMask(const RenderOptions& options)
{
    return options.upmixOnly ? kDecodedMask : 0;
}

CRenderer::CRenderer(const RenderOptions& options)
    : options_(options), state_(new State), switchOn_(options.switchOn),
      gain_(OutputGainFactor(options.gainDb))
{
    if (options.upmixOnly) {
        state_->upmixOnly = std::make_shared<CUpmixMixer>();
        state_->upmixOnly->AddMixer(std::make_shared<CDecodedChannelSink>());
    }
    if (!options.captureDir.empty())
        state_->captureDir = std::filesystem::path(options.captureDir).wstring();
    PipelineSettings& settings = state_->settings;
    settings.upmixSettings = options_.upmixWord;
    settings.incomingCapture = !state_->captureDir.empty();
    settings.outgoingCapture = settings.incomingCapture;
    settings.outputPath = state_->captureDir;
}

CRenderer::~CRenderer() { delete state_; }

void CRenderer::ProcessPeriod(Stream& stream, const float* input, uint32_t frames, float* output)
{
    // Frames a path leaves unwritten (a layout without a fold) are silence.
    std::fill_n(output, static_cast<size_t>(frames) * stream.outputChannels, 0.0f);
    state_->settings.virtualizerEnabled = switchOn_;
    if (state_->upmixOnly) {
        state_->upmixOnly->Setup(stream.format, options_.upmixWord);
        state_->upmixOnly->Process(stream.format.dwSamplesPerFrame, frames, input, output);
    } else {
        state_->pipeline.Process(state_->settings, stream.format, stream.outputChannels,
                                 {input, frames, BlockState::Valid}, output);
    }
}

bool CRenderer::Emit(float* output, uint32_t frames, CSoundFileSink& sink, std::string& error)
{
    const uint32_t dropped = std::min(framesToDrop_, frames);
    framesToDrop_ -= dropped;
    const uint32_t channels = RenderOutputChannels(options_);
    float* kept = output + static_cast<size_t>(dropped) * channels;
    const size_t count = static_cast<size_t>(frames - dropped) * channels;
    ApplyOutputGain(kept, count, gain_);
    for (size_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(kept[i]);
        overs_ += magnitude > 1.0f;
        peak_ = std::max(peak_, magnitude);
    }
    if (frames == dropped)
        return true;
    if (!sink.Write(kept, frames - dropped, error))
        return false;
    framesRendered_ += frames - dropped;
    return true;
}

uint32_t CRenderer::Latency(const Stream& stream) const
{
    const UNCOMPRESSEDAUDIOFORMAT& format = stream.format;
    const auto rate = static_cast<uint32_t>(format.fFramesPerSecond);
    if (options_.liveTiming)
        return 0;
    if (state_->upmixOnly)
        return ProcessedPathLatency(*state_->upmixOnly, options_.upmixWord, format.dwSamplesPerFrame,
                                    format.dwChannelMask, rate);
    // The plain downmix plays in time; a render that never leaves it has
    // nothing to take out.
    if (!options_.switchOn && options_.toggleAt.empty())
        return 0;
    return ProcessedPathLatency(*state_->pipeline.Upmix(), options_.upmixWord, format.dwSamplesPerFrame,
                                format.dwChannelMask, rate);
}

bool CRenderer::RenderQuiet(Stream& stream, uint64_t frames, CSoundFileSink& sink, std::string& error)
{
    // Zeros, but for one sample per period far below anything audible (-400
    // dBFS): a period of exact zeros counts as a stream fallen silent and
    // restarts the virtualizer, which would cut off what is still on its way
    // through the effect.
    // The capture files keep what the effect was given and gave back in its
    // own timing, as the effect's capture does: the input's frames only.
    std::vector<float>& input = state_->input;
    std::fill(input.begin(), input.end(), 0.0f);
    input[0] = 1e-20f;
    PipelineSettings& settings = state_->settings;
    const bool capture = settings.incomingCapture;
    settings.incomingCapture = settings.outgoingCapture = false;
    bool written = true;
    for (uint64_t done = 0; done < frames && written;) {
        const auto part = static_cast<uint32_t>(std::min<uint64_t>(frames - done, stream.period));
        ProcessPeriod(stream, input.data(), part, state_->output.data());
        written = Emit(state_->output.data(), part, sink, error);
        done += part;
    }
    settings.incomingCapture = settings.outgoingCapture = capture;
    return written;
}

bool CRenderer::UseFilters(const hb_filter_set& filters)
{
    const auto& virtualizer = state_->pipeline.Virtualizer();
    return virtualizer && virtualizer->SetFilters(filters);
}

void CRenderer::StartCaptureFiles(const Stream& stream) const
{
    // The effect makes a capture file on its first append and logs, as an
    // error, the header it could not read from the file that was not there:
    // right for the effect's log, wrong as the first words a user of the
    // renderer reads. Files still missing are made here, the log silenced.
    const std::pair<const wchar_t*, uint32_t> files[] = {{L"sound_in.wav", stream.format.dwSamplesPerFrame},
                                                         {L"sound_out.wav", stream.outputChannels}};
    for (const auto& [name, channels] : files) {
        wchar_t path[kMaxJoinedPath];
        if (!JoinPath(state_->captureDir, name, path, kMaxJoinedPath) || std::filesystem::exists(path))
            continue;
        LogSetLevel(-1);
        CWaveFile file;
        if (file.Open(path, static_cast<uint16_t>(channels)))
            file.Close();
        LogSetLevel(options_.logLevel);
    }
}

bool CRenderer::Render(IFrameSource& source, const std::string& sourceName, uint32_t channelMask,
                       CSoundFileSink& sink, const RenderProgress& progress, std::string& error)
{
    const uint32_t channels = source.Channels();
    const uint32_t rate = source.Rate();
    state_->last = Stream{};
    Stream& stream = *state_->last;
    stream.period = options_.period ? *options_.period : std::max(rate / 100, 1u);
    stream.outputChannels = RenderOutputChannels(options_);
    stream.format.dwSamplesPerFrame = channels;
    stream.format.dwBytesPerSampleContainer = 4;
    stream.format.dwValidBitsPerSample = 32;
    stream.format.fFramesPerSecond = static_cast<float>(rate);
    stream.format.dwChannelMask = channelMask;

    if (!state_->captureDir.empty())
        StartCaptureFiles(stream);
    state_->input.assign(static_cast<size_t>(stream.period) * channels, 0.0f);
    state_->output.assign(static_cast<size_t>(stream.period) * stream.outputChannels, 0.0f);
    // The processed path plays this much late; known once the mixers have
    // seen the format, at the first period.
    std::optional<uint32_t> latency;
    uint64_t sourceFrames = 0;
    for (;;) {
        const uint32_t frames = source.Read(state_->input.data(), stream.period);
        if (frames == 0)
            break;
        const double now = secondsRendered_ + static_cast<double>(sourceFrames) / rate;
        while (nextToggle_ < options_.toggleAt.size() && options_.toggleAt[nextToggle_] <= now) {
            switchOn_ = !switchOn_;
            ++nextToggle_;
        }
        ProcessPeriod(stream, state_->input.data(), frames, state_->output.data());
        if (!latency) {
            latency = Latency(stream);
            framesToDrop_ = *latency;
        }
        if (!Emit(state_->output.data(), frames, sink, error))
            return false;
        sourceFrames += frames;
        if (progress)
            progress(framesRendered_);
    }
    secondsRendered_ += static_cast<double>(sourceFrames) / rate;
    const std::string why = source.ReadError();
    if (!why.empty() || (source.LengthKnown() && sourceFrames < source.Frames())) {
        error = "cannot read " + sourceName + ": it stopped after " + std::to_string(sourceFrames) +
                " of its " + std::to_string(source.Frames()) + " frames" +
                (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    // What the delay held back comes out over as many frames more, the frames
    // still to leave out first when the source was shorter than the delay.
    return RenderQuiet(stream, latency.value_or(0), sink, error);
}

bool CRenderer::RenderTail(CSoundFileSink& sink, std::string& error)
{
    if (!state_->last || options_.tailSeconds <= 0.0)
        return true;
    Stream& stream = *state_->last;
    const auto frames = static_cast<uint64_t>(std::llround(options_.tailSeconds * stream.format.fFramesPerSecond));
    return RenderQuiet(stream, frames, sink, error);
}
