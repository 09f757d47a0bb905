/*
 * Checks the mixers that fold frames of one to eight channels down to stereo, comparing them with
 * gains worked out separately here. Layouts() pairs a maker for each mixer with its channel count
 * and the left and right gain of each position, and most tests walk that table with a fresh mixer
 * per layout. Fold() runs one mixer into a separate buffer. Its result is either checked against
 * the table or used as the reference for harder calls: in place, with frames narrower or wider
 * than the layout, or with non-finite and huge samples.
 */
#include "core/mixer/BypassMixers.h"
#include "tests/support/FakeMixers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// The fold constants as the mixers hold them (single precision), widened.
const double k = 0.70710677f;
const double n = 0.871f;
const double f = 0.49f;

struct Gains {
    double left, right;
};

// The expected contribution of a unit sample on each input position, left and
// right, worked out from the downmix equations of each layout.
struct Layout {
    // The name only labels failures. The gains stand in frame order and must number exactly
    // channels, because the tests index them by position without a bounds check.
    const char* name;
    std::function<std::shared_ptr<IMixer>()> make;
    uint32_t channels;
    std::vector<Gains> gains;
};

// Wrapped in a std::function, this makes a new mixer at each call, so no test sees state left by
// another.
template <class T>
std::shared_ptr<IMixer> Make()
{
    return std::make_shared<T>();
}

std::vector<Layout> Layouts()
{
    // An lfe sample goes whole to both sides, while c gives each side about 0.707 of it.
    const Gains fl{1, 0}, fr{0, 1}, c{k, k}, lfe{1, 1};
    // The factor k is applied twice here, which halves the gain: about 0.4355 on the near side and
    // 0.245 on the far side.
    const Gains backPairLeft{n * k * k, f * k * k}, backPairRight{f * k * k, n * k * k};
    // With k applied once the gains are about 0.616 near and 0.346 far.
    const Gains laterLeft{n * k, f * k}, laterRight{f * k, n * k};
    // One channel standing for both of a back pair gives each side the near and far shares
    // together: 1.361 * 0.5, about 0.68.
    const Gains sharedBack{(n + f) * k * k, (n + f) * k * k};
    return {
        {"mono", Make<CBypassMonoMixer>, 1, {c}},
        {"stereo", Make<CBypassStereoMixer>, 2, {fl, fr}},
        {"2.1", Make<CBypass2point1Mixer>, 3, {fl, fr, lfe}},
        {"3.0", Make<CBypass3point0Mixer>, 3, {fl, fr, c}},
        {"3.1", Make<CBypass3point1Mixer>, 4, {fl, fr, c, lfe}},
        {"quad", Make<CBypassQuadMixer>, 4, {fl, fr, {0.5, 0}, {0, 0.5}}},
        {"surround", Make<CBypassSurroundMixer>, 4,
         {fl, fr, {0.5, 0.5}, {0.5, 0.5}}},
        // Read as FL FR BL BR LFE.
        {"4.1", Make<CBypass4point1Mixer>, 5, {fl, fr, fl, fr, lfe}},
        {"5.0", Make<CBypass5point0Mixer>, 5, {fl, fr, c, fl, fr}},
        {"5.1", Make<CBypass5point1Mixer>, 6, {fl, fr, c, lfe, fl, fr}},
        {"6.0", Make<CBypass6point0Mixer>, 6,
         {fl, fr, c, sharedBack, laterLeft, laterRight}},
        {"6.1", Make<CBypass6point1Mixer>, 7,
         {fl, fr, c, lfe, sharedBack, laterLeft, laterRight}},
        {"7.0", Make<CBypass7point0Mixer>, 7,
         {fl, fr, c, backPairLeft, backPairRight, laterLeft, laterRight}},
        {"7.1", Make<CBypass7point1Mixer>, 8,
         {fl, fr, c, lfe, backPairLeft, backPairRight, laterLeft, laterRight}},
    };
}

