// Where a host's input frames come from, whatever reads them: a sound file
// (orvane-render), a WAV file (apo-host) or the built-in demo.
#pragma once

#include <cstdint>
#include <string>

class IFrameSource {
public:
    virtual ~IFrameSource() = default;
    virtual uint32_t Channels() const = 0;
    virtual uint32_t ChannelMask() const = 0;  // 0: the file names no layout
    virtual uint32_t Rate() const = 0;
    // What the source declares. A stream (a pipe) may end sooner or later.
    virtual uint64_t Frames() const = 0;
    virtual bool LengthKnown() const = 0;
    // Reads up to `frames` interleaved frames; fewer at the end, or when the
    // source fails, which ReadError then describes (empty: no failure).
    virtual uint32_t Read(float* samples, uint32_t frames) = 0;
    virtual std::string ReadError() const = 0;
};
