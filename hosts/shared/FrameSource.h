// Where orvane-render's input frames come from: a sound file or the demo.
#pragma once

#include <cstdint>
#include <memory>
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

// Opens `path` with libsndfile; empty with a message in `error` when it cannot.
std::unique_ptr<IFrameSource> OpenSoundFile(const std::string& path, std::string& error);
