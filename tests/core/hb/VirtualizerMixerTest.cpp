#include "core/hb/VirtualizerMixer.h"
#include "tests/core/hb/HbTestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <xmmintrin.h>

namespace {

UNCOMPRESSEDAUDIOFORMAT Format(uint32_t channels, uint32_t mask, float rate = 48000.0f)
{
    return {{}, channels, 4, 32, rate, mask};
}

// The layouts as the audio engine delivers them and the engine frame each one
// must give: "X" is the input channel X, "X~" is X with the LFE folded in,
// "g*X" is X at gain g, "0" stays silent.
struct LayoutCase {
    uint32_t mask;
    const char* input;
    const char* engine;
};
const LayoutCase kLayouts[] = {
    {0x4, "FC", "0 FC 0"},
    {0x3, "FL FR", "FL FR"},
    {0xB, "FL FR LFE", "FL~ FR~"},
    {0x7, "FL FR FC", "FL FC FR"},
    {0xF, "FL FR FC LFE", "FL~ FC FR~"},
    {0x33, "FL FR BL BR", "FL 0 FR BL BR"},
    {0x107, "FL FR FC BC", "FL FC FR BC"},
    {0x3B, "FL FR BL BR LFE", "FL 0 FR BL BR"},  // 4.1 reads its LFE last, and drops it
    {0x37, "FL FR FC BL BR", "FL FC FR BL BR"},
    {0x3F, "FL FR FC LFE BL BR", "FL~ FC FR~ BL BR"},
    {0x60F, "FL FR FC LFE SL SR", "FL~ FC FR~ SL SR"},
    {0x707, "FL FR FC BC SL SR", "FL FC FR SL SR 0.707*BC 0.707*BC"},
    {0x70F, "FL FR FC LFE BC SL SR", "FL~ FC FR~ SL SR 0.707*BC 0.707*BC"},
    {0xF7, "FL FR FC BL BR FLC FRC", "FL FC FR FLC FRC 0.75*BL 0.75*BR"},
    {0x637, "FL FR FC BL BR SL SR", "FL FC FR SL SR 0.75*BL 0.75*BR"},
    {0xFF, "FL FR FC LFE BL BR FLC FRC", "FL~ FC FR~ FLC FRC 0.75*BL 0.75*BR"},
    {0x63F, "FL FR FC LFE BL BR SL SR", "FL~ FC FR~ SL SR 0.75*BL 0.75*BR"},
};

std::vector<std::string> Words(const char* text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct Expected {
    std::string speaker;  // empty: silent
    float gain = 1.0f;
    bool folded = false;
};

Expected Parse(const std::string& word)
{
    Expected e;
    if (word == "0")
        return e;
    std::string name = word;
    const size_t star = name.find('*');
    if (star != std::string::npos) {
        e.gain = std::stof(name.substr(0, star));
        name = name.substr(star + 1);
    }
    if (!name.empty() && name.back() == '~') {
        e.folded = true;
        name.pop_back();
    }
    e.speaker = name;
    return e;
}

std::vector<float> Rearranged(uint32_t mask, const std::vector<float>& frame, uint32_t engineChannels)
{
    std::vector<float> engine(engineChannels);
    VirtualizerRearrange(mask, frame.data(), static_cast<uint32_t>(frame.size()), engine.data(),
                         engineChannels, 1);
    return engine;
}

TEST(VirtualizerRearrange, EveryLayoutLandsOnItsEngineRolesWithItsGains)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask);
        const std::vector<std::string> input = Words(c.input);
        const std::vector<std::string> engineWords = Words(c.engine);
        const uint32_t channels = static_cast<uint32_t>(input.size());
        const uint32_t engineChannels = VirtualizerEngineChannels(channels, c.mask);
        ASSERT_EQ(engineChannels, engineWords.size());

        // A unit sample on each input channel in turn.
        for (uint32_t k = 0; k < channels; ++k) {
            SCOPED_TRACE(input[k]);
            std::vector<float> frame(channels);
            frame[k] = 1.0f;
            const std::vector<float> engine = Rearranged(c.mask, frame, engineChannels);
            for (uint32_t p = 0; p < engineChannels; ++p) {
                const Expected e = Parse(engineWords[p]);
                const bool fed = e.speaker == input[k] || (e.folded && input[k] == "LFE");
                EXPECT_EQ(engine[p], fed ? e.gain : 0.0f) << "engine position " << p;
            }
        }

