// Writes orvane-render's output: a 32-bit float WAV that appears under its
// name only when it is complete.
#pragma once

#include <cstdint>
#include <string>

struct sf_private_tag;

class CSoundFileSink {
public:
    ~CSoundFileSink();

    // Opens a temporary file beside `path`. A non-zero `channelMask` is
    // written as WAVE_FORMAT_EXTENSIBLE with that mask.
    bool Open(const std::string& path, uint32_t channels, uint32_t channelMask, uint32_t rate,
              std::string& error);
    bool Write(const float* samples, uint32_t frames, std::string& error);
    // Closes the temporary file and renames it to the final name.
    bool Commit(std::string& error);

private:
    void Discard();

    sf_private_tag* file_ = nullptr;
    std::string path_;
    std::string temporary_;
    uint32_t channels_ = 0;
};
