/*
 * Turns raw port floats into values within their ports' rules, then packs those into the settings
 * word. The packing casts floats straight to unsigned integers, so it relies on the sanitizing
 * having run first.
 */
#include "hosts/lv2/ControlSettings.h"

#include "common/settings/SettingsWords.h"

#include <cmath>

namespace orvane::lv2 {
namespace {

bool On(float value) { return value > 0.5f; }

uint32_t Index(float value) { return static_cast<uint32_t>(value); }

}  // namespace

float SanitizeControl(const PortInfo& port, float value)
{
    // NaN has to go first: fmax and fmin drop a NaN operand, so the clamp would turn it into the
    // port's minimum.
    if (std::isnan(value))
        return port.defaultValue;
    value = std::fmin(std::fmax(value, port.minimum), port.maximum);
    // Any positive value switches a toggle on, so 0.2 becomes 1.
    if (port.properties & kToggled)
        return value > 0.0f ? 1.0f : 0.0f;
    if (port.properties & (kInteger | kEnumeration))
        return std::nearbyint(value);
    return value;
}

ControlSettings SettingsFromControls(const PluginInfo& plugin, const float* controls)
{
    ControlSettings settings{On(controls[kVirtualizerSwitch]), kBuiltInUpmixWord, controls[kOutputGain]};
    if (plugin.controlCount < kControlCount)
        return settings;

    UpmixSettingsWord word{kBuiltInUpmixWord};
    switch (Index(controls[kUpmixMode])) {
    case kUpmixOff:
        word.SetUpmixDisabled(true);
        break;
    case kUpmixMusic:
        word.SetDecodingMode(UpmixSettingsWord::kMusic);
        break;
    case kUpmixCustom:
        word.SetDecodingMode(UpmixSettingsWord::kCustom);
        break;
    default:
        word.SetDecodingMode(UpmixSettingsWord::kMovie);
        break;
    }
    // The port holds an offset from neutral. The neutral value is added before the cast, as a
    // negative float has no defined conversion to unsigned.
    word.SetDimension(static_cast<uint32_t>(controls[kDimension] + UpmixSettingsWord::kNeutralDimension));
    word.SetCenterWidth(Index(controls[kCenterWidth]));
    word.SetPanorama(On(controls[kPanorama]));
    word.SetInvertedMatrix(On(controls[kInvertedMatrix]));
    word.SetSurroundShelf(On(controls[kSurroundShelf]));
    // The word stores the opposite sense of the port, hence the negation.
    word.SetAutobalanceDisabled(!On(controls[kAutobalance]));
    settings.upmixSettings = word.value;
    return settings;
}

}  // namespace orvane::lv2
