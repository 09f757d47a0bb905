/*
 * Synthesises the two demo passages and holds the text that tells a listener what to expect. Each
 * passage is computed whole into an interleaved float buffer, which then moves into a
 * CMemorySource that hands it out front to back. The noise comes from fixed seeds, and Gate fades
 * the ends of each sounding stretch so that it starts and stops without a click.
 */
#include "hosts/shared/DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

class CMemorySource final : public IFrameSource {
public:
    CMemorySource(uint32_t channels, uint32_t mask, std::vector<float> samples)
        : channels_(channels), mask_(mask), samples_(std::move(samples)) {}

    uint32_t Channels() const override { return channels_; }
    uint32_t ChannelMask() const override { return mask_; }
    uint32_t Rate() const override { return kDemoRate; }
    uint64_t Frames() const override { return samples_.size() / channels_; }
    bool LengthKnown() const override { return true; }
    std::string ReadError() const override { return {}; }
    uint32_t Read(float* samples, uint32_t frames) override
    {
        // At the end this is 0, so Read copies nothing and returns 0; a request that runs past the
        // end gets the frames that remain.
        const uint64_t left = Frames() - position_;
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(frames, left));
        std::memcpy(samples, samples_.data() + position_ * channels_,
                    static_cast<size_t>(count) * channels_ * sizeof(float));
        position_ += count;
        return count;
    }

private:
    uint32_t channels_;
    uint32_t mask_;
    std::vector<float> samples_;
    uint64_t position_ = 0;
};

// A small deterministic noise generator, so every run writes the same demo.
class CNoise {
public:
    explicit CNoise(uint32_t seed) : state_(seed) {}
    float Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on; the state read as
        // signed and divided by 2^31 gives -1 to 1.
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(state_)) / 2147483648.0f;
    }

private:
    uint32_t state_;
};

// Raised-cosine gate of `length` samples, 20 ms edges.
float Gate(size_t i, size_t length)
{
    // 960 samples at 48000 Hz: the gain is 0 at sample 0, 0.5 at 480 and 1 from 960 until the
    // mirrored fall. A length under two edges would jump from the rise into the fall.
    const size_t edge = kDemoRate / 50;
    if (i < edge)
        return static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / edge));
    if (i + edge > length)
        return static_cast<float>(0.5 - 0.5 * std::cos(kPi * (length - i) / edge));
    return 1.0f;
}

}  // namespace

std::unique_ptr<IFrameSource> DemoSpeakerTour()
{
    // FL FR FC LFE BL BR SL SR: a second of pulsed noise on each (a low hum
    // on the LFE), with a short pause between speakers.
    constexpr uint32_t kChannels = 8;
    constexpr size_t kOn = kDemoRate;
    constexpr size_t kGap = kDemoRate / 4;
    // Eight turns of 60000 frames make 10 s. The zero fill is what keeps the pauses and the seven
    // other channels silent, as the loop writes one channel per turn.
    std::vector<float> samples((kOn + kGap) * kChannels * kChannels, 0.0f);
    CNoise noise(7);
    for (uint32_t speaker = 0; speaker < kChannels; ++speaker) {
        const size_t start = speaker * (kOn + kGap);
        for (size_t i = 0; i < kOn; ++i) {
            // Four pulses a second: easier to place than steady noise.
            const double pulse = 0.5 - 0.5 * std::cos(2.0 * kPi * 4.0 * i / kDemoRate);
            // Channel 3 is the LFE in the order of mask 0x63F. It draws no noise, so the generator
            // carries on from channel 2 to channel 4.
            const float value = speaker == 3
                                    ? static_cast<float>(0.12 * std::sin(2.0 * kPi * 50.0 * i / kDemoRate))
                                    : 0.25f * noise.Next() * static_cast<float>(pulse);
            samples[(start + i) * kChannels + speaker] = value * Gate(i, kOn);
        }
    }
    return std::make_unique<CMemorySource>(kChannels, 0x63F, std::move(samples));
}

std::unique_ptr<IFrameSource> DemoStereoPassage()
{
    // A slow melody panned from left to right over a bed of uncorrelated
    // noise: the decoder keeps the melody in front and spreads the bed around.
    constexpr size_t kLength = kDemoRate * 10;
    constexpr double kNotes[] = {261.63, 329.63, 392.0, 523.25, 392.0, 329.63, 293.66, 261.63};
    std::vector<float> samples(kLength * 2);
    // Separate seeds make the noise differ between the channels; equal ones would give both the
    // same noise, heard as a centred source.
    CNoise left(11);
    CNoise right(13);
    double phase = 0.0;
    for (size_t i = 0; i < kLength; ++i) {
        const double t = static_cast<double>(i) / kDemoRate;
        // Each note lasts 1.25 s, so the eight fill the 10 s once; at 3 s the index is 2, the 392
        // Hz note.
        const size_t note = static_cast<size_t>(t / 1.25) % (sizeof kNotes / sizeof kNotes[0]);
        // The phase is accumulated rather than computed from the time, so the wave runs on without
        // a jump when the frequency changes.
        phase += 2.0 * kPi * kNotes[note] / kDemoRate;
        const double pan = t / 10.0;  // 0 left .. 1 right
        // The swell has the period of a note: full level as it begins, 0.2 of that halfway, full
        // again at its end.
        const double tone = 0.3 * std::sin(phase) * (0.6 + 0.4 * std::cos(2.0 * kPi * t / 1.25));
        const float gate = Gate(i, kLength);
        // Cosine and sine gains keep the melody's power constant as it moves: halfway both are
        // about 0.71. Tone and noise together stay within 0.35, well below full scale.
        samples[2 * i] = gate * static_cast<float>(tone * std::cos(pan * kPi / 2) + 0.05 * left.Next());
        samples[2 * i + 1] = gate * static_cast<float>(tone * std::sin(pan * kPi / 2) + 0.05 * right.Next());
    }
    return std::make_unique<CMemorySource>(2, 0x3, std::move(samples));
}

// The texts are string literals, so the caller frees nothing. Their times and speaker order are
// written out by hand and must follow any change to the passages above.
const char* DemoListeningGuide(DemoRendering rendering)
{
    if (rendering == DemoRendering::kPlainDownmix)
        return "Listen with headphones: the plain stereo downmix the effect plays with its\n"
               "switch off. The loudspeakers of the first 10 s are folded into left and right,\n"
               "inside your head; the stereo passage after them plays as it is.\n";
    if (rendering == DemoRendering::kUpmixOnly)
        return "Play it on a 7.1 system: the decoder's eight channels of the stereo passage,\n"
               "a melody moving from left to right in front, soft noise in the side and\n"
               "back speakers.\n";
    return "Listen with headphones:\n"
           "  0-10 s   pulsed noise from each 7.1 loudspeaker in turn: front left, front right,\n"
           "           centre, a low hum on the LFE, back left, back right, side left, side\n"
           "           right. Each should come from its own direction outside your head,\n"
           "           the back pair behind you.\n"
           "  10-20 s  a stereo melody moving from left to right over soft noise, widened by\n"
           "           the upmix decoder: the melody stays in front, the noise surrounds you.\n";
}
