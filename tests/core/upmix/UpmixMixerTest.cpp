// The upmix mixer: settings word, reconfiguration, routing of each layout,
// frame accounting and the delays.
#include "core/upmix/UpmixMixer.h"

#include "core/upmix/UpmixWord.h"
#include "tests/core/upmix/DecoderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using upmix_test::Noise;

namespace {

// Keeps every frame it receives and writes the running frame number into the
// first of two output channels, so that a test sees where each part landed.
class CaptureMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t channels, uint32_t frames, const float* input, float* output) override
    {
        calls.push_back(frames);
        lastChannels = channels;
        frames_.insert(frames_.end(), input, input + static_cast<size_t>(frames) * channels);
        for (uint32_t k = 0; k < frames; ++k) {
            output[2 * k] = static_cast<float>(received_++);
            output[2 * k + 1] = 0.0f;
        }
    }
    uint32_t GetInputChannels() override { return 8; }
    uint32_t GetOutputChannels() override { return 2; }

    float At(size_t frame, int position) const { return frames_[frame * 8 + position]; }
    size_t Frames() const { return frames_.size() / 8; }
    double Rms(int position, size_t from, size_t to) const
    {
        double sum = 0.0;
        for (size_t k = from; k < to; ++k)
            sum += At(k, position) * At(k, position);
        return std::sqrt(sum / static_cast<double>(to - from));
    }

    std::vector<uint32_t> calls;
    uint32_t lastChannels = 0;

private:
    std::vector<float> frames_;
    uint32_t received_ = 0;
};

UNCOMPRESSEDAUDIOFORMAT Format(uint32_t channels, uint32_t mask, float rate = 48000.0f)
{
    UNCOMPRESSEDAUDIOFORMAT f{};
    f.dwSamplesPerFrame = channels;
    f.dwBytesPerSampleContainer = 4;
    f.dwValidBitsPerSample = 32;
    f.fFramesPerSecond = rate;
    f.dwChannelMask = mask;
    return f;
}

struct Rig {
    Rig()
    {
        mixer = std::make_shared<CUpmixMixer>();
        capture = std::make_shared<CaptureMixer>();
        mixer->AddMixer(capture);
    }

    // Feeds `frames` frames in periods of `period`, each frame from `frameAt`.
    template <class FrameAt>
    void Play(uint32_t channels, size_t frames, uint32_t period, FrameAt&& frameAt)
    {
        for (size_t done = 0; done < frames;) {
            const uint32_t n = static_cast<uint32_t>(frames - done < period ? frames - done : period);
            std::vector<float> in(static_cast<size_t>(n) * channels);
            for (uint32_t k = 0; k < n; ++k)
                frameAt(done + k, &in[static_cast<size_t>(k) * channels]);
            std::vector<float> out(static_cast<size_t>(n) * 2, -1.0f);
            mixer->Process(channels, n, in.data(), out.data());
            for (uint32_t k = 0; k < n; ++k)
                outputIndex.push_back(out[2 * k]);
            done += n;
        }
    }

    std::shared_ptr<CUpmixMixer> mixer;
    std::shared_ptr<CaptureMixer> capture;
    std::vector<float> outputIndex;
};

constexpr uint32_t kMovieWord = 0x37390041;  // settings present, defaults otherwise
constexpr uint32_t kMusicWord = 0x27390001;
constexpr uint32_t kLatency = CUpmixMixer::kLatencyFrames;

auto StereoNoise(uint32_t seed)
{
    auto noise = std::make_shared<Noise>(seed);
    return [noise](size_t, float* frame) {
        frame[0] = static_cast<float>(0.5 * noise->Next());
        frame[1] = static_cast<float>(0.5 * noise->Next());
    };
}

TEST(UpmixMixerSetup, SettingsWordRules)
{
    Rig rig;
    CUpmixMixer& m = *rig.mixer;
    const auto reconfigured = [&] { return m.Decoder().State().initMarker == 0; };
    const auto play = [&] { rig.Play(2, 480, 480, StereoNoise(1)); };

    m.Setup(Format(2, 0x3), 0);
    EXPECT_EQ(m.SettingsWord(), upmix::kDefaultUpmixWord);
    EXPECT_TRUE(reconfigured());
    play();

    // Bits 16-19 are forced, so changing them alone never reconfigures.
    m.Setup(Format(2, 0x3), 0x00050000);
    EXPECT_FALSE(reconfigured());

    m.Setup(Format(2, 0x3), kMusicWord);
    EXPECT_TRUE(reconfigured());
    EXPECT_EQ(m.SettingsWord(), 0x27390001u);
    play();
    // Toggling "upmix disabled" reconfigures although the mixer ignores it.
    m.Setup(Format(2, 0x3), kMusicWord | 0x2);
    EXPECT_TRUE(reconfigured());
    play();

    // Without its settings bit the word changes nothing until the format does.
    m.Setup(Format(2, 0x3), 0x00000040);
    EXPECT_FALSE(reconfigured());
    EXPECT_EQ(m.SettingsWord(), (kMusicWord | 0x2) | 0x00090000u);
    m.Setup(Format(2, 0x3, 44100.0f), 0x00000040);
    EXPECT_TRUE(reconfigured());
    EXPECT_EQ(m.SettingsWord(), upmix::kDefaultUpmixWord);
}

