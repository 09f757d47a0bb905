/*
 * Reads and writes sound files through libsndfile, makes repeatable test noise and compares
 * sounds. Samples are interleaved, so a position in frames must be multiplied by the channel count
 * before it indexes `samples`. Sizes and offsets passed in are in frames.
 */
#include "tests/hosts/support/SoundFiles.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace orvane::test {

bool WriteSound(const std::string& path, const Sound& sound)
{
    SF_INFO info{};
    info.channels = sound.channels;
    info.samplerate = sound.rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    const auto frames = static_cast<sf_count_t>(sound.Frames());
    const bool written = sf_writef_float(file, sound.samples.data(), frames) == frames;
    // The file is closed first, so that this happens after a short write too, and an error on
    // closing also counts as failure.
    return sf_close(file) == 0 && written;
}

Sound ReadSound(const std::string& path)
{
    Sound sound;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return sound;
    sound.channels = info.channels;
    sound.rate = info.samplerate;
    sound.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t read = sf_readf_float(file, sound.samples.data(), info.frames);
    // Trims the buffer to the frames really read. A negative count would turn into a huge size
    // without the max.
    sound.samples.resize(static_cast<size_t>(std::max<sf_count_t>(read, 0)) * info.channels);
    sf_close(file);
    return sound;
}

Sound PaddedNoise(int channels, size_t frames, size_t padFrames, int rate)
{
    Sound sound;
    sound.channels = channels;
    sound.rate = rate;
    // With 48000 frames and 72000 of padding on each side this is 192000 frames, or 384000 samples
    // in stereo.
    sound.samples.assign((frames + 2 * padFrames) * channels, 0.0f);
    // The fixed seed gives the same noise on every run. The state advances per sample, so channels
    // differ from each other.
    uint32_t state = 12345;
    for (size_t i = padFrames * channels; i < (padFrames + frames) * channels; ++i) {
        state = state * 1664525u + 1013904223u;
        // Read as signed, the state divided by 2^31 lies between -1 and 1, so the noise stays
        // within 0.05 of zero.
        sound.samples[i] = 0.05f * static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
    }
    return sound;
}

void Silence(Sound& sound, size_t first, size_t count)
{
    // The range must lie inside the sound, as it is not clamped.
    std::fill_n(sound.samples.begin() + static_cast<ptrdiff_t>(first * sound.channels),
                count * sound.channels, 0.0f);
}

float Peak(const Sound& sound)
{
    float peak = 0.0f;
    for (float sample : sound.samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

float MaxDifference(const Sound& a, const Sound& b, size_t shift)
{
    const int channels = std::min(a.channels, b.channels);
    // Also keeps the unsigned subtraction below from wrapping.
    if (b.Frames() < shift)
        return INFINITY;
    const size_t frames = std::min(a.Frames(), b.Frames() - shift);
    float worst = 0.0f;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            worst = std::max(worst, std::fabs(a.At(i, c) - b.At(i + shift, c)));
    return worst;
}

long WholeBlockOffset(const Sound& expected, const Sound& recording, size_t block)
{
    if (expected.channels != recording.channels)
        return -1;
    // Only offsets where all of `expected` fits are tried. With 192000 frames expected, 200000
    // recorded and blocks of 1024, the last is 7168. `block` must not be 0, or the loop would not
    // advance.
    for (size_t offset = 0; offset + expected.Frames() <= recording.Frames(); offset += block) {
        if (std::equal(expected.samples.begin(), expected.samples.end(),
                       recording.samples.begin() + static_cast<ptrdiff_t>(offset * recording.channels)))
            return static_cast<long>(offset / block);
    }
    return -1;
}

}  // namespace orvane::test