        // The fold is FL + LFE - FL * LFE, not the plain sum.
        if (c.mask & 0x8) {
            std::map<std::string, float> values = {{"FL", 0.5f}, {"FR", 0.0f}, {"LFE", 0.5f}};
            std::vector<float> frame(channels);
            for (uint32_t k = 0; k < channels; ++k)
                frame[k] = values.count(input[k]) ? values[input[k]] : 0.0f;
            const std::vector<float> engine = Rearranged(c.mask, frame, engineChannels);
            if (c.mask == 0x3B) {
                EXPECT_EQ(engine[0], 0.5f);  // the 4.1 LFE is not folded
                continue;
            }
            EXPECT_EQ(engine[0], 0.75f);
            EXPECT_EQ(engine[engineChannels == 2 ? 1 : 2], 0.5f);
        }
    }
}

// Frames are rearranged several at a time where the buffers allow it: the
// result is bit for bit that of one frame at a time, for every layout in
// frames of its own width and of others, whatever the samples.
TEST(VirtualizerRearrange, ManyFramesAtOnceGiveWhatOneAtATimeGives)
{
    const float special[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -3e38f, 1e30f, -0.0f};
    for (const LayoutCase& c : kLayouts) {
        const uint32_t own = static_cast<uint32_t>(Words(c.input).size());
        for (uint32_t channels : {own, own + 1, own + 3}) {
            SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask << std::dec << " in "
                                            << channels << " channels");
            const uint32_t frames = 23;
            std::vector<float> input = HbNoise(channels * frames, c.mask + channels);
            for (size_t i = 0; i < input.size(); i += 7)
                input[i] = special[(i / 7) % 5];
            const uint32_t engineChannels = VirtualizerEngineChannels(channels, c.mask);
            std::vector<float> together(engineChannels * frames), alone(engineChannels * frames);
            VirtualizerRearrange(c.mask, input.data(), channels, together.data(), engineChannels, frames);
            for (uint32_t n = 0; n < frames; ++n)
                VirtualizerRearrange(c.mask, input.data() + n * channels, channels,
                                     alone.data() + n * engineChannels, engineChannels, 1);
            EXPECT_EQ(std::memcmp(together.data(), alone.data(), together.size() * sizeof(float)), 0);
        }
    }
}

TEST(VirtualizerRearrange, FourPointOneReadsItsLfeLast)
{
    const std::vector<float> engine = Rearranged(0x3B, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 5);
    EXPECT_EQ(engine, (std::vector<float>{0.1f, 0.0f, 0.2f, 0.3f, 0.4f}));
}

// Whatever the channel count and the mask disagree on, the engine gets the
// channels the mask names, each read by its position within frames of the
// real width: nothing is read beyond a frame and nothing written beyond the
// engine's channels. Exact-size buffers let the sanitizer see any overrun.
TEST(VirtualizerRearrange, ChannelsAndMaskThatDisagreeStayInsideBothBuffers)
{
    struct Case {
        uint32_t mask;
        uint32_t channels;
        std::vector<float> expected;  // engine frame for input samples 1, 2, 3, ...
    };
    const Case cases[] = {
        // Narrower frames: the positions they lack read as 0, a fold without
        // its LFE is the plain channel.
        {0x63F, 2, {1.0f, 0, 2.0f, 0, 0, 0, 0}},
        {0x63F, 3, {1.0f, 3.0f, 2.0f, 0, 0, 0, 0}},
        {0x707, 1, {1.0f, 0, 0, 0, 0, 0, 0}},
        {0x3B, 2, {1.0f, 0, 2.0f, 0, 0}},
        {0x3, 1, {1.0f, 0}},
        {0x4, 2, {0, 1.0f, 0}},
        {0xF, 0, {0, 0, 0}},
        // Wider frames: the positions the mask names, the rest ignored.
        {0x3, 3, {1.0f, 2.0f}},
        {0x37, 9, {1.0f, 3.0f, 2.0f, 4.0f, 5.0f}},
        {0x3F, 7, {1.0f, 3.0f, -2.0f, 5.0f, 6.0f}},  // 2 + 4 - 2 * 4
        {0x63F, 9, {1.0f, 3.0f, -2.0f, 7.0f, 8.0f, 3.75f, 4.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask << " channels " << c.channels);
        const uint32_t frames = 9;
        const uint32_t engineChannels = VirtualizerEngineChannels(c.channels, c.mask);
        std::vector<float> input(c.channels * frames);
        for (uint32_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<float>(i % c.channels + 1);
        auto engine = std::make_unique<float[]>(engineChannels * frames);
        VirtualizerRearrange(c.mask, input.data(), c.channels, engine.get(), engineChannels, frames);
        const std::vector<float>& expected = c.expected;
        ASSERT_EQ(engineChannels, expected.size());
        for (uint32_t n = 0; n < frames; ++n)
            for (uint32_t p = 0; p < engineChannels; ++p)
                EXPECT_EQ(engine[n * engineChannels + p], expected[p]) << n << "," << p;
    }
}

// Records what the chain hands on.
class RecordingMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t channels, uint32_t frames, const float* input, float* output) override
    {
        ++calls;
        lastChannels = channels;
        lastFrames = frames;
        lastInput = input;
        lastOutput = output;
    }
    uint32_t GetInputChannels() override { return 2; }
    uint32_t GetOutputChannels() override { return 2; }

    int calls = 0;
    uint32_t lastChannels = 0, lastFrames = 0;
    const float* lastInput = nullptr;
    float* lastOutput = nullptr;
};