TEST(UpmixMixerSetup, ARateChangeAloneReconfigures)
{
    Rig rig;
    rig.mixer->Setup(Format(2, 0x3, 44100.0f), kMovieWord);
    rig.Play(2, 480, 480, StereoNoise(2));
    EXPECT_EQ(rig.mixer->Decoder().State().rateIndex, 1);
    rig.mixer->Setup(Format(2, 0x3, 48000.0f), kMovieWord);
    EXPECT_EQ(rig.mixer->Decoder().State().initMarker, 0);
    rig.Play(2, 480, 480, StereoNoise(2));
    EXPECT_EQ(rig.mixer->Decoder().State().rateIndex, 2);
}

TEST(UpmixMixerSetup, CanDecodeOnlyWhatItCanServe)
{
    CUpmixMixer m;
    EXPECT_FALSE(m.CanDecode(2, 0x3));  // never configured

    m.Setup(Format(2, 0x3, 22050.0f), kMovieWord);
    EXPECT_FALSE(m.CanDecode(2, 0x3));  // no coefficients for this rate

    m.Setup(Format(2, 0x3, 96000.0f), kMovieWord);
    struct Case {
        uint32_t channels, mask;
        bool expected;
    };
    const Case cases[] = {
        {2, 0x3, true},   {2, 0x4, true},  {2, 0x0, true},  {4, 0x33, true},  {6, 0x3F, true},
        {6, 0x60F, true}, {1, 0x4, false}, {6, 0x707, false}, {8, 0x63F, false}, {4, 0x3F, false},
        {1, 0x3, false},  {3, 0x7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.CanDecode(c.channels, c.mask), c.expected) << c.channels << " " << std::hex << c.mask;

    m.Reset();
    EXPECT_FALSE(m.CanDecode(2, 0x3));
    EXPECT_EQ(m.Decoder().State().initMarker, 0);
}

TEST(UpmixMixerProcess, WritesNothingWhenItCannotDecode)
{
    struct Case {
        const char* name;
        float rate;
        uint32_t storedChannels, storedMask, channels;
    };
    const Case cases[] = {
        {"unsupported rate", 22050.0f, 2, 0x3, 2},
        {"unsupported mask", 48000.0f, 6, 0x707, 6},
        {"fewer channels than the mask", 48000.0f, 6, 0x3F, 4},
        {"one channel for stereo", 48000.0f, 1, 0x3, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.mixer->Setup(Format(c.storedChannels, c.storedMask, c.rate), kMovieWord);
        std::vector<float> in(16 * c.channels, 0.25f);  // exactly 16 frames
        std::vector<float> out(32, -1.0f);
        rig.mixer->Process(c.channels, 16, in.data(), out.data());
        EXPECT_TRUE(rig.capture->calls.empty()) << c.name;
        EXPECT_EQ(out, std::vector<float>(32, -1.0f)) << c.name;
    }
}

// However the stream is cut into periods, every period hands on as many
// frames as it brought, in parts of at most 480, and the decoded stream is
// the same.
TEST(UpmixMixerProcess, EveryFrameIsHandedOnWhateverThePeriod)
{
    const size_t total = 4410;
    Rig reference;
    reference.mixer->Setup(Format(2, 0x3, 44100.0f), kMovieWord);
    reference.Play(2, total, 8, StereoNoise(3));

    for (uint32_t period : {441u, 480u, 7u, 1u, 1000u, 1921u}) {
        Rig rig;
        rig.mixer->Setup(Format(2, 0x3, 44100.0f), kMovieWord);
        rig.Play(2, total, period, StereoNoise(3));
        ASSERT_EQ(rig.capture->Frames(), total) << period;
        for (uint32_t frames : rig.capture->calls)
            EXPECT_LE(frames, CUpmixMixer::kMaxPartFrames) << period;
        EXPECT_EQ(rig.capture->lastChannels, 8u);
        // The parts of a long period land one after the other in the output.
        for (size_t k = 0; k < total; ++k)
            ASSERT_EQ(rig.outputIndex[k], static_cast<float>(k)) << period;
        for (size_t k = 0; k < total; ++k) {
            for (int p = 0; p < 8; ++p)
                ASSERT_EQ(rig.capture->At(k, p), reference.capture->At(k, p)) << period << " " << k;
        }
    }
    // Nothing precedes the first decoded frame but the fixed latency.
    for (size_t k = 0; k < kLatency; ++k) {
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(reference.capture->At(k, p), 0.0f);
    }
}

TEST(UpmixMixerProcess, ZeroFramesStillCallTheNextMixer)
{
    Rig rig;
    rig.mixer->Setup(Format(2, 0x3), kMovieWord);
    float dummy = 0.0f;
    rig.mixer->Process(2, 0, &dummy, &dummy);
    EXPECT_EQ(rig.capture->calls, std::vector<uint32_t>{0});
}

// In movie mode the surround and back positions come 10 ms after the fronts;
// at 192 kHz that is the full 1920 samples.
TEST(UpmixMixerProcess, MovieModeDelaysTheSurroundsByTenMilliseconds)
{
    for (float rate : {48000.0f, 192000.0f}) {
        const size_t r = static_cast<size_t>(rate);
        const size_t decoderDelay = r / 200;  // the engine's 5 ms audio delay
        const size_t frames = decoderDelay + r / 100 + 4000;
        Rig rig;
        rig.mixer->Setup(Format(2, 0x3, rate), kMovieWord);
        auto noise = std::make_shared<Noise>(9);
        rig.Play(2, frames, 480, [noise](size_t, float* f) {
            const float a = static_cast<float>(0.5 * noise->Next());
            f[0] = a;
            f[1] = -a;
        });
        const size_t frontStart = decoderDelay + kLatency + upmix::kBlockFrames;
        const size_t surroundStart = frontStart + r / 100;
        EXPECT_GT(rig.capture->Rms(0, frontStart, frontStart + 100), 1e-4) << rate;
        for (int p = 4; p < 8; ++p) {
            EXPECT_EQ(rig.capture->Rms(p, 0, surroundStart - upmix::kBlockFrames), 0.0) << rate << " " << p;
            EXPECT_GT(rig.capture->Rms(p, surroundStart, surroundStart + 2000), 1e-3) << rate << " " << p;
        }
        EXPECT_EQ(rig.capture->Rms(3, 0, frames), 0.0);  // LFE
    }
}

// Multichannel input: the fronts pass around the decoder, delayed like the
// decoded audio, and every part of the decoded rear pair ends in the side
// and back positions.
TEST(UpmixMixerProcess, RearPairsReachTheSideAndBackPositions)
{
    struct Case {
        const char* name;
        uint32_t channels, mask, rearLeft, rearRight, fronts;
        double rightSign;  // of the rear right against the rear left
    };
    const Case cases[] = {
        {"5.1 side surrounds", 6, 0x60F, 4, 5, 4, 0.3},
        {"5.1 back surrounds, mono surround", 6, 0x3F, 4, 5, 4, 1.0},
        {"quad", 4, 0x33, 2, 3, 2, -0.2},
        {"quad, mono rear", 4, 0x33, 2, 3, 2, 1.0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.mixer->Setup(Format(c.channels, c.mask), kMusicWord);
        auto noise = std::make_shared<Noise>(21);
        std::vector<float> inputCopy;
        const size_t frames = 48000;
        rig.Play(c.channels, frames, 480, [&, noise](size_t k, float* f) {
            for (uint32_t ch = 0; ch < c.channels; ++ch)
                f[ch] = 0.0f;
            const double a = 0.4 * noise->Next(), b = 0.4 * noise->Next();
            f[c.rearLeft] = static_cast<float>(a);
            f[c.rearRight] = static_cast<float>(c.rightSign * a + 0.3 * b);
            if (k == 100)
                f[0] = 0.5f;  // an impulse on the front left
        });
        const CaptureMixer& cap = *rig.capture;
        const size_t impulseAt = 100 + 240 + kLatency;
        EXPECT_EQ(cap.At(impulseAt, 0), 0.5f) << c.name;
        EXPECT_EQ(cap.Rms(0, 0, impulseAt), 0.0) << c.name;
        EXPECT_EQ(cap.Rms(0, impulseAt + 1, frames), 0.0) << c.name;
        for (int p : {1, 2, 3})
            EXPECT_EQ(cap.Rms(p, 0, frames), 0.0) << c.name << " position " << p;
        for (int p = 4; p < 8; ++p)
            EXPECT_GT(cap.Rms(p, frames / 2, frames), 0.02) << c.name << " position " << p;
    }
}

TEST(UpmixMixerProcess, LeavesTheInputUntouched)
{
    Rig rig;
    rig.mixer->Setup(Format(6, 0x3F), kMovieWord);
    std::vector<float> in(480 * 6);
    Noise n(4);
    for (float& v : in)
        v = static_cast<float>(0.3 * n.Next());
    const std::vector<float> copy = in;
    std::vector<float> out(480 * 2);
    for (int i = 0; i < 3; ++i)
        rig.mixer->Process(6, 480, in.data(), out.data());
    EXPECT_EQ(in, copy);
}

// A NaN or an infinity plays as 0, wherever it arrives (the decoded pair or
// a front that passes around the decoder, in a full block or among frames
// carried to the next call): what follows decodes exactly as after a 0.
TEST(UpmixMixerProcess, NonFiniteSamplesPlayAsZero)
{
    struct Case {
        const char* name;
        uint32_t channels, mask, channel;
        size_t frame;
    };
    const Case cases[] = {
        {"stereo left", 2, 0x3, 0, 100},
        {"stereo right, carried", 2, 0x3, 1, 478},
        {"5.1 rear left", 6, 0x3F, 4, 100},
        {"5.1 front left", 6, 0x3F, 0, 100},
        {"5.1 center, carried", 6, 0x3F, 2, 1918},
    };
    const float kNonFinite[] = {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY};
    for (const Case& c : cases) {
        const auto play = [&c](float value) {
            Rig rig;
            rig.mixer->Setup(Format(c.channels, c.mask), kMusicWord);
            auto noise = std::make_shared<Noise>(31);
            rig.Play(c.channels, 4800, 479, [&, noise](size_t k, float* f) {
                for (uint32_t ch = 0; ch < c.channels; ++ch)
                    f[ch] = static_cast<float>(0.4 * noise->Next());
                if (k == c.frame)
                    f[c.channel] = value;
            });
            return rig;
        };
        const Rig reference = play(0.0f);
        for (float bad : kNonFinite) {
            const Rig rig = play(bad);
            ASSERT_EQ(rig.capture->Frames(), reference.capture->Frames());
            for (size_t k = 0; k < rig.capture->Frames(); ++k) {
                for (int p = 0; p < 8; ++p)
                    ASSERT_EQ(rig.capture->At(k, p), reference.capture->At(k, p)) << c.name << " " << bad << " " << k;
            }
        }
        // And the reference itself is decoded sound, not silence.
        EXPECT_GT(reference.capture->Rms(0, 4000, 4800), 0.01) << c.name;
    }
}

// A host's buffer need only be aligned for floats: the decoded pair of a
// frame may start at any float, and decodes as it does from an aligned buffer.
TEST(UpmixMixerProcess, DecodesFramesThatStartAtAnyFloat)
{
    struct Case {
        const char* name;
        uint32_t channels, mask;
    };
    const Case cases[] = {{"stereo", 2, 0x3}, {"quad", 4, 0x33}, {"5.1", 6, 0x3F}};
    constexpr uint32_t kFrames = 960;
    for (const Case& c : cases) {
        std::vector<float> in(kFrames * c.channels + 1);
        Noise n(8);
        for (float& v : in)
            v = static_cast<float>(0.4 * n.Next());
        std::vector<float> alignedOut(kFrames * 2), shiftedOut(kFrames * 2);
        const std::vector<float> aligned(in.begin() + 1, in.end());
        Rig a, b;
        a.mixer->Setup(Format(c.channels, c.mask), kMovieWord);
        b.mixer->Setup(Format(c.channels, c.mask), kMovieWord);
        a.mixer->Process(c.channels, kFrames, aligned.data(), alignedOut.data());
        b.mixer->Process(c.channels, kFrames, in.data() + 1, shiftedOut.data());
        ASSERT_EQ(a.capture->Frames(), b.capture->Frames()) << c.name;
        for (size_t k = 0; k < a.capture->Frames(); ++k)
            for (int p = 0; p < 8; ++p)
                ASSERT_EQ(a.capture->At(k, p), b.capture->At(k, p)) << c.name << " " << k;
        EXPECT_GT(a.capture->Rms(0, 0, a.capture->Frames()), 0.01) << c.name;
    }
}

TEST(UpmixMixerChain, AppendsAtTheEndAndReportsItsChannels)
{
    CUpmixMixer m;
    EXPECT_EQ(m.GetInputChannels(), 0u);
    EXPECT_EQ(m.GetOutputChannels(), 8u);
    m.Setup(Format(6, 0x3F), kMovieWord);
    EXPECT_EQ(m.GetInputChannels(), 6u);

    auto second = std::make_shared<CaptureMixer>();
    Rig rig;
    rig.mixer->AddMixer(second);  // the capture already follows: passed on to it
    rig.mixer->Setup(Format(2, 0x3), kMovieWord);
    rig.Play(2, 16, 16, StereoNoise(5));
    EXPECT_EQ(rig.capture->calls.size(), 1u);
    EXPECT_TRUE(second->calls.empty());  // CaptureMixer ends chains
}

}  // namespace
