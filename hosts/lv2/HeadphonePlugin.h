// One instance of a bundle plugin: the effect's processing call behind LV2's
// separate channel buffers. Everything is allocated when the instance is
// made; Run allocates nothing of its own, takes no lock and logs nothing.
#pragma once

#include "core/hb/hb_filter_set.h"
#include "core/pipeline/ProcessingPipeline.h"
#include "hosts/lv2/PluginPorts.h"
#include "core/mixer/StreamFormat.h"

#include <cstdint>
#include <memory>

namespace orvane::lv2 {

enum class CreateFailure { kNone, kRate, kMemory };

// Whether the engines have a configuration of their own for a rate. Rates the
// virtualizer does not list play with its 48 kHz filters; at rates the upmix
// decoder does not list the processed path is the virtualizer alone.
struct RateSupport {
    bool virtualizerListed;
    bool upmixListed;
};
RateSupport DescribeRate(double rate);

class CHeadphonePlugin {
public:
    // Rates the effect's audio engine runs at; other rates are refused.
    static constexpr double kMinRate = 10.0;
    static constexpr double kMaxRate = 384000.0;
    // Frames interleaved per processing call when the host names no maximum
    // block length; a longer run() is processed in parts of this size.
    static constexpr uint32_t kDefaultBlockCapacity = 8192;
    static constexpr uint32_t kMaxBlockCapacity = 1u << 20;

    // Control thread. `maxBlockFrames` is the host's bound on a run (0:
    // unknown). Null with the reason in `failure` when the rate is outside
    // the engine's range or memory runs out.
    static std::unique_ptr<CHeadphonePlugin> Create(const PluginInfo& plugin, double rate,
                                                    uint32_t maxBlockFrames,
                                                    CreateFailure& failure) noexcept;

    // The filter port is not the plugin's own (see FilterParameter.h).
    void ConnectPort(uint32_t port, void* data) noexcept;
    // The next run starts afresh, in the switch's state, without a crossfade.
    void Activate() noexcept;
    // Audio thread: one processing call over `frames` frames (in parts when
    // they exceed the block capacity), with the controls as they are now.
    void Run(uint32_t frames) noexcept;

    // Not the audio thread; one caller at a time (the file parameter takes
    // turns between instantiation, the host's worker and a restore). Hands
    // the virtualizer a listener's filters, which it fades to at the next
    // run. False for an invalid set.
    bool UseFilters(const hb_filter_set& filters) noexcept;

    const PluginInfo& Plugin() const noexcept { return plugin_; }
    uint32_t BlockCapacity() const noexcept { return capacity_; }
    // Frames the processed path delays the sound by at the current settings.
    uint32_t LatencyFrames() const noexcept;

private:
    CHeadphonePlugin(const PluginInfo& plugin, double rate, uint32_t capacity) noexcept;

    // Control thread: lets every buffer the mixers grow reach its size.
    void Prepare() noexcept;
    void ReadControls(float (&values)[kControlCount]) const noexcept;
    void ProcessPart(const PipelineSettings& settings, uint32_t offset, uint32_t frames) noexcept;

    const PluginInfo& plugin_;
    UNCOMPRESSEDAUDIOFORMAT format_{};
    CProcessingPipeline pipeline_;
    uint32_t capacity_;
    std::unique_ptr<float[]> input_;   // capacity_ interleaved input frames
    std::unique_ptr<float[]> output_;  // capacity_ interleaved stereo frames
    std::unique_ptr<float[]> silence_; // capacity_ zeros, read by unconnected inputs
    std::unique_ptr<float[]> discard_; // written by unconnected outputs
    PortInfo controlPorts_[kControlCount] = {};
    const float* audioIn_[8] = {};
    float* audioOut_[PluginInfo::kOutputChannels] = {};
    const float* controlIn_[kControlCount] = {};
    float* latencyOut_ = nullptr;
    uint32_t upmixWord_ = 0;  // of the last run
    float outputGainDb_ = 0.0f;  // of the last run, and its factor
    float outputGain_ = 1.0f;
};

}  // namespace orvane::lv2