std::vector<float> Play(CVirtualizerMixer& mixer, uint32_t channels, const std::vector<float>& input)
{
    const uint32_t frames = static_cast<uint32_t>(input.size() / channels);
    std::vector<float> out(2 * frames);
    mixer.Process(channels, frames, input.data(), out.data());
    return out;
}

TEST(VirtualizerMixer, StartsWithAReadyEngineAndNoChannels)
{
    CVirtualizerMixer mixer;
    EXPECT_EQ(mixer.GetInputChannels(), 0u);
    EXPECT_EQ(mixer.GetOutputChannels(), 2u);
    mixer.Setup(Format(6, 0x3F));
    EXPECT_EQ(mixer.GetInputChannels(), 6u);
}

TEST(VirtualizerMixer, RendersTheRearrangedFramesAndHandsThemOnInPlace)
{
    const uint32_t frames = 480;
    const std::vector<float> input = HbNoise(6 * frames, 3);
    CVirtualizerMixer mixer;
    auto next = std::make_shared<RecordingMixer>();
    mixer.AddMixer(next);
    mixer.Setup(Format(6, 0x707));
    std::vector<float> out(2 * frames);
    mixer.Process(6, frames, input.data(), out.data());

    std::vector<float> engineInput(7 * frames);
    VirtualizerRearrange(0x707, input.data(), 6, engineInput.data(), 7, frames);
    HbTestEngine engine(0, 7);  // fed directly with the frames the mixer should give it
    EXPECT_EQ(out, engine.Render(engineInput, frames));
    EXPECT_EQ(next->calls, 1);
    EXPECT_EQ(next->lastChannels, 2u);
    EXPECT_EQ(next->lastFrames, frames);
    EXPECT_EQ(next->lastInput, out.data());
    EXPECT_EQ(next->lastOutput, out.data());
}

TEST(VirtualizerMixer, SampleRatesPickTheirConfigurations)
{
    const struct {
        float rate;
        int config;
    } cases[] = {{48000.0f, 0}, {44100.0f, 1}, {32000.0f, 2}, {96000.0f, 16}, {88200.0f, 17},
                 {44100.9f, 1}, {22050.0f, 0}, {192000.0f, 0}, {-1.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0}, {1e30f, 0}};
    const std::vector<float> input = HbNoise(2 * 1300, 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        CVirtualizerMixer mixer;
        mixer.Setup(Format(2, 0x3, c.rate));
        HbTestEngine engine(c.config, 2);
        EXPECT_EQ(Play(mixer, 2, input), engine.Render(input, 1300));
    }
}

// A rate change clears the engine once; Reset makes the next buffer start
// afresh at configuration 0 whatever Setup requested before it.
TEST(VirtualizerMixer, RateChangesAndResetStartTheEngineAfresh)
{
    const std::vector<float> a = HbNoise(2 * 480, 1), b = HbNoise(2 * 480, 2), c = HbNoise(2 * 480, 3);
    {
        CVirtualizerMixer mixer;
        mixer.Setup(Format(2, 0x3, 44100.0f));
        HbTestEngine at44(1, 2);
        EXPECT_EQ(Play(mixer, 2, a), at44.Render(a, 480));
        mixer.Setup(Format(2, 0x3, 44100.0f));
        EXPECT_EQ(Play(mixer, 2, b), at44.Render(b, 480));  // unchanged: no clearing
        mixer.Setup(Format(2, 0x3, 48000.0f));
        HbTestEngine at48(0, 2);
        EXPECT_EQ(Play(mixer, 2, c), at48.Render(c, 480));
    }
    {
        CVirtualizerMixer mixer;
        mixer.Setup(Format(2, 0x3, 44100.0f));
        Play(mixer, 2, a);
        mixer.Reset();
        mixer.Setup(Format(2, 0x3, 44100.0f));
        HbTestEngine at48(0, 2);
        EXPECT_EQ(Play(mixer, 2, b), at48.Render(b, 480));  // configuration 0 for this buffer
        mixer.Setup(Format(2, 0x3, 44100.0f));
        HbTestEngine at44(1, 2);
        EXPECT_EQ(Play(mixer, 2, c), at44.Render(c, 480));  // then 44.1 kHz, cleared again
    }
}