std::vector<float> Fold(IMixer& mixer, uint32_t channels, const std::vector<float>& input)
{
    // The input must hold whole frames and channels must not be 0, since this divides by it. A
    // test that feeds frames of no channels has to call Process directly.
    const uint32_t frames = static_cast<uint32_t>(input.size() / channels);
    // The fill of -99 is far outside what the small test samples can fold to, so an output sample
    // left unwritten shows up as a mismatch.
    std::vector<float> output(frames * 2, -99.0f);
    mixer.Process(channels, frames, input.data(), output.data());
    return output;
}

}  // namespace

TEST(BypassMixers, UnitSampleOnEveryPositionReachesTheExpectedSides)
{
    for (const Layout& layout : Layouts()) {
        auto mixer = layout.make();
        EXPECT_EQ(mixer->GetInputChannels(), layout.channels) << layout.name;
        EXPECT_EQ(mixer->GetOutputChannels(), 2u) << layout.name;
        for (uint32_t position = 0; position < layout.channels; ++position) {
            std::vector<float> frame(layout.channels, 0.0f);
            frame[position] = 1.0f;
            const auto out = Fold(*mixer, layout.channels, frame);
            // The gains are doubles and the fold is single precision, so a rounding step must be
            // allowed for: floats between 0.5 and 1 lie about 6e-8 apart.
            EXPECT_NEAR(out[0], layout.gains[position].left, 1e-7)
                << layout.name << " position " << position;
            EXPECT_NEAR(out[1], layout.gains[position].right, 1e-7)
                << layout.name << " position " << position;
        }
    }
}

TEST(BypassMixers, RandomFramesMatchAnIndependentSum)
{
    // The fixed seed repeats the same samples on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (const Layout& layout : Layouts()) {
        auto mixer = layout.make();
        const uint32_t frames = 64;
        std::vector<float> input(frames * layout.channels);
        for (float& x : input)
            x = sample(random);
        const auto out = Fold(*mixer, layout.channels, input);
        for (uint32_t i = 0; i < frames; ++i) {
            double left = 0, right = 0;
            for (uint32_t p = 0; p < layout.channels; ++p) {
                left += layout.gains[p].left * input[i * layout.channels + p];
                right += layout.gains[p].right * input[i * layout.channels + p];
            }
            // The tolerance is wider than for a unit sample because up to eight rounded products
            // are added, and a sum can exceed 4, where floats lie about 4.8e-7 apart.
            ASSERT_NEAR(out[2 * i], left, 2e-6) << layout.name << " frame " << i;
            ASSERT_NEAR(out[2 * i + 1], right, 2e-6) << layout.name << " frame " << i;
        }
    }
}

TEST(BypassMixers, WorkInPlaceForLayoutsOfTwoOrMoreChannels)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (const Layout& layout : Layouts()) {
        // A mono frame grows from one sample to two, so in place its output overtakes its input;
        // MonoStreamFoldsInPlace covers that case.
        if (layout.channels < 2)
            continue;
        auto mixer = layout.make();
        const uint32_t frames = 32;
        std::vector<float> buffer(frames * layout.channels);
        for (float& x : buffer)
            x = sample(random);
        // The reference must be taken before the in-place call, which overwrites the samples it is
        // made from.
        const auto expected = Fold(*mixer, layout.channels, buffer);
        mixer->Process(layout.channels, frames, buffer.data(), buffer.data());
        // Only the first frames * 2 floats are compared. What remains in the buffer behind the
        // folded frames is left open.
        EXPECT_EQ(0, std::memcmp(buffer.data(), expected.data(), expected.size() * sizeof(float)))
            << layout.name;
    }
}

