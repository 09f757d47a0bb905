// Bit-exact guard for the decoder and the mixer: hashes of every output byte
// (and of the decoder's final signal state) for fixed pseudo-random input.
// The results are defined by the engine's exact order of operations and
// saturations, so work on its speed must leave every hash unchanged. The
// expected values were recorded from the straightforward first version.
#include "core/upmix/UpmixMixer.h"
#include "tests/core/upmix/DecoderHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

using namespace upmix_test;

namespace {

// FNV-1a, 64 bits.
class Hash {
public:
    void Bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 0x100000001b3ull;
        }
    }
    template <class T>
    void Value(const T& v)
    {
        Bytes(&v, sizeof(v));
    }
    uint64_t Get() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

void HashBiquad(Hash& h, const BiquadState& b)
{
    for (double v : {b.y1, b.y2, b.x1, b.x2})
        h.Value(v);
}

// Only what the engine carries from call to call; pointers and scratch differ
// between runs or layouts without changing what is heard.
void HashSignalState(Hash& h, const MatrixDecoderState& s)
{
    h.Bytes(s.delayRing, sizeof(s.delayRing));
    h.Value(s.delayPos);
    for (double v : {s.inputGainL, s.inputGainR, s.cancelL, s.cancelR, s.cancelC, s.cancelS, s.steerX, s.steerY,
                     s.backAmount, s.backSideGain, s.backRearGain, s.envL, s.envR, s.envC, s.envS, s.lrControl,
                     s.csControl, s.fadeWeight, s.centerSpread, s.centerKeep})
        h.Value(v);
    h.Bytes(s.coef, sizeof(s.coef));
    h.Bytes(s.coefStep, sizeof(s.coefStep));
    for (const BiquadState* b : {&s.leftLowPass, &s.leftEmphasis, &s.rightLowPass, &s.rightEmphasis, &s.surroundLowPass})
        HashBiquad(h, *b);
    for (const OnePoleState& p : s.shelf) {
        h.Value(p.y1);
        h.Value(p.x1);
    }
    h.Value(s.holdCounter);
}

// Sections of different direction (left, center, right, surround, back) so
// that every steering rule is reached, with noise on top and loud stretches
// that drive the saturations.
class TestSignal {
public:
    explicit TestSignal(uint32_t seed) : noise_(seed) {}
    void Frame(size_t frame, double& l, double& r)
    {
        struct Direction {
            double l, r, level;
        };
        static constexpr Direction kDirections[] = {
            {1.0, 0.0, 0.6}, {0.7, 0.7, 0.8}, {0.0, 1.0, 0.5}, {0.7, -0.7, 0.9},
            {0.5, -0.9, 1.6}, {0.3, 0.3, 0.05}, {-0.6, 0.8, 1.2}, {0.9, 0.2, 2.0},
        };
        const Direction& d = kDirections[(frame / 1500) % 8];
        const double common = noise_.Next();
        l = d.level * (d.l * common + 0.2 * noise_.Next());
        r = d.level * (d.r * common + 0.2 * noise_.Next());
    }

private:
    Noise noise_;
};

// Block counts per call, including empty and single-block calls.
constexpr int kBlocksPerCall[] = {60, 1, 17, 0, 60, 60, 3, 45, 60, 60, 34};

struct DecoderCase {
    int outputConfig, mode;
    uint16_t flags;
    uint64_t expected44k, expected48k;
    double gain = 0.9;
};

uint64_t DecoderHash(const DecoderCase& c, int rateIndex, bool baselineKernel)
{
    DecoderHarness h(ModeWord(c.outputConfig, c.mode, rateIndex), c.flags);
    if (baselineKernel)
        h.decoder.UseBaselineKernel();
    h.Config().gain = c.gain;
    TestSignal signal(static_cast<uint32_t>(77 + c.mode));
    Hash hash;
    size_t frame = 0;
    for (int blocks : kBlocksPerCall) {
        std::vector<double> stereo(static_cast<size_t>(blocks) * kBlockFrames * 2);
        for (size_t k = 0; k < stereo.size() / 2; ++k)
            signal.Frame(frame++, stereo[2 * k], stereo[2 * k + 1]);
        const std::vector<double> out = h.Run(stereo);
        hash.Bytes(out.data(), out.size() * sizeof(double));
    }
    HashSignalState(hash, h.State());
    return hash.Get();
}

