// A WAV file written front to back, for standard output. libsndfile writes a
// WAV file only where it can seek back to its header, which a pipe cannot;
// a stream that does not know its length declares the largest sizes RIFF
// holds, as streaming tools do, and readers then read to the end.
#pragma once

#include "hosts/orvane-render/OutputEncoding.h"

#include <cstdint>
#include <optional>
#include <string>

class CWavStream {
public:
    // Writes the header to `fd`, declaring `frames` frames (unknown: nullopt).
    // A non-zero `channelMask` is written as WAVE_FORMAT_EXTENSIBLE.
    bool Open(int fd, uint32_t channels, uint32_t channelMask, uint32_t rate, SampleCoding coding,
              std::optional<uint64_t> frames, std::string& error);
    // Little-endian samples: floats, or integers of 2 or 3 bytes.
    bool Write(const void* bytes, size_t size, std::string& error);
    // Corrects the declared sizes to `frames` where the output can seek (a
    // redirection to a file); a pipe keeps what Open declared.
    bool Finish(uint64_t frames, std::string& error);

    uint32_t BytesPerSample() const { return bytesPerSample_; }

private:
    std::string Header(std::optional<uint64_t> frames) const;

    int fd_ = -1;
    long long headerOffset_ = -1;  // where the header can be written again; -1: nowhere
    uint32_t channels_ = 0;
    uint32_t channelMask_ = 0;
    uint32_t rate_ = 0;
    uint32_t bytesPerSample_ = 4;
    bool isFloat_ = true;
};
