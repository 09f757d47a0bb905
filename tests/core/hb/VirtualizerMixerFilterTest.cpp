// A listener's filters handed to a playing mixer: what plays, when, and how
// the change sounds.
#include "core/hb/VirtualizerMixer.h"
#include "core/hb/hb_filter_set.h"
#include "tests/core/hb/HbTestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

UNCOMPRESSEDAUDIOFORMAT Format(uint32_t channels, uint32_t mask, float rate)
{
    return {{}, channels, 4, 32, rate, mask};
}

hb_filter_set ScaledSet(float gain)
{
    hb_filter_set set;
    hb_builtin_filter_set(&set);
    for (auto& config : set.taps)
        for (float& tap : config)
            tap *= gain;
    return set;
}

// A stereo tone at the stream's rate, 0.5 full scale, both channels in phase
// but of different loudness so that every filter is heard.
std::vector<float> Tone(uint32_t frames, float rate, uint32_t from = 0)
{
    std::vector<float> v(2 * size_t{frames});
    for (uint32_t n = 0; n < frames; ++n) {
        const float s = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(n + from) / rate);
        v[2 * n] = s;
        v[2 * n + 1] = 0.6f * s;
    }
    return v;
}

// Renders `input` (stereo) in periods of `period` frames; before period
// `changeAt` (if any) hands the mixer `set`.
std::vector<float> Play(CVirtualizerMixer& mixer, const std::vector<float>& input, uint32_t period,
                        int changeAt = -1, const hb_filter_set* set = nullptr)
{
    const uint32_t frames = static_cast<uint32_t>(input.size() / 2);
    std::vector<float> out(input.size());
    int call = 0;
    for (uint32_t at = 0; at < frames; at += period, ++call) {
        if (call == changeAt) {
            EXPECT_TRUE(mixer.SetFilters(*set));
        }
        const uint32_t n = std::min(period, frames - at);
        mixer.Process(2, n, input.data() + 2 * at, out.data() + 2 * at);
    }
    return out;
}

// What an engine playing `table` from the start renders of the stereo input.
std::vector<float> EngineRender(const hb_filter_table& table, int config, const std::vector<float>& input)
{
    HbTestEngine e(config, 2);
    hb_use_table(&e.state, table.slots);
    return e.Render(input, static_cast<int>(input.size() / 2));
}

// What one engine renders of the stereo input when it switches to `table`
// at `changeFrame` with no fade.
std::vector<float> AbruptSwitch(int config, const hb_filter_table& table, const std::vector<float>& input,
                                size_t changeFrame)
{
    const size_t frames = input.size() / 2;
    HbTestEngine e(config, 2);
    std::vector<float> out =
        e.Render(std::vector<float>(input.begin(), input.begin() + 2 * changeFrame), static_cast<int>(changeFrame));
    hb_use_table(&e.state, table.slots);
    const std::vector<float> after = e.Render(std::vector<float>(input.begin() + 2 * changeFrame, input.end()),
                                              static_cast<int>(frames - changeFrame));
    out.insert(out.end(), after.begin(), after.end());
    return out;
}

float LargestStep(const std::vector<float>& out, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t n = std::max<size_t>(from, 1); n < to; ++n)
        for (size_t ear = 0; ear < 2; ++ear)
            largest = std::max(largest, std::fabs(out[2 * n + ear] - out[2 * (n - 1) + ear]));
    return largest;
}

struct RateCase {
    float rate;
    int config;
};
const RateCase kRates[] = {{48000.0f, 0}, {44100.0f, 1}, {32000.0f, 2}, {96000.0f, 16}, {88200.0f, 17}};

TEST(VirtualizerMixerFilters, TheBuiltinSetHandedInPlaysBitIdentically)
{
    hb_filter_set builtin;
    hb_builtin_filter_set(&builtin);
    for (const RateCase& c : kRates) {
        SCOPED_TRACE(c.rate);
        const std::vector<float> input = Tone(9000, c.rate);
        CVirtualizerMixer plain, handed;
        plain.Setup(Format(2, 0x3, c.rate));
        handed.Setup(Format(2, 0x3, c.rate));
        const std::vector<float> expected = Play(plain, input, 480);
        // Handed in before the start and again while playing: the fade
        // between equal filters changes no sample.
        ASSERT_TRUE(handed.SetFilters(builtin));
        EXPECT_EQ(Play(handed, input, 480, 7, &builtin), expected);
    }
}

TEST(VirtualizerMixerFilters, ASetHandedInBeforeTheStartPlaysFromTheFirstFrame)
{
    const hb_filter_set set = ScaledSet(0.6f);
    hb_filter_table table;
    ASSERT_TRUE(hb_build_table(set, &table));
    for (const RateCase& c : kRates) {
        SCOPED_TRACE(c.rate);
        const std::vector<float> input = Tone(3000, c.rate);
        CVirtualizerMixer mixer;
        mixer.Setup(Format(2, 0x3, c.rate));
        // An earlier offer not yet taken is replaced.
        ASSERT_TRUE(mixer.SetFilters(ScaledSet(2.0f)));
        ASSERT_TRUE(mixer.SetFilters(set));
        EXPECT_EQ(Play(mixer, input, 441), EngineRender(table, c.config, input));
    }
}