// Output configuration 9 in every mode, then the flags and layouts that
// select the other paths: panorama, shelf, rear polarity, autobalance off,
// dimensions below 4 and above 10, center widths, the inverted matrix, three
// fronts, one back channel, no center; an output gain above 1.
constexpr DecoderCase kDecoderCases[] = {
    {9, 0, 0x0730, 0xf6a3160b6ea0b4ecull, 0x2ac3f620eb0264e6ull},
    {9, 1, 0x0730, 0x77fa7b867592b036ull, 0xb65e2f825b9ad214ull},
    {9, 2, 0x0730, 0xb96d83ec218c974aull, 0xb177a07273eaa251ull},
    {9, 3, 0x0730, 0xf4388a562a372e1dull, 0xcf663e86f0cae0c1ull},
    {9, 4, 0x0730, 0x3c1ea3a6bec76e32ull, 0x2ca4059e7ae5f470ull, 1.2},
    {9, 5, 0x0730, 0x563e11f8e4ca303dull, 0x3dccda2766bc4c25ull},
    {9, 6, 0x0730, 0xe72c72dcfc009108ull, 0x0a093a8fb7354d46ull},
    {9, 7, 0x0732, 0x65df8fffa3fb4fd8ull, 0xec3296bfc7c3f7c4ull},
    {9, 8, 0x0730, 0x19638ead0a101183ull, 0xef8cdbee4f3c80b3ull},
    {9, 9, 0x0730, 0xbd26ec0845d4cc10ull, 0xb75bc35914d1a72cull},
    {9, 10, 0x0730, 0xb002324065cb39f9ull, 0x5b7f166c4dbd3fe8ull},
    {9, 12, 0x0730, 0x8880afc19699063aull, 0x7ccde6e05b84a3bcull},
    {9, 2, 0x0158, 0x5935289a58fcd1baull, 0x8cacc5ca658835c3ull},
    {9, 2, 0x0D70, 0x8a2c3fae2fd2486eull, 0x285d35bf9d3d9835ull},
    {9, 7, 0x0F07, 0x131b7b506293d38bull, 0x7d2247af21c110d1ull},
    {9, 7, 0x020E, 0x090763f7cb7ca951ull, 0x448900efa82d6005ull},
    {9, 7, 0x0C65, 0xace64a935b145427ull, 0xd019c15eaa92e905ull},
    {9, 3, 0x1730, 0x507a3a230ec9f9e3ull, 0x91d934c2108085d7ull},
    {8, 3, 0x0730, 0x117d99564444ead9ull, 0x987b6b0964658bbdull},
    {8, 7, 0x0736, 0xc143e09d6b9df13bull, 0x5b7d5e3295539c77ull},
    {3, 3, 0x0730, 0x762a74cf7b9e5d0bull, 0x9ef579c4921357eaull},
    {3, 3, 0x1730, 0xc4f50c4df9e55805ull, 0x7308eba76df109e1ull},
    {6, 2, 0x1750, 0x30bd1e851418fd2aull, 0x4226537665086922ull},
    {6, 7, 0x0230, 0x1a132dc5b886bfbaull, 0xb7efa5f8d830f2d8ull},
    {2, 7, 0x0C20, 0xaa2595c5cbc393d5ull, 0x56f1176e2b10bca7ull},
    {7, 1, 0x0000, 0x9f316bc279517becull, 0xc0ffb8257df291a7ull},
    {9, 7, 0x0732, 0x407ff8372875dbbbull, 0x84680df685b5635bull, 1.7},
};

// Both block kernels: the one this machine picks (the widest it runs) and
// the SSE2 one every machine can run.
TEST(GoldenOutput, DecoderOutputsAndStateAreUnchanged)
{
    for (const bool baseline : {false, true}) {
        for (const DecoderCase& c : kDecoderCases) {
            const uint64_t h44 = DecoderHash(c, 1, baseline);
            const uint64_t h48 = DecoderHash(c, 2, baseline);
            EXPECT_EQ(h44, c.expected44k) << "config " << c.outputConfig << " mode " << c.mode << " flags "
                                          << c.flags << (baseline ? " baseline" : "");
            EXPECT_EQ(h48, c.expected48k) << "config " << c.outputConfig << " mode " << c.mode << " flags "
                                          << c.flags << (baseline ? " baseline" : "");
            if (h44 != c.expected44k || h48 != c.expected48k)
                printf("    {%d, %d, 0x%04X, 0x%016llxull, 0x%016llxull},\n", c.outputConfig, c.mode, c.flags,
                       static_cast<unsigned long long>(h44), static_cast<unsigned long long>(h48));
        }
    }
}

// Hashes every frame handed on, and the size of every part.
class HashingMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t channels, uint32_t frames, const float* input, float*) override
    {
        hash.Value(frames);
        hash.Bytes(input, sizeof(float) * channels * frames);
    }
    uint32_t GetInputChannels() override { return 8; }
    uint32_t GetOutputChannels() override { return 2; }

    Hash hash;
};

