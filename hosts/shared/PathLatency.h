// How late the processed path plays the sound: the plugin reports it to its
// host, and the file renderer takes it out so that its output keeps time with
// its input.
#pragma once

#include "common/settings/SettingsWords.h"
#include "core/upmix/UpmixMixer.h"

#include <cstdint>

// Frames of delay at the current settings, once `upmix` has seen the stream's
// format: 0 unless the upmix decoder runs. The decoder delays its outputs by
// 5 ms and the mixer aligns the fronts to them; its 8-frame blocks add the
// frames a block waits to fill.
inline uint32_t ProcessedPathLatency(const CUpmixMixer& upmix, uint32_t upmixWord, uint32_t channels,
                                     uint32_t mask, uint32_t rate)
{
    if (UpmixSettingsWord{upmixWord}.UpmixDisabled() || !upmix.CanDecode(channels, mask))
        return 0;
    return CUpmixMixer::kLatencyFrames + rate / 200;
}
