// run() on the audio thread: no heap use of its own, whatever the block size
// and whichever control the host changes.
#include "tests/linux/lv2/PluginHarness.h"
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

// The bypass path and the crossfade belong to the processing call: the
// plugin adds nothing to what the call itself allocates, and once the call
// plays them without the heap, so does run().
TEST_P(SteadyRun, SwitchAndCrossfadeAllocateNoMoreThanTheProcessingCall)
{
    const uint32_t block = GetParam();
    const Sound input = orvane::test::PaddedNoise(6, block * 4, 0);
    CPluginHarness harness(Plugins()[1], 48000);
    const auto toggle = [&](int i) { harness.Control(kVirtualizerSwitch) = (i / 3) % 2 == 0 ? 0.0f : 1.0f; };
    const long plugin = AllocationsOfRuns(harness, input, block, 12, toggle);

    CProcessingPipeline pipeline;
    UNCOMPRESSEDAUDIOFORMAT format{};
    format.dwSamplesPerFrame = 6;
    format.fFramesPerSecond = 48000.0f;
    format.dwChannelMask = 0x3F;
    std::vector<float> in(static_cast<size_t>(block) * 6, 0.01f), out(static_cast<size_t>(block) * 2);
    PipelineSettings settings;
    settings.virtualizerEnabled = true;
    // In the parts the plugin splits a long run into.
    const uint32_t capacity = harness.Instance()->BlockCapacity();
    const auto call = [&] {
        for (uint32_t done = 0; done < block; done += capacity) {
            const uint32_t part = std::min(capacity, block - done);
            APO_CONNECTION_PROPERTY i{reinterpret_cast<uintptr_t>(in.data()), part, BUFFER_VALID, 0};
            APO_CONNECTION_PROPERTY o{reinterpret_cast<uintptr_t>(out.data()), 0, BUFFER_INVALID, 0};
            pipeline.Process(settings, format, 2, i, 1, &o);
        }
    };
    call();
    const long before = AllocationCount();
    for (int i = 0; i < 12; ++i) {
        settings.virtualizerEnabled = (i / 3) % 2 != 0;
        call();
    }
    const long callItself = AllocationCount() - before;

    EXPECT_LE(plugin, callItself);
    if (callItself > 0)
        GTEST_SKIP() << "the processing call still allocates on its bypass and crossfade paths ("
                     << callItself << " allocations); run() must allocate nothing there once it does not";
    EXPECT_EQ(plugin, 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SteadyRun, testing::Values(1u, 64u, 480u, 1024u, 4096u, 9000u));

}  // namespace