struct Layout {
    uint32_t channels, mask;
};
constexpr Layout kLayouts[] = {{2, 0x3}, {4, 0x33}, {6, 0x3F}, {6, 0x60F}};
// Periods of every kind: a part and a half, short of a block, single frames.
constexpr uint32_t kPeriods[] = {480, 441, 7, 1, 1000, 13, 480, 480, 5, 720, 480, 480, 480};

uint64_t MixerHash(uint32_t settingsWord, float rate)
{
    Hash total;
    for (const Layout& layout : kLayouts) {
        auto mixer = std::make_shared<CUpmixMixer>();
        auto sink = std::make_shared<HashingMixer>();
        mixer->AddMixer(sink);
        UNCOMPRESSEDAUDIOFORMAT format{};
        format.dwSamplesPerFrame = layout.channels;
        format.fFramesPerSecond = rate;
        format.dwChannelMask = layout.mask;
        TestSignal signal(settingsWord >> 28);
        Noise fronts(settingsWord);
        size_t frame = 0;
        for (uint32_t period : kPeriods) {
            std::vector<float> in(static_cast<size_t>(period) * layout.channels);
            for (uint32_t k = 0; k < period; ++k) {
                float* const f = &in[static_cast<size_t>(k) * layout.channels];
                for (uint32_t ch = 0; ch < layout.channels; ++ch)
                    f[ch] = static_cast<float>(0.7 * fronts.Next());
                double l, r;
                signal.Frame(frame++, l, r);
                f[layout.channels - 2] = static_cast<float>(l);
                f[layout.channels - 1] = static_cast<float>(r);
            }
            std::vector<float> out(static_cast<size_t>(period) * 2);
            mixer->Setup(format, settingsWord);
            mixer->Process(layout.channels, period, in.data(), out.data());
        }
        total.Value(sink->hash.Get());
        HashSignalState(total, mixer->Decoder().State());
    }
    return total.Get();
}

struct MixerCase {
    uint32_t settingsWord;
    uint64_t expected44k, expected48k;
};

// Every decoding mode with the defaults, then the settings bits that choose
// other paths (shelf, rear polarity, panorama, autobalance off, inverted
// matrix, dimensions and center widths).
constexpr MixerCase kMixerCases[] = {
    {0x07390041, 0x7fafd921e7c0c01aull, 0xf12a87e541eca852ull},
    {0x17390041, 0xfa86854af2d6de3aull, 0xe0869c82d53997e8ull},
    {0x27390041, 0xdb3e2ace3cd289ceull, 0x5c445bd6ad53343full},
    {0x37390041, 0x3430b8adfeccd39bull, 0xcc99105e627b0063ull},
    {0x47390041, 0x6db4b3ccf31c17e2ull, 0x5d3a97160202450dull},
    {0x57390041, 0xeccb533a4ccd5de2ull, 0x02c757e8ffdeda78ull},
    {0x67390041, 0x832d4adaec3fc4b9ull, 0x14563d3caa1efa31ull},
    {0x77390061, 0x3f14ed171acc7b24ull, 0xfd5577b661bad29full},
    {0x87390041, 0x29915a6a7fc898e5ull, 0x930dfd40cfcb6019ull},
    {0x97390041, 0x589bd8aa5292d76aull, 0xd691be02f59871aeull},
    {0xA7390041, 0x33855cb44e58a885ull, 0x3b44e90b1ad5cf6eull},
    {0xC7390041, 0xff46e5f3961a87c3ull, 0xdedd1f510de54d50ull},
    {0x37390045, 0xd4d7588f46751ba6ull, 0x9c2a29dd90021d4full},
    {0x21590049, 0x9d346df109c861bfull, 0x07bffb0a9959208aull},
    {0x2D790041, 0xb551f012cbbebad1ull, 0x52a2e8e0b464b07aull},
    {0x7F090171, 0x160acb4648d0e3d5ull, 0xa32e1a9e1c5c2bedull},
    {0x72690079, 0x669d1ea13aa487f8ull, 0x16646712643c3797ull},
    {0x3C390001, 0xc4b81d1fe3ec1f22ull, 0x472a4648ba369d88ull},
};

TEST(GoldenOutput, MixerOutputIsUnchanged)
{
    for (const MixerCase& c : kMixerCases) {
        const uint64_t h44 = MixerHash(c.settingsWord, 44100.0f);
        const uint64_t h48 = MixerHash(c.settingsWord, 48000.0f);
        EXPECT_EQ(h44, c.expected44k) << std::hex << "word " << c.settingsWord;
        EXPECT_EQ(h48, c.expected48k) << std::hex << "word " << c.settingsWord;
        if (h44 != c.expected44k || h48 != c.expected48k)
            printf("    {0x%08X, 0x%016llxull, 0x%016llxull},\n", c.settingsWord,
                   static_cast<unsigned long long>(h44), static_cast<unsigned long long>(h48));
    }
}

}  // namespace
