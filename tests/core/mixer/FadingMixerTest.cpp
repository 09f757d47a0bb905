#include "core/mixer/FadingMixer.h"
#include "tests/support/FakeMixers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// With a side that plays 1.0 against one that plays 0.0, every output sample is
// the gain of the first side at that frame.
std::vector<float> GainsOf(bool ofTo, uint32_t position, uint32_t length, uint32_t frames)
{
    auto one = std::make_shared<ConstantMixer>(2, 1.0f);
    auto zero = std::make_shared<ConstantMixer>(2, 0.0f);
    CFadingMixer fade(position, length, ofTo ? zero : one, ofTo ? one : zero);
    std::vector<float> input(frames * 2, 0.0f), output(frames * 2, -1.0f);
    fade.Process(2, frames, input.data(), output.data());
    std::vector<float> gains(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        EXPECT_EQ(output[2 * i], output[2 * i + 1]);
        gains[i] = output[2 * i];
    }
    return gains;
}

// The gain law: a start of P/L (and 1 - P/L for the side fading out), then
// repeated single-precision steps of 1/L, clamped to [0, 1] after each frame.
std::vector<float> ExpectedGains(bool ofTo, uint32_t position, uint32_t length, uint32_t frames)
{
    const float step = 1.0f / static_cast<float>(length);
    const float toStart = static_cast<float>(position) * step;
    float gain = ofTo ? toStart : 1.0f - toStart;
    std::vector<float> gains;
    for (uint32_t i = 0; i < frames; ++i) {
        gains.push_back(gain);
        gain = ofTo ? std::min(gain + step, 1.0f) : std::max(gain - step, 0.0f);
    }
    return gains;
}

}  // namespace

TEST(FadingMixer, RampsFromTheFirstFrameOfACrossfade)
{
    const auto to = GainsOf(true, 0, 48000, 480);
    const auto from = GainsOf(false, 0, 48000, 480);
    EXPECT_EQ(to, ExpectedGains(true, 0, 48000, 480));
    EXPECT_EQ(from, ExpectedGains(false, 0, 48000, 480));
    EXPECT_EQ(to[0], 0.0f);
    EXPECT_EQ(from[0], 1.0f);  // the first frame is the faded-out side alone
    for (uint32_t i = 0; i < 480; ++i) {
        EXPECT_NEAR(to[i], i / 48000.0, 2e-5);
        EXPECT_NEAR(from[i], 1.0 - i / 48000.0, 2e-5);
        EXPECT_NEAR(to[i] + from[i], 1.0, 2e-5);
    }
}

TEST(FadingMixer, ContinuesAcrossCallsFromThePosition)
{
    // Two calls of 480 frames ramp as one of 960, within float rounding of the
    // accumulated steps.
    auto first = GainsOf(true, 0, 48000, 480);
    const auto second = GainsOf(true, 480, 48000, 480);
    const auto whole = ExpectedGains(true, 0, 48000, 960);
    first.insert(first.end(), second.begin(), second.end());
    for (size_t i = 0; i < whole.size(); ++i)
        EXPECT_NEAR(first[i], whole[i], 1e-6) << i;
}

TEST(FadingMixer, HoldsAtItsClamps)
{
    const auto to = GainsOf(true, 47520, 48000, 960);
    const auto from = GainsOf(false, 47520, 48000, 960);
    EXPECT_EQ(to, ExpectedGains(true, 47520, 48000, 960));
    EXPECT_EQ(from, ExpectedGains(false, 47520, 48000, 960));
    EXPECT_LT(to[470], 1.0f);
    for (uint32_t i = 481; i < 960; ++i) {
        ASSERT_EQ(to[i], 1.0f) << i;
        ASSERT_EQ(from[i], 0.0f) << i;
    }

    // Started past its end: the first frame uses the unclamped gain.
    const auto late = GainsOf(true, 50000, 48000, 3);
    EXPECT_GT(late[0], 1.0f);
    EXPECT_EQ(late[1], 1.0f);
    EXPECT_EQ(late[2], 1.0f);
}

TEST(FadingMixer, EqualSidesGiveThatSide)
{
    auto a = std::make_shared<ConstantMixer>(2, 0.3f);
    auto b = std::make_shared<ConstantMixer>(2, 0.3f);
    CFadingMixer fade(100, 1000, a, b);
    std::vector<float> input(2000, 0.0f), output(2000);
    fade.Process(2, 1000, input.data(), output.data());
    for (float x : output)
        ASSERT_NEAR(x, 0.3f, 1e-6);
}

TEST(FadingMixer, ZeroFramesCallBothSidesAndWriteNothing)
{
    auto from = std::make_shared<ConstantMixer>(2, 1.0f);
    auto to = std::make_shared<ConstantMixer>(2, 1.0f);
    CFadingMixer fade(0, 48000, from, to);
    float output[2] = {-3.0f, -3.0f};
    fade.Process(2, 0, nullptr, output);
    EXPECT_EQ(from->calls, 1);
    EXPECT_EQ(to->calls, 1);
    EXPECT_EQ(from->lastFrames, 0u);
    EXPECT_EQ(output[0], -3.0f);
    EXPECT_EQ(output[1], -3.0f);
}

