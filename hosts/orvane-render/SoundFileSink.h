// Writes orvane-render's output: a sound file that appears under its name
// only when it is complete, or a WAV stream on standard output.
#pragma once

#include "hosts/orvane-render/OutputEncoding.h"
#include "hosts/orvane-render/SampleQuantizer.h"
#include "hosts/orvane-render/WavStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sf_private_tag;

class CSoundFileSink {
public:
    ~CSoundFileSink();

    // Opens a temporary file beside `path`, or the stream. A non-zero
    // `channelMask` is written into the file where its format has room for
    // one. `frames` is what a stream declares (nullopt: not known).
    bool Open(const std::string& path, const OutputEncoding& encoding, uint32_t channels,
              uint32_t channelMask, uint32_t rate, std::optional<uint64_t> frames,
              std::string& error);
    bool Write(const float* samples, uint32_t frames, std::string& error);
    // Closes the temporary file and renames it to the final name.
    bool Commit(std::string& error);

    // The file written until Commit renames it (empty for the stream).
    const std::string& TemporaryPath() const { return temporary_; }

    // Samples that lay beyond an integer format's full scale.
    uint64_t ClippedSamples() const { return quantizer_ ? quantizer_->Clipped() : 0; }

private:
    bool WriteStream(const float* samples, size_t count, std::string& error);
    void Discard();

    OutputEncoding encoding_;
    sf_private_tag* file_ = nullptr;
    CWavStream stream_;
    std::unique_ptr<CSampleQuantizer> quantizer_;
    std::vector<int32_t> integers_;
    std::vector<unsigned char> bytes_;
    std::string path_;
    std::string temporary_;
    uint32_t channels_ = 0;
    uint64_t framesWritten_ = 0;
};
