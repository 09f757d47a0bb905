// No path of the processing call may touch the heap once a format has been
// seen: every operator new of this test program is counted, and the
// non-throwing ones can be made to fail.
#include "core/pipeline/ProcessingPipeline.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kPeriod = 480;
constexpr float k = 0.70710677f;

struct Layout {
    uint32_t channels;
    uint32_t mask;
    uint32_t upmixWord;
};

const Layout kLayouts[] = {
    {2, 0x3, 0},           // upmix + virtualizer
    {2, 0x3, 0x37390043},  // virtualizer alone
    {6, 0x3F, 0},          // 5.1 through the upmix
    {8, 0x63F, 0},         // 7.1: virtualizer alone
    {1, 0x4, 0},           // mono, folded in place
};

// One pipeline playing one stream in place, as the audio engine hands it over.
class Stream {
public:
    static constexpr uint32_t kMaxFrames = 8192;

    explicit Stream(const Layout& layout)
        : format{{}, layout.channels, 4, 32, 48000.0f, layout.mask},
          buffer(static_cast<size_t>(kMaxFrames) * (layout.channels > 2 ? layout.channels : 2))
    {
        settings.upmixSettings = layout.upmixWord;
    }

    void Play(uint32_t frames = kPeriod, float value = 0.25f)
    {
        std::fill(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(frames) * format.dwSamplesPerFrame,
                  value);
        played = pipeline.Process(settings, format, 2, {buffer.data(), frames, BlockState::Valid}, buffer.data());
    }

    CProcessingPipeline pipeline;
    UNCOMPRESSEDAUDIOFORMAT format;
    PipelineSettings settings;
    std::vector<float> buffer;
    BlockState played = BlockState::Invalid;
};

TEST(PipelineAllocationTest, NoPathAllocatesAfterTheFirstCallOfAFormat)
{
    struct Path {
        const char* name;
        // The switch for each of 300 calls.
        bool (*switchAt)(int call);
    };
    const Path paths[] = {
        {"processed", [](int) { return true; }},
        {"bypass", [](int) { return false; }},
        {"crossfade in, then processed", [](int call) { return call >= 1; }},
        {"crossfade out, then bypass", [](int call) { return call < 1; }},
        // Flipped every 30 calls: every change lands inside a crossfade.
        {"switch flipped within crossfades", [](int call) { return (call / 30) % 2 == 0; }},
        {"switch flipped every call", [](int call) { return call % 2 == 0; }},
    };
    for (const Layout& layout : kLayouts) {
        for (const Path& path : paths) {
            SCOPED_TRACE(testing::Message() << std::hex << layout.mask << " " << path.name);
            Stream stream(layout);
            ASSERT_TRUE(stream.pipeline.IsReady());
            // The first call of the format, on the other path than the first
            // one measured: what the format needs must be there for both.
            stream.settings.virtualizerEnabled = !path.switchAt(0);
            stream.Play();
            const long before = AllocationCount();
            for (int call = 0; call < 300; ++call) {
                stream.settings.virtualizerEnabled = path.switchAt(call);
                stream.Play();
            }
            EXPECT_EQ(AllocationCount() - before, 0);
        }
    }
}

TEST(PipelineAllocationTest, APeriodLongerThanAnyBeforeMakesRoomOnAnyPath)
{
    // 8192 frames of 7.1 is beyond what the pipeline holds from the start;
    // the first such call, on the processed path, makes room for the
    // crossfades that follow.
    Stream stream({8, 0x63F, 0});
    stream.settings.virtualizerEnabled = true;
    stream.Play(Stream::kMaxFrames);
    const long before = AllocationCount();
    for (int call = 0; call < 4; ++call) {
        stream.settings.virtualizerEnabled = call % 2 == 1;
        stream.Play(Stream::kMaxFrames);
    }
    EXPECT_EQ(AllocationCount() - before, 0);
}

// With no memory for the pipeline's mixers or buffers, each period still goes
// out, as silence with the frame count and flags, and one line says why.
TEST(PipelineAllocationTest, WithoutMemoryAtConstructionEveryPeriodPlaysAsSilence)
{
    // Of the allocations the failures reach, the crossfade's two buffers are
    // the pipeline's own; the others are inside the processing mixers.
    int silenced = 0;
    for (int nth = 1; nth <= 20; ++nth) {
        SCOPED_TRACE(nth);
        ClearLoggedLines();
        FailNothrowAllocation(nth);
        Stream stream({6, 0x3F, 0});
        FailNothrowAllocation(0);
        if (stream.pipeline.IsReady())
            continue;  // the failure landed inside a mixer, which copes itself
        ++silenced;
        EXPECT_EQ(CountLogged("OrvaneAPOLFX", 96), 1);
        EXPECT_EQ(LoggedLines().back().text, L"ERROR: Insufficient memory for headphone virtualizer processing");
        for (bool on : {true, false}) {
            stream.settings.virtualizerEnabled = on;
            stream.Play(kPeriod, 0.5f);
            EXPECT_EQ(stream.played, BlockState::Valid);
            for (size_t i = 0; i < kPeriod * 2; ++i)
                ASSERT_EQ(stream.buffer[i], 0.0f) << i;
        }
        EXPECT_EQ(CountLogged("OrvaneAPOLFX", 96), 1);
    }
    EXPECT_GE(silenced, 2);
}

// Without room for a longer period, a crossfade to the mono bypass cuts to it
// and folds it whole: no fold may read input it has already overwritten.
TEST(PipelineAllocationTest, WithoutRoomForALongerPeriodACrossfadeCutsToAnIntactTarget)
{
    ClearLoggedLines();
    Stream stream({1, 0x4, 0});
    stream.settings.virtualizerEnabled = true;
    stream.Play();
    // The room for the longer period is the call's first allocation.
    FailNothrowAllocation(1);
    stream.Play(Stream::kMaxFrames);
    stream.settings.virtualizerEnabled = false;
    FailNothrowAllocation(1);
    stream.Play(Stream::kMaxFrames, 1.0f);
    FailNothrowAllocation(0);
    for (size_t i = 0; i < Stream::kMaxFrames * 2; ++i)
        ASSERT_EQ(stream.buffer[i], k) << i;
    EXPECT_EQ(CountLogged("OrvaneAPOLFX", 96), 1);
    EXPECT_EQ(stream.played, BlockState::Valid);
}

}  // namespace