// A side may insist on an output buffer (the engine does), so even a fading
// mixer that never reserved room hands both sides one for a call of no frames.
TEST(FadingMixer, ZeroFramesGiveBothSidesABufferBeforeAnyReserve)
{
    auto from = std::make_shared<ConstantMixer>(2, 1.0f);
    auto to = std::make_shared<ConstantMixer>(8, 1.0f);
    CFadingMixer fade(0, 48000, from, to);
    float input[1] = {0.0f};
    float output[2] = {-3.0f, -3.0f};
    fade.Process(2, 0, input, output);
    ASSERT_EQ(from->calls, 1);
    ASSERT_EQ(to->calls, 1);
    EXPECT_NE(from->lastOutput, nullptr);
    EXPECT_NE(to->lastOutput, nullptr);
    EXPECT_EQ(output[0], -3.0f);
}

TEST(FadingMixer, ChannelsComeFromBothSides)
{
    // Output frames carry the narrower side's channels.
    auto wide = std::make_shared<ConstantMixer>(8, 1.0f);
    auto stereo = std::make_shared<ConstantMixer>(2, 1.0f);
    CFadingMixer fade(0, 10, wide, stereo);
    EXPECT_EQ(fade.GetInputChannels(), wide->GetInputChannels());
    EXPECT_EQ(fade.GetOutputChannels(), 2u);
    std::vector<float> input(16), output(6, -1.0f);
    fade.Process(2, 2, input.data(), output.data());
    EXPECT_EQ(output[4], -1.0f);  // two frames of two channels, nothing beyond
}

TEST(FadingMixer, ZeroLengthIsAlreadyComplete)
{
    const auto to = GainsOf(true, 0, 0, 4);
    EXPECT_EQ(to, std::vector<float>(4, 1.0f));
}

// A side's NaN or infinity plays as 0: at a gain of 0 an infinity would
// otherwise make NaN, at any other gain it would reach the audio engine.
TEST(FadingMixer, NonFiniteSideSamplesPlayAsZero)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float value : bad) {
        for (bool badSideFadesOut : {true, false}) {
            auto broken = std::make_shared<ConstantMixer>(2, value);
            auto clean = std::make_shared<ConstantMixer>(2, 0.5f);
            // Ends with the broken side at gain 0 or with it at gain 1.
            CFadingMixer fade(47990, 48000, badSideFadesOut ? broken : clean,
                              badSideFadesOut ? clean : broken);
            std::vector<float> input(40, 0.0f), output(40, -1.0f);
            fade.Process(2, 20, input.data(), output.data());
            for (size_t i = 0; i < output.size(); ++i) {
                ASSERT_TRUE(std::isfinite(output[i])) << i;
                if (i >= 22) {  // past the end of the crossfade
                    ASSERT_EQ(output[i], badSideFadesOut ? 0.5f : 0.0f) << i;
                }
            }
        }
    }
}

// Two finite sides near the largest float mix to a finite sample at every
// frame, though gains whose sum rounds above 1 would overflow it.
TEST(FadingMixer, SidesNearTheLargestFloatMixFinite)
{
    for (float value : {FLT_MAX, -FLT_MAX}) {
        auto from = std::make_shared<ConstantMixer>(2, value);
        auto to = std::make_shared<ConstantMixer>(2, value);
        CFadingMixer fade(0, 48000, from, to);
        std::vector<float> input(2 * 48000, 0.0f), output(2 * 48000);
        fade.Process(2, 48000, input.data(), output.data());
        for (size_t i = 0; i < output.size(); ++i) {
            ASSERT_TRUE(std::isfinite(output[i])) << value << " " << i;
            ASSERT_GE(std::fabs(output[i]), 0.999f * FLT_MAX) << value << " " << i;
        }
    }
}

// A fading mixer kept for many crossfades is started afresh for each and
// allocates once, for the widest call it was given room for.
TEST(FadingMixer, RestartedWithReservedRoomRampsLikeANewOne)
{
    auto one = std::make_shared<ConstantMixer>(2, 1.0f);
    auto zero = std::make_shared<ConstantMixer>(2, 0.0f);
    CFadingMixer kept;
    ASSERT_TRUE(kept.Reserve(480 * 2));
    std::vector<float> input(960, 0.0f), output(960);
    for (uint32_t position : {0u, 480u, 47520u}) {
        kept.Start(position, 48000, zero, one);
        kept.Process(2, 480, input.data(), output.data());
        std::vector<float> gains(480);
        for (uint32_t i = 0; i < 480; ++i)
            gains[i] = output[2 * i];
        EXPECT_EQ(gains, GainsOf(true, position, 48000, 480)) << position;
    }
}
