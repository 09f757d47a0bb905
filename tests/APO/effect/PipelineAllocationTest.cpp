// The steady processed path must not touch the heap: every operator new of
// this test program is counted.
#include "APO/effect/ProcessingPipeline.h"
#include "tests/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PipelineAllocationTest, SteadyProcessedPathAllocatesNothing)
{
    struct Case {
        uint32_t channels;
        uint32_t mask;
        uint32_t upmixWord;
    };
    const Case cases[] = {
        {2, 0x3, 0},            // upmix + virtualizer
        {2, 0x3, 0x37390043},   // virtualizer alone
        {6, 0x3F, 0},           // 5.1 through the upmix
        {8, 0x63F, 0},          // 7.1: virtualizer alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        CProcessingPipeline pipeline;
        ASSERT_TRUE(pipeline.IsReady());
        UNCOMPRESSEDAUDIOFORMAT format{{}, c.channels, 4, 32, 48000.0f, c.mask};
        PipelineSettings settings;
        settings.virtualizerEnabled = true;
        settings.upmixSettings = c.upmixWord;
        std::vector<float> input(480 * c.channels, 0.25f);
        std::vector<float> output(480 * 2);
        APO_CONNECTION_PROPERTY in{reinterpret_cast<uintptr_t>(input.data()), 480, BUFFER_VALID, 0};
        APO_CONNECTION_PROPERTY out{reinterpret_cast<uintptr_t>(output.data()), 0, BUFFER_VALID, 0};

        // The first buffers may size the mixers' own buffers.
        for (int call = 0; call < 4; ++call)
            pipeline.Process(settings, format, 2, in, 1, &out);
        const long before = AllocationCount();
        for (int call = 0; call < 100; ++call)
            pipeline.Process(settings, format, 2, in, 1, &out);
        EXPECT_EQ(AllocationCount() - before, 0);

        // The count sees the pipeline: a crossfade makes its bypass and
        // fading mixers on the heap.
        settings.virtualizerEnabled = false;
        pipeline.Process(settings, format, 2, in, 1, &out);
        EXPECT_GT(AllocationCount() - before, 0);
    }
}

}  // namespace