TEST(BypassMixers, DocumentedFrames)
{
    CBypassStereoMixer stereo;
    const std::vector<float> pair = {0.1f, -0.3f, 1e-30f, 3.5f};
    // Exact equality shows that stereo passes through unscaled and unclamped, from 1e-30 up to
    // 3.5.
    EXPECT_EQ(Fold(stereo, 2, pair), pair);

    CBypassMonoMixer mono;
    EXPECT_EQ(Fold(mono, 1, {1.0f}), (std::vector<float>{0.70710677f, 0.70710677f}));

    CBypass5point1Mixer surround51;
    EXPECT_EQ(Fold(surround51, 6, {0, 0, 1, 0, 0, 0}),
              (std::vector<float>{0.70710677f, 0.70710677f}));
    EXPECT_EQ(Fold(surround51, 6, {0, 0, 0, 1, 0, 0}), (std::vector<float>{1, 1}));
    EXPECT_EQ(Fold(surround51, 6, {0, 0, 0, 0, 1, 0}), (std::vector<float>{1, 0}));

    // Nothing is clamped: full scale on all of 7.1 sums to about 4.35.
    CBypass7point1Mixer surround71;
    const auto loud = Fold(surround71, 8, std::vector<float>(8, 1.0f));
    EXPECT_NEAR(loud[0], 4.35, 0.01);
    // The two sides add the same values with near and far swapped, so they are required to agree
    // to the bit, not just closely.
    EXPECT_EQ(loud[0], loud[1]);
}

TEST(BypassMixers, BaseMixerAndZeroFramesWriteNothing)
{
    CBypassBaseMixer base;
    EXPECT_EQ(base.GetInputChannels(), 0u);
    EXPECT_EQ(base.GetOutputChannels(), 2u);
    std::vector<float> input(12, 1.0f), output(8, -5.0f);
    // The base mixer is given four real frames of three channels, with room for four stereo
    // frames, so the untouched -5 values show that it writes nothing even when there is work to
    // do.
    base.Process(3, 4, input.data(), output.data());
    EXPECT_EQ(output, std::vector<float>(8, -5.0f));

    for (const Layout& layout : Layouts()) {
        auto mixer = layout.make();
        mixer->Process(layout.channels, 0, input.data(), output.data());
        EXPECT_EQ(output, std::vector<float>(8, -5.0f)) << layout.name;
    }
}

// A stream whose frames carry fewer channels than its layout: the fold must stay
// inside each frame (the sanitizer build sees any read past the exact-size
// buffer) and hear the missing positions as silence.
TEST(BypassMixers, NarrowFramesReadMissingPositionsAsSilence)
{
    for (const Layout& layout : Layouts()) {
        // Starting at 0 includes frames that carry no channels at all; the input is then empty and
        // the output must still be written, as silence.
        for (uint32_t carried = 0; carried < layout.channels; ++carried) {
            auto mixer = layout.make();
            const uint32_t frames = 5;
            std::vector<float> input(frames * carried);
            // The samples all differ, so reading on into the next frame changes the result. With
            // two channels carried, frame 1 holds 0.3 and 0.4, and a 5.1 fold must see 0.3, 0.4,
            // 0, 0, 0, 0.
            for (size_t i = 0; i < input.size(); ++i)
                input[i] = 0.1f * static_cast<float>(i + 1);
            std::vector<float> output(frames * 2, -7.0f);
            mixer->Process(carried, frames, input.data(), output.data());
            for (uint32_t i = 0; i < frames; ++i) {
                std::vector<float> padded(layout.channels, 0.0f);
                for (uint32_t p = 0; p < carried; ++p)
                    padded[p] = input[i * carried + p];
                const auto expected = Fold(*mixer, layout.channels, padded);
                EXPECT_EQ(output[2 * i], expected[0]) << layout.name << " with " << carried;
                EXPECT_EQ(output[2 * i + 1], expected[1]) << layout.name << " with " << carried;
            }
        }
    }
}

TEST(BypassMixers, ChainedMixerWorksOnTheFoldInPlace)
{
    std::vector<std::string> journal;
    CBypassQuadMixer quad;
    quad.AddMixer(std::make_shared<JournalMixer>("next", journal));
    // Left is 1 + 0.5 * 4 = 3 and right is 2 + 0.5 * 8 = 6. The journal shows that the chained
    // mixer ran exactly once.
    const auto out = Fold(quad, 4, {1, 2, 4, 8});
    EXPECT_EQ(journal, std::vector<std::string>{"next"});
    EXPECT_EQ(out, (std::vector<float>{3, 6}));
}

