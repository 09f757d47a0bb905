#include "hosts/lv2/HeadphonePlugin.h"

#include "core/upmix/UpmixWord.h"
#include "common/settings/SettingsWords.h"
#include "hosts/lv2/ChannelCopy.h"
#include "hosts/lv2/ControlSettings.h"

#include <algorithm>
#include <new>

namespace orvane::lv2 {

RateSupport DescribeRate(double rate)
{
    if (!(rate >= 0.0 && rate < 4.0e9))
        return {false, false};
    // As the mixers see it: the stream format's float rate, truncated.
    const auto whole = static_cast<uint32_t>(static_cast<float>(rate));
    return {VirtualizerListsRate(whole), upmix::DecoderRateIndex(whole) >= 0};
}

std::unique_ptr<CHeadphonePlugin> CHeadphonePlugin::Create(const PluginInfo& plugin, double rate,
                                                           uint32_t maxBlockFrames,
                                                           CreateFailure& failure) noexcept
{
    failure = CreateFailure::kNone;
    if (!(rate >= kMinRate && rate <= kMaxRate)) {
        failure = CreateFailure::kRate;
        return nullptr;
    }
    const uint32_t capacity =
        maxBlockFrames == 0 ? kDefaultBlockCapacity : std::min(maxBlockFrames, kMaxBlockCapacity);
    std::unique_ptr<CHeadphonePlugin> instance(new (std::nothrow) CHeadphonePlugin(plugin, rate, capacity));
    if (!instance || !instance->pipeline_.IsReady() || !instance->input_ || !instance->output_ ||
        !instance->silence_ || !instance->discard_) {
        failure = CreateFailure::kMemory;
        return nullptr;
    }
    instance->Prepare();
    return instance;
}

CHeadphonePlugin::CHeadphonePlugin(const PluginInfo& plugin, double rate, uint32_t capacity) noexcept
    : plugin_(plugin),
      capacity_(capacity),
      input_(new (std::nothrow) float[static_cast<size_t>(capacity) * plugin.inputChannels]),
      output_(new (std::nothrow) float[static_cast<size_t>(capacity) * PluginInfo::kOutputChannels]),
      silence_(new (std::nothrow) float[capacity]()),
      discard_(new (std::nothrow) float[capacity])
{
    for (const float*& port : audioIn_)
        port = silence_.get();
    for (float*& port : audioOut_)
        port = discard_.get();
    format_.dwSamplesPerFrame = plugin.inputChannels;
    format_.dwBytesPerSampleContainer = sizeof(float);
    format_.dwValidBitsPerSample = 32;
    format_.fFramesPerSecond = static_cast<float>(rate);
    format_.dwChannelMask = plugin.channelMask;
    for (uint32_t c = 0; c < plugin.controlCount; ++c)
        controlPorts_[c] = DescribePort(plugin, plugin.ControlPort(static_cast<Control>(c)));
}

void CHeadphonePlugin::Prepare() noexcept
{
    // The mixers size some buffers by the longest call they have seen: one
    // call of the longest run on the virtualizer alone (the decoder hands it
    // at most 480 frames) and one in a crossfade make run() find them in place.
    const uint32_t frames = capacity_;
    std::fill_n(input_.get(), static_cast<size_t>(frames) * plugin_.inputChannels, 0.0f);
    UpmixSettingsWord alone{kBuiltInUpmixWord};
    alone.SetUpmixDisabled(true);
    PipelineSettings settings;
    settings.upmixSettings = alone.value;
    for (const bool on : {true, false, true}) {
        settings.virtualizerEnabled = on;
        pipeline_.Process(settings, format_, PluginInfo::kOutputChannels, {input_.get(), frames, BlockState::Valid},
                          output_.get());
    }
    // A silent buffer ends the crossfade just started; Activate does the rest.
    pipeline_.Process(settings, format_, PluginInfo::kOutputChannels, {input_.get(), frames, BlockState::Silent},
                      output_.get());
    Activate();
}

void CHeadphonePlugin::ConnectPort(uint32_t port, void* data) noexcept
{
    // Until a host connects an audio port, it reads silence or writes to
    // a buffer nobody reads.
    if (port < plugin_.inputChannels) {
        audioIn_[port] = data != nullptr ? static_cast<const float*>(data) : silence_.get();
    } else if (port < plugin_.ControlPort(kVirtualizerSwitch)) {
        audioOut_[port - plugin_.OutputPort(0)] = data != nullptr ? static_cast<float*>(data) : discard_.get();
    } else if (port == plugin_.ControlPort(kLatency)) {
        latencyOut_ = static_cast<float*>(data);
    } else if (port < plugin_.FilterPort()) {
        controlIn_[port - plugin_.ControlPort(kVirtualizerSwitch)] = static_cast<const float*>(data);
    }
}

bool CHeadphonePlugin::UseFilters(const hb_filter_set& filters) noexcept
{
    return pipeline_.Virtualizer()->SetFilters(filters);
}

void CHeadphonePlugin::Activate() noexcept
{
    pipeline_.Restart();
    pipeline_.Virtualizer()->Reset();
    pipeline_.Upmix()->Reset();
}

void CHeadphonePlugin::ReadControls(float (&values)[kControlCount]) const noexcept
{
    for (uint32_t c = 0; c < plugin_.controlCount; ++c) {
        const PortInfo& port = controlPorts_[c];
        values[c] = controlIn_[c] != nullptr ? SanitizeControl(port, *controlIn_[c]) : port.defaultValue;
    }
}

void CHeadphonePlugin::Run(uint32_t frames) noexcept
{
    float values[kControlCount];
    ReadControls(values);
    const ControlSettings controls = SettingsFromControls(plugin_, values);
    upmixWord_ = controls.upmixSettings;

    PipelineSettings settings;
    settings.virtualizerEnabled = controls.virtualizerEnabled;
    settings.upmixSettings = controls.upmixSettings;
    // A run without frames carries no audio; handed on, it would read as a
    // buffer of digital silence and restart the virtualizer mid-stream.
    for (uint32_t done = 0; done < frames;) {
        const uint32_t part = std::min(frames - done, capacity_);
        ProcessPart(settings, done, part);
        done += part;
    }
    if (latencyOut_ != nullptr)
        *latencyOut_ = static_cast<float>(LatencyFrames());
}

void CHeadphonePlugin::ProcessPart(const PipelineSettings& settings, uint32_t offset,
                                   uint32_t frames) noexcept
{
    // The stand-ins of unconnected ports hold one part: every part starts at
    // their beginning.
    const float* sources[8];
    for (uint32_t c = 0; c < plugin_.inputChannels; ++c)
        sources[c] = audioIn_[c] == silence_.get() ? audioIn_[c] : audioIn_[c] + offset;
    InterleaveChannels(sources, plugin_.inputChannels, frames, input_.get());

    // Every path writes all frames of the two channels for the three layouts.
    pipeline_.Process(settings, format_, PluginInfo::kOutputChannels, {input_.get(), frames, BlockState::Valid},
                      output_.get());

    float* targets[PluginInfo::kOutputChannels];
    for (uint32_t c = 0; c < PluginInfo::kOutputChannels; ++c)
        targets[c] = audioOut_[c] == discard_.get() ? audioOut_[c] : audioOut_[c] + offset;
    DeinterleaveStereo(output_.get(), frames, targets[0], targets[1]);
}

uint32_t CHeadphonePlugin::LatencyFrames() const noexcept
{
    if (UpmixSettingsWord{upmixWord_}.UpmixDisabled() ||
        !pipeline_.Upmix()->CanDecode(plugin_.inputChannels, plugin_.channelMask))
        return 0;
    // The decoder delays its outputs by 5 ms and the mixer aligns the fronts
    // to them; its 8-frame blocks add the frames a block waits to fill.
    const auto rate = static_cast<uint32_t>(format_.fFramesPerSecond);
    return CUpmixMixer::kLatencyFrames + rate / 200;
}

}  // namespace orvane::lv2
