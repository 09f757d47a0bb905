/*
 * Holds the fixed tables of plugins, input channels and controls, and answers two questions from
 * them: which plugin has a given URI, and what a port index of that plugin means. Port numbers run
 * in one order: audio inputs, two headphone outputs, controls, then the atom input where the
 * plugin has one. DescribePort walks the same order, taking inputs from the channel table through
 * the plugin's mask and controls by position in the control table. The tables are constant and
 * nothing else is kept, so the order of calls does not matter.
 */
#include "hosts/lv2/PluginPorts.h"

#include <cstring>

namespace orvane::lv2 {
namespace {

// Input channels in the effect's order (ascending speaker bits).
struct Channel {
    uint32_t bit;
    const char* symbol;
    const char* name;
    const char* designation;
};
// An input's port number is its rank among the rows whose bit is in the plugin's mask, so
// reordering rows renumbers ports. The bits need not be contiguous: 0x63F skips from 0x20 to
// 0x200.
constexpr Channel kChannels[] = {
    {0x1, "in_fl", "Front left", "pg:left"},
    {0x2, "in_fr", "Front right", "pg:right"},
    {0x4, "in_fc", "Centre", "pg:center"},
    {0x8, "in_lfe", "LFE", "pg:lowFrequencyEffects"},
    {0x10, "in_bl", "Rear left", "pg:rearLeft"},
    {0x20, "in_br", "Rear right", "pg:rearRight"},
    {0x200, "in_sl", "Side left", "pg:sideLeft"},
    {0x400, "in_sr", "Side right", "pg:sideRight"},
};

// In each row the channel count must equal the number of bits set in the mask, and each of those
// bits needs a row in kChannels; otherwise DescribePort would run past the inputs into the other
// lookups. Rows must also fill kPluginCount, since a missing one would leave a null URI for
// FindPlugin to compare.
constexpr PluginInfo kPlugins[kPluginCount] = {
    {"https://orvane.com/lv2/headphone#stereo", "Orvane Headphones (stereo)", 0x3, 2, kControlCount, false},
    {"https://orvane.com/lv2/headphone#surround51", "Orvane Headphones (5.1)", 0x3F, 6, kControlCount, false},
    {"https://orvane.com/lv2/headphone#surround71", "Orvane Headphones (7.1)", 0x63F, 8,
     kSwitchOnlyControls, false},
    {"https://orvane.com/lv2/headphone#stereo-listener", "Orvane Headphones (stereo, listener's filters)",
     0x3, 2, kControlCount, true},
    {"https://orvane.com/lv2/headphone#surround51-listener", "Orvane Headphones (5.1, listener's filters)",
     0x3F, 6, kControlCount, true},
    {"https://orvane.com/lv2/headphone#surround71-listener", "Orvane Headphones (7.1, listener's filters)",
     0x63F, 8, kSwitchOnlyControls, true},
};

constexpr ScalePoint kSwitchPoints[] = {{0, "Off (plain downmix)"}, {1, "On"}};
constexpr ScalePoint kUpmixPoints[] = {
    {kUpmixOff, "Off"}, {kUpmixMovie, "Movie"}, {kUpmixMusic, "Music"}, {kUpmixCustom, "Custom"}};
// Labels only the ends and the middle. The port is an integer without kEnumeration, so the values
// in between remain valid.
constexpr ScalePoint kDimensionPoints[] = {
    {-7, "Toward the surrounds"}, {0, "Neutral"}, {7, "Toward the front"}};
constexpr ScalePoint kCenterWidthPoints[] = {
    {0, "Centre channel only"}, {3, "Default"}, {7, "Spread to left and right"}};
constexpr ScalePoint kOnOffPoints[] = {{0, "Off"}, {1, "On"}};

constexpr PortInfo kControlPorts[kControlCount] = {
    {"virtualizer", "Virtualizer", PortKind::ControlIn, nullptr, 0, 1, 1, kToggled, nullptr,
     kSwitchPoints,
     "Headphone virtualization; off plays a plain downmix. Every change crossfades over one second."},
    {"latency", "Latency", PortKind::ControlOut, "lv2:latency", 0, 0, 1024,
     kInteger, "units:frame", {},
     "Fixed delay of the upmix path, in frames; 0 while the upmix decoder does not run."},
    {"upmix", "Upmix", PortKind::ControlIn, nullptr, kUpmixOff, kUpmixMovie, kUpmixCustom,
     kInteger | kEnumeration, nullptr, kUpmixPoints,
     "Matrix upmix decoder that widens the input to 7.1 before virtualization."},
    {"dimension", "Dimension", PortKind::ControlIn, nullptr, -7, 0, 7, kInteger, nullptr,
     kDimensionPoints, "Shifts the sound field front or back (music and custom modes)."},
    {"center_width", "Centre width", PortKind::ControlIn, nullptr, 0, 3, 7, kInteger, nullptr,
     kCenterWidthPoints,
     "How far the decoded centre spreads into left and right (music and custom modes)."},
    {"panorama", "Panorama", PortKind::ControlIn, nullptr, 0, 0, 1, kToggled, nullptr, kOnOffPoints,
     "Wraps the front image around the listener (music and custom modes)."},
    {"inverted_matrix", "Inverted matrix", PortKind::ControlIn, nullptr, 0, 0, 1, kToggled, nullptr,
     kOnOffPoints, "Decodes with the inverted matrix (music and movie modes)."},
    {"surround_shelf", "Surround shelf filter", PortKind::ControlIn, nullptr, 0, 0, 1, kToggled,
     nullptr, kOnOffPoints, "Softens the highs of the surrounds (custom mode)."},
    {"autobalance", "Autobalance", PortKind::ControlIn, nullptr, 0, 1, 1, kToggled, nullptr,
     kOnOffPoints, "Adapts the decoder's input balance (custom mode)."},
};

}  // namespace

std::span<const PluginInfo> Plugins() { return kPlugins; }

// Matches the whole URI exactly. The result points into the constant table, so it stays valid and
// the caller must not free it.
const PluginInfo* FindPlugin(const char* uri)
{
    if (uri == nullptr)
        return nullptr;
    for (const PluginInfo& plugin : kPlugins)
        if (std::strcmp(plugin.uri, uri) == 0)
            return &plugin;
    return nullptr;
}

PortInfo DescribePort(const PluginInfo& plugin, uint32_t index)
{
    if (index < plugin.inputChannels) {
        uint32_t seen = 0;
        for (const Channel& channel : kChannels) {
            // The mask test comes first, so seen counts only channels this plugin has. For 5.1,
            // index 2 passes over 0x1 and 0x2 and stops at 0x4, the centre.
            if ((plugin.channelMask & channel.bit) != 0 && seen++ == index)
                return {channel.symbol, channel.name, PortKind::AudioIn, channel.designation,
                        0, 0, 0, 0, nullptr, {}, nullptr};
        }
    }
    if (index == plugin.OutputPort(0))
        return {"out_l", "Headphone left", PortKind::AudioOut, "pg:left", 0, 0, 0, 0, nullptr, {}, nullptr};
    if (index == plugin.OutputPort(1))
        return {"out_r", "Headphone right", PortKind::AudioOut, "pg:right", 0, 0, 0, 0, nullptr, {}, nullptr};
    // In a plugin without the file parameter FilterPort() equals PortCount(), one past its last
    // port, hence the test of the flag.
    if (plugin.filterParameter && index == plugin.FilterPort())
        return {"control", "Control", PortKind::AtomIn, "lv2:control", 0, 0, 0, kConnectionOptional,
                nullptr, {},
                "Takes patch:Set of the head-related filters: a filter file (.orvf) or a SOFA file, "
                "loaded off the audio thread."};
    // What remains is a control, provided index is below PortCount(); nothing checks that here.
    // For 5.1 the controls begin at 6 + 2 = 8, so index 10 gives row 2, the upmix mode.
    return kControlPorts[index - plugin.ControlPort(kVirtualizerSwitch)];
}

}  // namespace orvane::lv2
