// What the control ports ask of the processing call. A host may write any
// float into a control port: every value is brought into its port's range,
// and one that is not a number reads as the port's default.
#pragma once

#include "hosts/lv2/PluginPorts.h"

#include <cstdint>

namespace orvane::lv2 {

// The value of `port` as the plugin acts on it: clamped to the range, rounded
// for integer and toggled ports, the default for NaN.
float SanitizeControl(const PortInfo& port, float value);

// The decoder's built-in settings (movie mode, neutral dimension, centre
// width 3, subwoofer bit) with the settings-present bit: the ports' defaults.
inline constexpr uint32_t kBuiltInUpmixWord = 0x37390041;

struct ControlSettings {
    bool virtualizerEnabled;
    uint32_t upmixSettings;  // UpmixSettingsWord, settings-present bit always set
    float outputGainDb;
};

// `controls` holds one value per control of `plugin` (kControlCount or
// kCommonControls, in Control order), already sanitized. Controls the
// plugin lacks keep the decoder's built-in settings.
ControlSettings SettingsFromControls(const PluginInfo& plugin, const float* controls);

}  // namespace orvane::lv2
