// run() on the audio thread: no heap use of its own, whatever the block size
// and whichever control the host changes.
#include "tests/hosts/lv2/PluginHarness.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

namespace {

using namespace orvane::lv2;
using orvane::test::CPluginHarness;
using orvane::test::Sound;

// Allocations of `runs` runs of `block` frames, after one run to settle.
template <class BeforeRun>
long AllocationsOfRuns(CPluginHarness& harness, const Sound& input, uint32_t block, int runs,
                       BeforeRun beforeRun)
{
    harness.Reserve(block);
    harness.Run(input, 0, block);
    const long before = AllocationCount();
    for (int i = 0; i < runs; ++i) {
        beforeRun(i);
        harness.Run(input, static_cast<size_t>(i % 4) * block, block);
    }
    return AllocationCount() - before;
}

class SteadyRun : public testing::TestWithParam<uint32_t> {};

// Whether the host announces its block length (then the buffers are made
// for exactly that) or not.
TEST_P(SteadyRun, AllocatesNothingInAnyPlugin)
{
    const uint32_t block = GetParam();
    for (const PluginInfo& plugin : Plugins()) {
        const Sound input = orvane::test::PaddedNoise(static_cast<int>(plugin.inputChannels), block * 4, 0);
        for (const uint32_t announced : {0u, block}) {
            CPluginHarness harness(plugin, 48000, announced);
            EXPECT_EQ(AllocationsOfRuns(harness, input, block, 12, [](int) {}), 0)
                << plugin.uri << ", announced block " << announced;
        }
    }
}

// Every upmix control reconfigures the decoder at the next run; none of
// that may reach the heap.
TEST_P(SteadyRun, AllocatesNothingWhenUpmixControlsChange)
{
    const uint32_t block = GetParam();
    const Sound input = orvane::test::PaddedNoise(6, block * 4, 0);
    CPluginHarness harness(Plugins()[1], 48000, block);
    const auto change = [&](int i) {
        harness.Control(kUpmixMode) = static_cast<float>(i % 4);
        harness.Control(kDimension) = static_cast<float>(i % 15 - 7);
        harness.Control(kCenterWidth) = static_cast<float>(i % 8);
        harness.Control(kPanorama) = static_cast<float>(i % 2);
        harness.Control(kInvertedMatrix) = static_cast<float>((i / 2) % 2);
        harness.Control(kSurroundShelf) = static_cast<float>((i / 3) % 2);
        harness.Control(kAutobalance) = static_cast<float>((i / 5) % 2);
    };
    EXPECT_EQ(AllocationsOfRuns(harness, input, block, 16, change), 0);
}

// Flipping the switch, the crossfades it starts and the bypass path between
// them allocate nothing either.
TEST_P(SteadyRun, SwitchAndCrossfadeAllocateNothing)
{
    const uint32_t block = GetParam();
    const Sound input = orvane::test::PaddedNoise(6, block * 4, 0);
    CPluginHarness harness(Plugins()[1], 48000);
    const auto toggle = [&](int i) { harness.Control(kVirtualizerSwitch) = (i / 3) % 2 == 0 ? 0.0f : 1.0f; };
    EXPECT_EQ(AllocationsOfRuns(harness, input, block, 12, toggle), 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SteadyRun, testing::Values(1u, 64u, 480u, 1024u, 4096u, 9000u));

}  // namespace
