// The three plugins of the bundle and their ports: one table that the plugin
// indexes its ports by and that the bundle's Turtle description is written
// from, so the two cannot disagree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvane::lv2 {

enum class PortKind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn };

enum PortProperty : uint32_t {
    kToggled = 1u << 0,
    kInteger = 1u << 1,
    kEnumeration = 1u << 2,
    kConnectionOptional = 1u << 3,
};

struct ScalePoint {
    float value;
    const char* label;
};

struct PortInfo {
    const char* symbol;
    const char* name;
    PortKind kind;
    const char* designation;  // a port-groups channel or lv2:latency; null for none
    float minimum;
    float defaultValue;
    float maximum;
    uint32_t properties;  // PortProperty bits
    const char* unit;     // units: name, null for none
    std::span<const ScalePoint> scalePoints;
    const char* comment;
};

// The controls, in port order after the audio ports. The 7.1 plugin has only
// the first two: the upmix decoder never runs on 7.1 input.
enum Control : uint32_t {
    kVirtualizerSwitch,
    kLatency,
    kUpmixMode,
    kDimension,
    kCenterWidth,
    kPanorama,
    kInvertedMatrix,
    kSurroundShelf,
    kAutobalance,
    kControlCount,
};
inline constexpr uint32_t kSwitchOnlyControls = kLatency + 1;

// Values of the upmix mode port.
enum UpmixMode : uint32_t { kUpmixOff, kUpmixMovie, kUpmixMusic, kUpmixCustom };

struct PluginInfo {
    const char* uri;
    const char* name;
    uint32_t channelMask;  // of the input, in the effect's speaker bits
    uint32_t inputChannels;
    uint32_t controlCount;  // kControlCount or kSwitchOnlyControls
    // Whether it has the file parameter. Hosts that know no atom ports
    // (lv2proc) refuse a plugin with one, so the plain plugins have none.
    bool filterParameter;

    uint32_t OutputPort(uint32_t channel) const { return inputChannels + channel; }
    uint32_t ControlPort(Control control) const { return inputChannels + kOutputChannels + control; }
    // The atom input that takes patch:Set of the file parameter, after the
    // controls (with the file parameter only).
    uint32_t FilterPort() const { return inputChannels + kOutputChannels + controlCount; }
    uint32_t PortCount() const { return FilterPort() + (filterParameter ? 1 : 0); }

    static constexpr uint32_t kOutputChannels = 2;
};

// The three layouts, plain and with the file parameter.
inline constexpr size_t kPluginCount = 6;

// The file parameter (an atom:Path, patch:writable): the listener's filter
// file (.orvf) or measured set (.sofa).
inline constexpr const char* kFilterParameterUri = "https://orvane.com/lv2/headphone#hrtf";

std::span<const PluginInfo> Plugins();
const PluginInfo* FindPlugin(const char* uri);

// The description of port `index` of `plugin` (index < PortCount()).
PortInfo DescribePort(const PluginInfo& plugin, uint32_t index);

}  // namespace orvane::lv2
