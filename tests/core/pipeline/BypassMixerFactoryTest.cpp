/*
 * Checks which bypass mixer the factory makes for a channel mask. An unsupported mask yields one
 * error line and a mixer that leaves its output alone; a supported one yields a stereo fold and no
 * log line, and two of the fold classes each serve a pair of masks. Log lines gather in a shared
 * recorder, so a test clears it before it counts them.
 */
#include "core/pipeline/BypassMixerFactory.h"

#include "core/mixer/BypassMixers.h"
#include "core/mixer/ChannelMask.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace {

TEST(CreateBypassMixerTest, UnsupportedMaskIsLoggedAndGetsAMixerThatWritesNothing)
{
    struct Case {
        uint32_t mask;
        const wchar_t* line;
    };
    const Case cases[] = {
        {0x0, L"ERROR: unsupported channel mask (0x0)"},
        {0x5, L"ERROR: unsupported channel mask (0x5)"},
    };
    for (const Case& c : cases) {
        ClearLoggedLines();
        std::shared_ptr<IMixer> mixer = CreateBypassMixer(c.mask);
        ASSERT_TRUE(mixer);
        ASSERT_EQ(LoggedLines().size(), 1u);
        const LoggedLine& line = LoggedLines()[0];
        EXPECT_EQ(line.level, 1);
        EXPECT_EQ(line.source, "OrvaneAPOLFX");
        EXPECT_EQ(line.line, 624);
        EXPECT_EQ(line.object, nullptr);
        EXPECT_EQ(line.text, c.line);
        EXPECT_EQ(mixer->GetInputChannels(), 0u);
        EXPECT_EQ(mixer->GetOutputChannels(), 2u);

        // Input and output hold different values, so a copy, a fold or a fill with zeros would
        // each show against the -3.0.
        const std::vector<float> input(4 * 2, 0.5f);
        std::vector<float> output(4 * 2, -3.0f);
        mixer->Process(2, 4, input.data(), output.data());
        EXPECT_EQ(output, std::vector<float>(4 * 2, -3.0f));
    }
}

TEST(CreateBypassMixerTest, SharedClassesServeBothOfTheirMasks)
{
    struct Case {
        uint32_t mask;
        const std::type_info& type;
    };
    const Case cases[] = {
        {0x3F, typeid(CBypass5point1Mixer)},
        {0x60F, typeid(CBypass5point1Mixer)},
        {0xF7, typeid(CBypass7point0Mixer)},
        {0x637, typeid(CBypass7point0Mixer)},
    };
    for (const Case& c : cases) {
        std::shared_ptr<IMixer> mixer = CreateBypassMixer(c.mask);
        ASSERT_TRUE(mixer);
        // A reference to the polymorphic object makes typeid report the concrete class; typeid of
        // the shared_ptr would name only the pointer type.
        const IMixer& made = *mixer;
        EXPECT_EQ(typeid(made), c.type) << std::hex << c.mask;
    }
}

TEST(CreateBypassMixerTest, EverySupportedMaskGetsAFoldWithoutALogLine)
{
    ClearLoggedLines();
    for (uint32_t mask : kSupportedChannelMasks) {
        std::shared_ptr<IMixer> mixer = CreateBypassMixer(mask);
        ASSERT_TRUE(mixer);
        const IMixer& made = *mixer;
        EXPECT_NE(typeid(made), typeid(CBypassBaseMixer)) << std::hex << mask;
        EXPECT_EQ(mixer->GetOutputChannels(), 2u);
    }
    EXPECT_TRUE(LoggedLines().empty());
}

}  // namespace
