// The processing path allocates nothing, and a mixer whose buffers could not
// be allocated logs it, survives and declines to decode.
#include "core/upmix/UpmixMixer.h"

#include "common/log/Logger.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts allocations around the mixer's Setup, Process and Reset, and makes one allocation of its
// construction fail to see how it behaves without that buffer. Both tests chain a NullMixer behind
// the mixer, whose frame count tells whether audio was handed on.
UNCOMPRESSEDAUDIOFORMAT Stereo48k()
{
    UNCOMPRESSEDAUDIOFORMAT f{};
    f.dwSamplesPerFrame = 2;
    f.fFramesPerSecond = 48000.0f;
    f.dwChannelMask = 0x3;
    return f;
}

class NullMixer final : public IMixer {
public:
    void AddMixer(std::shared_ptr<IMixer>) override {}
    void Process(uint32_t, uint32_t frames, const float*, float*) override { received += frames; }
    uint32_t GetInputChannels() override { return 8; }
    uint32_t GetOutputChannels() override { return 2; }
    uint64_t received = 0;
};

TEST(UpmixAllocation, SteadyProcessingAllocatesNothing)
{
    auto mixer = std::make_shared<CUpmixMixer>();
    auto sink = std::make_shared<NullMixer>();
    mixer->AddMixer(sink);
    std::vector<float> in(1920 * 6, 0.25f), out(1920 * 2);
    for (float& v : in)
        v = static_cast<float>(&v - in.data()) * 1e-5f;

    // Taken once the mixer, the sink and the buffers exist, so that only the calls below are
    // counted.
    const long before = AllocationCount();
    for (uint32_t word : {0u, 0x27390001u, 0x77390001u}) {
        for (uint32_t period : {480u, 441u, 1920u, 3u}) {
            mixer->Setup(Stereo48k(), word);
            if (mixer->CanDecode(2, 0x3))
                mixer->Process(2, period, in.data(), out.data());
        }
    }
    mixer->Reset();
    EXPECT_EQ(AllocationCount() - before, 0);
    // 3 * 2844 = 8532 frames: proves that CanDecode never declined, since skipped processing would
    // also allocate nothing.
    EXPECT_EQ(sink->received, 3u * (480 + 441 + 1920 + 3));
}

TEST(UpmixAllocation, AMixerWithoutBuffersDeclinesToDecode)
{
    const struct {
        int failing;  // which allocation of the construction fails
        // The line expected in the log record; moving the log call within the mixer's source means
        // updating this number.
        int line;
    } cases[] = {{1, 13}, {2, 21}};  // the work buffer, then the output buffer
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ClearLoggedLines();
        FailNothrowAllocation(c.failing);
        auto mixer = std::make_shared<CUpmixMixer>();
        // Disarmed before the sink and the vectors are created, so the failure stays within the
        // mixer's construction.
        FailNothrowAllocation(0);
        ASSERT_EQ(LoggedLines().size(), 1u);
        EXPECT_EQ(LoggedLines()[0].level, LOG_ERROR);
        EXPECT_EQ(LoggedLines()[0].source, "UpmixMixer");
        EXPECT_EQ(LoggedLines()[0].line, c.line);
        EXPECT_EQ(LoggedLines()[0].object, mixer.get());
        EXPECT_EQ(LoggedLines()[0].text, L"ERROR: Insufficient memory for upmix decoder processing");

        auto sink = std::make_shared<NullMixer>();
        mixer->AddMixer(sink);
        mixer->Setup(Stereo48k(), 0);
        EXPECT_FALSE(mixer->CanDecode(2, 0x3));
        std::vector<float> in(960, 0.5f), out(960, -1.0f);
        mixer->Process(2, 480, in.data(), out.data());
        EXPECT_EQ(sink->received, 0u);
        // The -1 fill must survive: Process returns without writing even silence.
        EXPECT_EQ(out, std::vector<float>(960, -1.0f));
    }
}

}  // namespace
