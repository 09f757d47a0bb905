/*
 * Pulls audio from a source one period at a time, runs it through the effect and hands each
 * processed block to the sink. The constructor picks one of two paths: the whole pipeline down to
 * stereo, or the upmix mixer alone, ended by a pass-through that keeps its eight channels. The
 * clock, the switch and the next pending toggle belong to the renderer rather than to a call, so
 * sources rendered in turn share one timeline.
 */
#include "hosts/orvane-render/Render.h"

#include "core/pipeline/ProcessingPipeline.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr uint32_t kDecodedMask = 0x63F;  // FL FR FC LFE BL BR SL SR

// The end of the upmix-only chain: keeps the eight decoded channels.
class CDecodedChannelSink final : public IMixer {
public:
    // The chain ends here, so a mixer offered as a successor is dropped.
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t channels, uint32_t frames, const float* input, float* output) override
    {
        // memmove, because it also holds when input and output overlap or are the same buffer.
        std::memmove(output, input, static_cast<size_t>(frames) * channels * sizeof(float));
    }
    uint32_t GetInputChannels() override { return CUpmixMixer::kOutputChannels; }
    uint32_t GetOutputChannels() override { return CUpmixMixer::kOutputChannels; }
};

}  // namespace

struct CRenderer::State {
    CProcessingPipeline pipeline;
    std::shared_ptr<CUpmixMixer> upmixOnly;
    std::wstring captureDir;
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
    : options_(options), state_(new State), switchOn_(options.switchOn)
{
    if (options.upmixOnly) {
        state_->upmixOnly = std::make_shared<CUpmixMixer>();
        state_->upmixOnly->AddMixer(std::make_shared<CDecodedChannelSink>());
    }
    if (!options.captureDir.empty())
        state_->captureDir = std::filesystem::path(options.captureDir).wstring();
}

CRenderer::~CRenderer() { delete state_; }

bool CRenderer::UseFilters(const hb_filter_set& filters)
{
    const auto& virtualizer = state_->pipeline.Virtualizer();
    return virtualizer && virtualizer->SetFilters(filters);
}

bool CRenderer::Render(IFrameSource& source, const std::string& sourceName, uint32_t channelMask,
                       CSoundFileSink& sink, const RenderProgress& progress, std::string& error)
{
    const uint32_t channels = source.Channels();
    const uint32_t rate = source.Rate();
    // 48000 Hz gives 480 frames; the floor of 1 keeps a rate below 100 Hz from giving a period of
    // 0, which would look like the end of the source.
    const uint32_t period = options_.period ? *options_.period : std::max(rate / 100, 1u);
    const uint32_t outputChannels = RenderOutputChannels(options_);

    UNCOMPRESSEDAUDIOFORMAT format{};
    format.dwSamplesPerFrame = channels;
    format.dwBytesPerSampleContainer = 4;
    format.dwValidBitsPerSample = 32;
    format.fFramesPerSecond = static_cast<float>(rate);
    format.dwChannelMask = channelMask;

    PipelineSettings settings;
    settings.upmixSettings = options_.upmixWord;
    settings.incomingCapture = !state_->captureDir.empty();
    settings.outgoingCapture = settings.incomingCapture;
    settings.outputPath = state_->captureDir;

    std::vector<float> input(static_cast<size_t>(period) * channels);
    std::vector<float> output(static_cast<size_t>(period) * outputChannels);
    uint64_t sourceFrames = 0;
    for (;;) {
        const uint32_t frames = source.Read(input.data(), period);
        if (frames == 0)
            break;
        // The time of the block's first frame. A toggle acts on the first block that starts at or
        // after it: with 10 ms periods, 5.003 s flips at 5.01 s. Two toggles reached by the same
        // block cancel out.
        const double now = secondsRendered_ + static_cast<double>(sourceFrames) / rate;
        while (nextToggle_ < options_.toggleAt.size() && options_.toggleAt[nextToggle_] <= now) {
            switchOn_ = !switchOn_;
            ++nextToggle_;
        }
        settings.virtualizerEnabled = switchOn_;

        // Frames a path leaves unwritten (a layout without a fold) are silence.
        std::fill(output.begin(), output.end(), 0.0f);
        // The switch and the capture settings are not passed on this path, so toggles change
        // nothing in it.
        if (state_->upmixOnly) {
            state_->upmixOnly->Setup(format, options_.upmixWord);
            state_->upmixOnly->Process(channels, frames, input.data(), output.data());
        } else {
            state_->pipeline.Process(settings, format, outputChannels,
                                     {input.data(), frames, BlockState::Valid}, output.data());
        }
        if (!sink.Write(output.data(), frames, error))
            return false;
        sourceFrames += frames;
        framesRendered_ += frames;
        if (progress)
            progress(framesRendered_);
    }
    // Kept in seconds, since the next source may have another rate and frame counts would not add
    // up.
    secondsRendered_ += static_cast<double>(sourceFrames) / rate;
    // Read gives 0 both at the end and on a failure, so only here are the two told apart.
    const std::string why = source.ReadError();
    if (!why.empty() || (source.LengthKnown() && sourceFrames < source.Frames())) {
        error = "cannot read " + sourceName + ": it stopped after " + std::to_string(sourceFrames) +
                " of its " + std::to_string(source.Frames()) + " frames" +
                (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    return true;
}
