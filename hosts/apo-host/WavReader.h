// Reads the sample frames of a RIFF/WAVE file as 32-bit floats, streaming, so
// that a film's soundtrack need not fit in memory. Takes what audio tools
// write: integer PCM of 8 to 32 bits, IEEE float of 32 or 64 bits, plain or
// WAVE_FORMAT_EXTENSIBLE (whose channel mask names the speaker layout).
#pragma once

#include "hosts/shared/FrameSource.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class CWavReader final : public IFrameSource {
public:
    // False with a message for the user in `error` when the file cannot be
    // read or is not a WAV file this reader plays.
    bool Open(const std::filesystem::path& path, std::string& error);

    uint32_t Channels() const override { return channels_; }
    uint32_t ChannelMask() const override { return channelMask_; }  // 0: none named
    uint32_t Rate() const override { return rate_; }
    uint64_t Frames() const override { return frames_; }
    // Sizes past the end of the file were already cut to what it holds.
    bool LengthKnown() const override { return true; }
    // Fewer frames than asked only at the end of the data, or when the file
    // cannot be read any more (ReadError()).
    uint32_t Read(float* samples, uint32_t frames) override;
    std::string ReadError() const override { return failed_ ? "the file could not be read" : ""; }

private:
    enum class Encoding { kUnsigned8, kSigned16, kSigned24, kSigned32, kFloat32, kFloat64 };

    bool ReadFormatChunk(uint32_t size, std::string& error);
    void Convert(const uint8_t* bytes, uint64_t count, float* samples) const;

    std::ifstream file_;
    uint32_t channels_ = 0;
    uint32_t rate_ = 0;
    uint32_t channelMask_ = 0;
    uint64_t frames_ = 0;
    Encoding encoding_ = Encoding::kFloat32;
    uint32_t bytesPerSample_ = 0;
    uint64_t framesLeft_ = 0;
    bool failed_ = false;
    std::vector<uint8_t> bytes_;
};