// A pause resets the engine at every period of zeros; a reset engine handed
// only zeros renders silence and is left as it is, so what follows the pause
// sounds exactly as it would after rendering them: afresh, at the rate's own
// configuration.
TEST(VirtualizerMixer, ZerosAfterAResetPlaySilenceAndTheSoundAfterThemStartsAfresh)
{
    const struct {
        float rate;
        int config;
    } cases[] = {{48000.0f, 0}, {44100.0f, 1}, {96000.0f, 16}};
    const std::vector<float> a = HbNoise(2 * 480, 1), b = HbNoise(2 * 480, 2);
    const std::vector<float> zeros(2 * 480, 0.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        CVirtualizerMixer mixer;
        mixer.Setup(Format(2, 0x3, c.rate));
        Play(mixer, 2, a);
        for (int period = 0; period < 3; ++period) {
            mixer.Reset();
            mixer.Setup(Format(2, 0x3, c.rate));
            for (float v : Play(mixer, 2, zeros))
                ASSERT_EQ(v, 0.0f);
        }
        mixer.Setup(Format(2, 0x3, c.rate));
        HbTestEngine fresh(c.config, 2);
        EXPECT_EQ(Play(mixer, 2, b), fresh.Render(b, 480));
    }
}

TEST(VirtualizerMixer, NonFiniteSamplesEnterTheEngineAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const uint32_t frames = 480;
    std::vector<float> dirty = HbNoise(8 * frames, 4);
    std::vector<float> clean = dirty;
    const struct {
        size_t at;
        float value;
    } poison[] = {{0, nan}, {3, inf}, {8 * 17 + 2, -inf}, {8 * 100 + 6, nan}, {8 * 479 + 7, -nan}};
    for (const auto& p : poison) {
        dirty[p.at] = p.value;
        clean[p.at] = 0.0f;
    }
    CVirtualizerMixer dirtyMixer, cleanMixer;
    dirtyMixer.Setup(Format(8, 0x63F));
    cleanMixer.Setup(Format(8, 0x63F));
    EXPECT_EQ(Play(dirtyMixer, 8, dirty), Play(cleanMixer, 8, clean));
    // Nothing lingers in the reverberation.
    const std::vector<float> more = HbNoise(8 * frames * 10, 5);
    const std::vector<float> out = Play(dirtyMixer, 8, more);
    EXPECT_EQ(out, Play(cleanMixer, 8, more));
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}

// Samples near the top of the float range, the LFE among them: the fold of
// two of them would overflow, and an infinity inside the engine would leave
// it rendering NaN until the next reset.
TEST(VirtualizerMixer, HugeFiniteSamplesKeepTheOutputFinite)
{
    const float top = std::numeric_limits<float>::max();
    const struct {
        uint32_t channels, mask;
    } cases[] = {{8, 0x63F}, {6, 0x3F}, {3, 0xB}, {4, 0xF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask);
        CVirtualizerMixer mixer;
        mixer.Setup(Format(c.channels, c.mask));
        for (float sign : {1.0f, -1.0f}) {
            const std::vector<float> huge(c.channels * 480, sign * top);
            for (int call = 0; call < 4; ++call)
                for (float v : Play(mixer, c.channels, huge))
                    ASSERT_TRUE(std::isfinite(v));
        }
        const std::vector<float> after = Play(mixer, c.channels, HbNoise(c.channels * 480, 14));
        for (float v : after)
            ASSERT_TRUE(std::isfinite(v));
    }
}

// Once a stream falls silent its reverberation decays; it must reach zero
// rather than linger among the subnormal numbers, which cost many times more
// to compute with. The caller's floating-point mode is left as it was.
TEST(VirtualizerMixer, DecayingReverberationNeverBecomesSubnormal)
{
    CVirtualizerMixer mixer;
    mixer.Setup(Format(8, 0x63F));
    Play(mixer, 8, HbNoise(8 * 48000, 15));
    const std::vector<float> zeros(8 * 4800);
    const uint32_t modeBefore = _mm_getcsr();
    bool silent = false;
    for (int call = 0; call < 300 && !silent; ++call) {  // up to 30 s
        silent = true;
        for (float v : Play(mixer, 8, zeros)) {
            ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << "call " << call;
            silent = silent && v == 0.0f;
        }
    }
    EXPECT_TRUE(silent);
    EXPECT_EQ(_mm_getcsr(), modeBefore);
}

