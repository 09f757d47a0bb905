// Makes the bypass (plain downmix) mixer of a channel layout.
#pragma once

#include "core/mixer/Mixer.h"

#include <cstdint>
#include <memory>

// A new bypass mixer for `channelMask`. An unsupported mask is logged and gets
// the base mixer, which writes nothing. Empty only when memory ran out.
// Allocates without throwing, takes no lock.
std::shared_ptr<IMixer> CreateBypassMixer(uint32_t channelMask) noexcept;

// One bypass mixer of every class, made once, so that the real-time path can
// play any layout's downmix without touching the heap. Bypass mixers hold no
// state of a stream, so one of each serves every call.
class CBypassMixerSet {
public:
    // Control thread.
    CBypassMixerSet() noexcept;

    // False when memory ran out for any of them.
    bool IsComplete() const noexcept;

    // Real-time. The mixer for `channelMask`, with the same log line as
    // CreateBypassMixer for an unsupported mask, at every call.
    const std::shared_ptr<IMixer>& For(uint32_t channelMask) const noexcept;

private:
    static constexpr int kClasses = 15;  // the base and its fourteen folds
    std::shared_ptr<IMixer> mixers_[kClasses];
};
