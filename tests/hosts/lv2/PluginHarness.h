// A plugin instance driven the way a host drives it: separate channel
// buffers, control values in host memory, one run per block.
#pragma once

#include "hosts/lv2/HeadphonePlugin.h"
#include "hosts/lv2/PluginPorts.h"
#include "tests/hosts/support/SoundFiles.h"

#include <memory>
#include <vector>

namespace orvane::test {

class CPluginHarness {
public:
    CPluginHarness(const lv2::PluginInfo& plugin, double rate, uint32_t maxBlockFrames = 0)
        : plugin_(plugin),
          instance_(lv2::CHeadphonePlugin::Create(plugin, rate, maxBlockFrames, failure_)),
          inputs_(plugin.inputChannels), outputs_(lv2::PluginInfo::kOutputChannels),
          controls_(plugin.controlCount)
    {
        for (uint32_t c = 0; c < plugin.controlCount; ++c)
            controls_[c] = lv2::DescribePort(plugin, plugin.ControlPort(static_cast<lv2::Control>(c))).defaultValue;
        if (!instance_)
            return;
        for (uint32_t c = 0; c < plugin.controlCount; ++c)
            instance_->ConnectPort(plugin.ControlPort(static_cast<lv2::Control>(c)), &controls_[c]);
        instance_->Activate();
    }

    lv2::CHeadphonePlugin* Instance() { return instance_.get(); }
    lv2::CreateFailure Failure() const { return failure_; }
    float& Control(lv2::Control control) { return controls_[control]; }

    // Makes the channel buffers hold `frames` frames; call before Run, not
    // between the runs whose allocations are counted.
    void Reserve(uint32_t frames)
    {
        for (auto& buffer : inputs_)
            buffer.assign(frames, 0.0f);
        for (auto& buffer : outputs_)
            buffer.assign(frames, 0.0f);
        for (uint32_t c = 0; c < inputs_.size(); ++c)
            instance_->ConnectPort(c, inputs_[c].data());
        for (uint32_t c = 0; c < outputs_.size(); ++c)
            instance_->ConnectPort(plugin_.OutputPort(c), outputs_[c].data());
    }

    // One run over frames [first, first + count) of `input`, whose output is
    // appended to `output` (interleaved stereo) when given.
    void Run(const Sound& input, size_t first, uint32_t count, std::vector<float>* output = nullptr)
    {
        for (uint32_t c = 0; c < inputs_.size(); ++c)
            for (uint32_t i = 0; i < count; ++i)
                inputs_[c][i] = input.At(first + i, static_cast<int>(c));
        instance_->Run(count);
        if (output == nullptr)
            return;
        for (uint32_t i = 0; i < count; ++i)
            for (auto& channel : outputs_)
                output->push_back(channel[i]);
    }

    // The whole of `input` in runs of `block` frames (the last one shorter).
    Sound Render(const Sound& input, uint32_t block)
    {
        Reserve(block);
        Sound output{2, input.rate, {}};
        for (size_t first = 0; first < input.Frames(); first += block)
            Run(input, first, static_cast<uint32_t>(std::min<size_t>(block, input.Frames() - first)),
                &output.samples);
        return output;
    }

private:
    const lv2::PluginInfo& plugin_;
    lv2::CreateFailure failure_ = lv2::CreateFailure::kNone;
    std::unique_ptr<lv2::CHeadphonePlugin> instance_;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float> controls_;
};

inline const lv2::PluginInfo& PluginAt(size_t index) { return lv2::Plugins()[index]; }

}  // namespace orvane::test
