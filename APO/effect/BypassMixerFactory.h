// Makes the bypass (plain downmix) mixer of a channel layout.
#pragma once

#include "APO/effect/Mixer.h"

#include <cstdint>
#include <memory>

// A new bypass mixer for `channelMask`. An unsupported mask is logged and gets
// the base mixer, which writes nothing. Empty only when memory ran out.
// Real-time callable: allocates without throwing, takes no lock.
std::shared_ptr<IMixer> CreateBypassMixer(uint32_t channelMask) noexcept;
