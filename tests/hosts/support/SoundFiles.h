// Float WAV files and test signals for the Linux host tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test {

struct Sound {
    int channels = 0;
    int rate = 48000;
    std::vector<float> samples;  // interleaved
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
    float At(size_t frame, int channel) const { return samples[frame * channels + channel]; }
};

// 32-bit float WAV. False when the file cannot be written.
bool WriteSound(const std::string& path, const Sound& sound);
// Any file libsndfile reads, as floats; channels 0 when it cannot be read.
Sound ReadSound(const std::string& path);

// Deterministic noise at 0.05 peak on every channel (quiet enough that no
// layout's headphone mix reaches full scale, which some hosts clip), with `padFrames` of exact
// zeros before and after it.
Sound PaddedNoise(int channels, size_t frames, size_t padFrames, int rate = 48000);

// Frames [first, first + count) of every channel set to exact zeros.
void Silence(Sound& sound, size_t first, size_t count);

// Largest absolute sample.
float Peak(const Sound& sound);

// Largest absolute difference of two sounds over their common frames and
// channels; `shift` frames of `b` are skipped first.
float MaxDifference(const Sound& a, const Sound& b, size_t shift = 0);

// The number of whole blocks of `block` frames by which `recording` starts
// later than `expected`, when with that offset every sample of `expected` is
// equal; -1 when no offset matches.
long WholeBlockOffset(const Sound& expected, const Sound& recording, size_t block);

}  // namespace orvane::test
