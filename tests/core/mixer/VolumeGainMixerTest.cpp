/*
 * Checks that the gain mixer multiplies samples in place, takes its channel counts from the call,
 * and hands on to appended mixers in the order they were added.
 */
#include "core/mixer/VolumeGainMixer.h"
#include "tests/support/FakeMixers.h"

#include <gtest/gtest.h>

#include <vector>

TEST(VolumeGainMixer, ScalesInPlaceWithoutClamping)
{
    CVolumeGainMixer gain(2.0f);
    EXPECT_EQ(gain.GetInputChannels(), 0u);
    EXPECT_EQ(gain.GetOutputChannels(), 0u);
    std::vector<float> samples = {0.25f, -0.6f, 0.75f, 1.0f};
    gain.Process(2, 2, samples.data(), samples.data());
    // Twice 0.75 is 1.5 and twice 1.0 is 2.0, so values past full scale come through uncut.
    // Doubling a float is exact here, which is why plain equality works.
    EXPECT_EQ(samples, (std::vector<float>{0.5f, -1.2f, 1.5f, 2.0f}));
    EXPECT_EQ(gain.GetInputChannels(), 2u);
    EXPECT_EQ(gain.GetOutputChannels(), 2u);
}

TEST(VolumeGainMixer, ZeroFramesOnlyRecordTheChannels)
{
    CVolumeGainMixer gain(2.0f);
    float sample = 0.5f;
    gain.Process(6, 0, &sample, &sample);
    EXPECT_EQ(sample, 0.5f);
    EXPECT_EQ(gain.GetOutputChannels(), 6u);
}

TEST(MixerChain, AppendsInCallOrder)
{
    std::vector<std::string> journal;
    CVolumeGainMixer head(1.0f);
    head.AddMixer(std::make_shared<JournalMixer>("first", journal));
    head.AddMixer(std::make_shared<JournalMixer>("second", journal));
    float samples[2] = {0.5f, 0.25f};
    head.Process(2, 1, samples, samples);
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
}