TEST(VirtualizerMixer, EightChannelsAreReadAsSevenPointOneWithFrontOfCentrePair)
{
    const std::vector<float> eight = HbNoise(8 * 480, 6);
    CVirtualizerMixer side, front;
    side.Setup(Format(8, 0x63F));
    front.Setup(Format(8, 0xFF));
    EXPECT_EQ(Play(side, 8, eight), Play(front, 8, eight));

    // The stored mask is 0xFF from then on: a following six-channel call is
    // read as the first six channels of 7.1 with the front-of-centre pair,
    // its BL at 0.75 on the rear left (a 5.1 reading would take it at full
    // level and reset the engine to five channels).
    CVirtualizerMixer stored;
    stored.Setup(Format(6, 0x3F));
    Play(stored, 8, eight);
    std::vector<float> six(6 * 480), eightOfSix(8 * 480);
    for (size_t n = 0; n < 480; ++n)
        six[6 * n + 4] = eightOfSix[8 * n + 4] = 0.5f;  // BL
    const std::vector<float> out = Play(stored, 6, six);
    CVirtualizerMixer reference;
    reference.Setup(Format(8, 0xFF));
    Play(reference, 8, eight);
    EXPECT_EQ(out, Play(reference, 8, eightOfSix));
}

// Frames wider than their layout play like the layout's own frames: the extra
// channels are not heard and move no channel to another role.
TEST(VirtualizerMixer, ExtraChannelsBeyondTheLayoutAreIgnored)
{
    const struct {
        uint32_t mask;
        uint32_t channels;  // the layout's own
        uint32_t wide;
    } cases[] = {{0x3, 2, 3}, {0x3F, 6, 7}, {0x63F, 8, 9}, {0x4, 1, 4}};
    const uint32_t frames = 1500;  // past the first line returns
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mask 0x" << c.mask << std::dec << " in "
                                        << c.wide << " channels");
        const std::vector<float> narrow = HbNoise(c.channels * frames, 12);
        std::vector<float> wide = HbNoise(c.wide * frames, 13);  // noise in the extra channels
        for (uint32_t n = 0; n < frames; ++n)
            for (uint32_t p = 0; p < c.channels; ++p)
                wide[n * c.wide + p] = narrow[n * c.channels + p];
        CVirtualizerMixer own, wider;
        own.Setup(Format(c.channels, c.mask));
        wider.Setup(Format(c.wide, c.mask));
        const std::vector<float> expected = Play(own, c.channels, narrow);
        const std::vector<float> out = Play(wider, c.wide, wide);
        EXPECT_EQ(out, expected);
        EXPECT_NE(out[2 * 1000], 0.0f);
    }
}

// An unlisted mask feeds the engine silence; with the channel count unchanged
// the reverberation of earlier buffers decays on.
TEST(VirtualizerMixer, UnlistedMaskFeedsSilence)
{
    const std::vector<float> before = HbNoise(2 * 480, 7), after = HbNoise(2 * 480, 8);
    CVirtualizerMixer mixer, reference;
    mixer.Setup(Format(2, 0x3));
    reference.Setup(Format(2, 0x3));
    Play(mixer, 2, before);
    Play(reference, 2, before);
    mixer.Setup(Format(2, 0x5));
    const std::vector<float> out = Play(mixer, 2, after);
    EXPECT_EQ(out, Play(reference, 2, std::vector<float>(2 * 480)));
    EXPECT_NE(out[2 * 400], 0.0f);  // line returns from 600 frames on
}

TEST(VirtualizerMixer, ZeroFramesStillRequestTheChannelCountAndCallTheNextMixer)
{
    CVirtualizerMixer mixer;
    auto next = std::make_shared<RecordingMixer>();
    mixer.AddMixer(next);
    mixer.Setup(Format(6, 0x3F));
    const std::vector<float> input = HbNoise(6 * 480, 9);
    Play(mixer, 6, input);
    mixer.Setup(Format(8, 0x63F));
    float out[2] = {5.0f, 5.0f};
    const float in[1] = {0.0f};
    mixer.Process(8, 0, in, out);  // five to seven engine channels: the engine is cleared
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(next->calls, 2);
    EXPECT_EQ(next->lastFrames, 0u);
    for (float v : Play(mixer, 8, std::vector<float>(8 * 480)))
        ASSERT_EQ(v, 0.0f);
}

}  // namespace
