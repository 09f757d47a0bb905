// Drives the effect's processing call the way the audio engine does: one call
// per period, every period a valid buffer.
#pragma once

#include "core/hb/hb_filter_set.h"
#include "hosts/shared/FrameSource.h"
#include "hosts/orvane-render/RenderOptions.h"
#include "hosts/orvane-render/SoundFileSink.h"

#include <cstdint>
#include <functional>
#include <string>

// Called after every period with the frames rendered so far.
using RenderProgress = std::function<void(uint64_t framesDone)>;

class CRenderer {
public:
    explicit CRenderer(const RenderOptions& options);
    ~CRenderer();

    // Renders all of `source` (whose layout is `channelMask`) into `sink`,
    // continuing the switch, its toggles and the mixers' state from any
    // source rendered before. False with `error` on a failed write, or when
    // `source` (called `sourceName` in messages) fails or ends before the
    // length it declares.
    bool Render(IFrameSource& source, const std::string& sourceName, uint32_t channelMask,
                CSoundFileSink& sink, const RenderProgress& progress, std::string& error);

    uint64_t FramesRendered() const { return framesRendered_; }

    // Plays `filters` from the first frame rendered after it (at once before
    // the first). False when the virtualizer cannot take a set.
    bool UseFilters(const hb_filter_set& filters);

private:
    struct State;
    const RenderOptions& options_;
    State* state_;
    uint64_t framesRendered_ = 0;
    double secondsRendered_ = 0.0;
    size_t nextToggle_ = 0;
    bool switchOn_;
};

// Output channels and mask of a rendering: stereo, or the decoder's 7.1.
uint32_t RenderOutputChannels(const RenderOptions& options);
uint32_t RenderOutputMask(const RenderOptions& options);