TEST(VirtualizerMixerFilters, AChangeWhilePlayingFadesWithoutAStepAndEndsOnTheNewFilters)
{
    // From the built-in filters to ones at a quarter of their gain: switched
    // at once, the output would drop by three quarters from one frame to the
    // next.
    const hb_filter_set quarter = ScaledSet(0.25f);
    hb_filter_table table;
    ASSERT_TRUE(hb_build_table(quarter, &table));
    for (const RateCase& c : kRates) {
        SCOPED_TRACE(c.rate);
        const uint32_t period = 480, changeCall = 20, frames = 40 * period;
        const size_t changeFrame = size_t{changeCall} * period;
        const size_t fadeFrames = static_cast<size_t>(c.rate / 100.0f);
        const std::vector<float> input = Tone(frames, c.rate);
        CVirtualizerMixer mixer;
        mixer.Setup(Format(2, 0x3, c.rate));
        const std::vector<float> out = Play(mixer, input, period, changeCall, &quarter);

        // No step across the change larger than the tone's own steps.
        const float steady = LargestStep(out, changeFrame - 4 * period, changeFrame);
        EXPECT_LE(LargestStep(out, changeFrame - 2, changeFrame + fadeFrames + 2), 1.05f * steady);

        // The abrupt switch this guards against does step.
        const std::vector<float> cut = AbruptSwitch(c.config, table, input, changeFrame);
        EXPECT_GT(LargestStep(cut, changeFrame - 2, changeFrame + 2), 1.5f * steady);

        // Past the fade the new filters play on the stream's own memory:
        // exactly what the abrupt switch plays there.
        const size_t settled = changeFrame + fadeFrames;
        EXPECT_TRUE(std::equal(out.begin() + 2 * settled, out.end(), cut.begin() + 2 * settled));
    }
}

TEST(VirtualizerMixerFilters, ARateThatShortensARunningFadeEndsItOnTheNewFilters)
{
    // 48 kHz fades over 480 frames, 22.05 kHz (the same configuration) over
    // 220: after 300 frames of the first, the fade is over at the switch.
    const hb_filter_set quarter = ScaledSet(0.25f);
    hb_filter_table table;
    ASSERT_TRUE(hb_build_table(quarter, &table));
    const std::vector<float> input = Tone(2400, 48000.0f);
    CVirtualizerMixer mixer;
    mixer.Setup(Format(2, 0x3, 48000.0f));
    std::vector<float> out(input.size());
    mixer.Process(2, 1200, input.data(), out.data());
    ASSERT_TRUE(mixer.SetFilters(quarter));
    mixer.Process(2, 300, input.data() + 2 * 1200, out.data() + 2 * 1200);
    mixer.Setup(Format(2, 0x3, 22050.0f));
    mixer.Process(2, 900, input.data() + 2 * 1500, out.data() + 2 * 1500);

    const std::vector<float> expected = AbruptSwitch(0, table, input, 1200);
    EXPECT_TRUE(std::equal(out.begin() + 2 * 1500, out.end(), expected.begin() + 2 * 1500));
}

TEST(VirtualizerMixerFilters, AResetDuringAFadeStartsAfreshOnTheNewFilters)
{
    const hb_filter_set set = ScaledSet(0.5f);
    hb_filter_table table;
    ASSERT_TRUE(hb_build_table(set, &table));
    const std::vector<float> input = Tone(4800, 48000.0f);
    CVirtualizerMixer mixer;
    mixer.Setup(Format(2, 0x3, 48000.0f));
    Play(mixer, input, 480);
    ASSERT_TRUE(mixer.SetFilters(set));
    std::vector<float> out(2 * 100);
    mixer.Process(2, 100, input.data(), out.data());  // a fifth of the fade
    mixer.Reset();
    EXPECT_EQ(Play(mixer, input, 480), EngineRender(table, 0, input));
}

TEST(VirtualizerMixerFilters, AnInvalidSetIsRefusedAndTheFiltersPlayOn)
{
    hb_filter_set bad = ScaledSet(1.0f);
    bad.taps[1][4] = std::numeric_limits<float>::infinity();
    const std::vector<float> input = Tone(4800, 44100.0f);
    CVirtualizerMixer plain, refused;
    plain.Setup(Format(2, 0x3, 44100.0f));
    refused.Setup(Format(2, 0x3, 44100.0f));
    const std::vector<float> expected = Play(plain, input, 480);
    EXPECT_FALSE(refused.SetFilters(bad));
    std::vector<float> out(input.size());
    for (uint32_t at = 0; at < 4800; at += 480) {
        if (at == 2400) {
            EXPECT_FALSE(refused.SetFilters(bad));
        }
        refused.Process(2, 480, input.data() + 2 * at, out.data() + 2 * at);
    }
    EXPECT_EQ(out, expected);
}

}  // namespace