// Streams may carry more channels than their mask names; played in place, a
// fold that wrote its first output before reading the rest of its frame would
// fold what it had just written (mono: 0.5 x on the right instead of k x).
TEST(BypassMixers, WorkInPlaceWithFramesWiderThanTheLayout)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    for (const Layout& layout : Layouts()) {
        // Mono belongs here too: with at least one extra channel its frame is two samples or
        // wider, so the stereo output never overtakes the input.
        for (uint32_t extra : {1u, 3u}) {
            const uint32_t stride = layout.channels + extra;
            auto mixer = layout.make();
            const uint32_t frames = 16;
            std::vector<float> buffer(frames * stride);
            for (float& x : buffer)
                x = sample(random);
            std::vector<float> expected;
            for (uint32_t i = 0; i < frames; ++i) {
                // The reference folds just the layout's own channels of each frame. The extra ones
                // hold random samples as well, so any that leaked into the fold would show.
                const std::vector<float> own(buffer.begin() + i * stride,
                                             buffer.begin() + i * stride + layout.channels);
                const auto folded = Fold(*mixer, layout.channels, own);
                expected.insert(expected.end(), folded.begin(), folded.end());
            }
            mixer->Process(stride, frames, buffer.data(), buffer.data());
            EXPECT_EQ(0, std::memcmp(buffer.data(), expected.data(), expected.size() * sizeof(float)))
                << layout.name << " in frames of " << stride;
        }
    }
}

TEST(BypassMixers, MonoStreamFoldsInPlace)
{
    CBypassMonoMixer mono;
    // The eight input samples fill the front half and the sixteen output samples need the whole
    // buffer. Frame 0 writes samples 0 and 1, and sample 1 is the input of frame 1, so a plain
    // front-to-back pass would destroy input before reading it.
    std::vector<float> buffer(2 * 8, -1.0f);
    for (int i = 0; i < 8; ++i)
        buffer[i] = static_cast<float>(i + 1);
    mono.Process(1, 8, buffer.data(), buffer.data());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(buffer[2 * i], 0.70710677f * static_cast<float>(i + 1)) << i;
        EXPECT_EQ(buffer[2 * i + 1], buffer[2 * i]) << i;
    }
}

// A NaN or an infinity on any position folds as 0, and leaves the frame's
// other samples as they were.
TEST(BypassMixers, NonFiniteSamplesFoldAsZero)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const Layout& layout : Layouts()) {
        auto mixer = layout.make();
        for (uint32_t position = 0; position < layout.channels; ++position) {
            for (float value : bad) {
                std::vector<float> frame(layout.channels, 0.25f);
                std::vector<float> clean = frame;
                frame[position] = value;
                clean[position] = 0.0f;
                // A NaN never compares equal, even to itself, so a NaN that reached the output
                // would fail here as well.
                EXPECT_EQ(Fold(*mixer, layout.channels, frame), Fold(*mixer, layout.channels, clean))
                    << layout.name << " position " << position << " value " << value;
            }
        }
    }
}

// Finite samples whose fold would overflow fold as if limited to 2^124: the
// output stays finite and keeps each side's sign.
TEST(BypassMixers, FinitesWhoseSumOverflowsFoldFinite)
{
    const float huge[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    for (const Layout& layout : Layouts()) {
        auto mixer = layout.make();
        for (float value : huge) {
            const std::vector<float> frame(layout.channels, value);
            // The largest total gain on a side is about 4.35, in 7.1, so samples of 2^124 sum to
            // less than 2^127 and stay below the float limit near 2^128.
            const std::vector<float> limited(layout.channels, value > 0 ? 0x1p124f : -0x1p124f);
            const std::vector<float> out = Fold(*mixer, layout.channels, frame);
            for (float x : out)
                ASSERT_TRUE(std::isfinite(x)) << layout.name << " " << value;
            // Folds that cannot overflow keep the samples as they are.
            if (layout.channels > 2) {
                // With every position at the largest float, each layout of three or more channels
                // has a side gain of at least 1.5 and would overflow. For 2.1 the limited sum is
                // 2^124 + 2^124 = 2^125.
                EXPECT_EQ(out, Fold(*mixer, layout.channels, limited)) << layout.name << " " << value;
            }
        }
    }
}
